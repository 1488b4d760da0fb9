// The model table: one slot per model key with reference counts, slots freed by the last release,
// and a full table.
#include "core/diagnostics.h"
#include "core/heap.h"
#include "gsgm_writer.h"
#include "render/model/aligned_image.h"
#include "render/model/model_table.h"
#include "render/model/render_model.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{

void ModelTableSilent(const char*) {}

std::vector<std::uint8_t> ModelTableNamed(const std::string& name, bool bigEndian = false)
{
    GsgmModel model = GsgmModel_Triangle();
    model.name = name;
    return GsgmWriter_Build(model, {.bigEndian = bigEndian});
}

class ModelTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(Mem_InitHeaps()));
        previous_ = Diag_SetSink(&ModelTableSilent);
    }
    void TearDown() override { Diag_SetSink(previous_); }
    DiagSink previous_ = nullptr;
};

constexpr std::uint32_t kTableLayoutOnly = kRenderModelLayoutOnly;

TEST_F(ModelTableTest, OneImageRegisteredTwiceSharesItsSlot)
{
    const std::int32_t before = ModelTable_Count();
    rendertest::AlignedImage first(ModelTableNamed("pda_button", true));
    rendertest::AlignedImage twin(ModelTableNamed("pda_button", true));
    const std::int32_t slot = ModelTable_Register(-1, first.data, first.size, nullptr, kTableLayoutOnly, 0);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(ModelTable_Register(-1, twin.data, twin.size, nullptr, kTableLayoutOnly, 0), slot) << "found by its key";
    RenderModel* model = ModelTable_GetAddRef(slot);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->refCount, 3);
    EXPECT_EQ(ModelTable_FindIndex(NameKey_Make("pda_button"), 0), slot);
    EXPECT_EQ(ModelTable_FindIndex(NameKey_Make("pda_button"), 1), -1) << "another key kind";
    EXPECT_EQ(ModelTable_Count(), before + 1);

    EXPECT_EQ(ModelTable_ReleaseIndex(slot), 2);
    EXPECT_EQ(ModelTable_ReleaseIndex(slot), 1);
    EXPECT_EQ(ModelTable_ReleaseIndex(slot), 0);
    EXPECT_EQ(ModelTable_GetAddRef(slot), nullptr) << "the last release empties the slot";
    EXPECT_EQ(ModelTable_FindIndex(NameKey_Make("pda_button"), 0), -1);
    EXPECT_EQ(ModelTable_Count(), before);

    EXPECT_EQ(ModelTable_GetAddRef(-1), nullptr);
    EXPECT_EQ(ModelTable_ReleaseIndex(-1), 0);
    EXPECT_EQ(ModelTable_AddRefIndex(slot), 0);
    std::vector<std::uint8_t> other = ModelTableNamed("other");
    other[0] = 'X';
    rendertest::AlignedImage wrong(other);
    EXPECT_EQ(ModelTable_Register(-1, wrong.data, wrong.size, nullptr, kTableLayoutOnly, 0), -1);
}

TEST_F(ModelTableTest, FullTableRefusesWithoutBuilding)
{
    std::vector<std::unique_ptr<rendertest::AlignedImage>> images;
    std::vector<std::int32_t> slots;
    for (std::int32_t i = 0; i < kModelTableSlots; ++i)
    {
        images.push_back(std::make_unique<rendertest::AlignedImage>(ModelTableNamed("m" + std::to_string(i))));
        const std::int32_t slot =
            ModelTable_Register(-1, images.back()->data, images.back()->size, nullptr, kTableLayoutOnly, 0);
        ASSERT_GE(slot, 0) << i;
        slots.push_back(slot);
    }
    EXPECT_EQ(slots.front(), kModelTableSlots - 1) << "the highest free slot first";
    const std::int32_t live = RenderModel_LiveCount();
    rendertest::AlignedImage extra(ModelTableNamed("one_more"));
    EXPECT_EQ(ModelTable_Register(-1, extra.data, extra.size, nullptr, kTableLayoutOnly, 0), -1);
    EXPECT_EQ(ModelTable_Register(5, extra.data, extra.size, nullptr, kTableLayoutOnly, 0), -1) << "a taken slot";
    EXPECT_EQ(RenderModel_LiveCount(), live);
    for (std::int32_t slot : slots)
        EXPECT_EQ(ModelTable_ReleaseIndex(slot), 0);
    EXPECT_EQ(ModelTable_Register(5, extra.data, extra.size, nullptr, kTableLayoutOnly, 0), 5);
    EXPECT_EQ(ModelTable_ReleaseIndex(5), 0);
}

} // namespace
