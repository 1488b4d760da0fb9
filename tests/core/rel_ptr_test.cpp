#include "core/rel_ptr.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{

struct alignas(16) Item
{
    float value[4];
};

// A small image: header, then an item array at 0x40, then a text at 0x80.
struct Header
{
    uint32_t count;
    RelPtr<Item> items;
    RelPtr<char> name;
    RelPtr<Item> none;
};

constexpr uint32_t kImageSize = 0xA0;

struct Image
{
    alignas(16) std::byte bytes[kImageSize] = {};

    Image()
    {
        uint32_t words[4] = {3, 0x40, 0x80, 0};
        std::memcpy(bytes, words, sizeof words);
        for (int i = 0; i < 3; ++i)
        {
            Item item{{float(i), float(i * 2), 0, 1}};
            std::memcpy(bytes + 0x40 + i * sizeof(Item), &item, sizeof item);
        }
        std::memcpy(bytes + 0x80, "halvane", 8);
    }
    FixUpImage View() { return FixUpImage{bytes, kImageSize}; }
    Header* header() { return Image_At<Header>(View(), 0); }
    void SetWord(uint32_t offset, uint32_t value) { std::memcpy(bytes + offset, &value, 4); }
};

TEST(RelPtr, FixedUpFieldsSurviveMovingTheImage)
{
    Image image;
    Header* h = image.header();
    ASSERT_NE(h, nullptr);
    FixUpImage view = image.View();
    ASSERT_EQ(RelPtr_FixUp(view, h->items, h->count), S_OK);
    ASSERT_EQ(RelPtr_FixUp(view, h->name, 8), S_OK);
    ASSERT_EQ(RelPtr_FixUp(view, h->none, 5), S_OK);
    EXPECT_EQ(h->items[2].value[1], 4.0f);
    EXPECT_STREQ(h->name.Get(), "halvane");
    EXPECT_FALSE(h->none);
    EXPECT_EQ(h->none.Get(), nullptr);

    // The offsets are self-relative, so a moved copy reads its own data.
    Image moved;
    std::memcpy(moved.bytes, image.bytes, kImageSize);
    std::memset(image.bytes, 0, kImageSize);
    Header* m = reinterpret_cast<Header*>(moved.bytes);
    EXPECT_EQ(reinterpret_cast<std::byte*>(m->items.Get()), moved.bytes + 0x40);
    EXPECT_EQ(m->items->value[0], 0.0f);
    EXPECT_EQ((*m->items).value[3], 1.0f);
    EXPECT_STREQ(m->name.Get(), "halvane");
}

TEST(RelPtr, OriginAndNullRules)
{
    Image image;
    Header* h = image.header();
    FixUpImage view = image.View();
    // Counted from the item array: 0x40 further is the text.
    image.SetWord(8, 0x40);
    ASSERT_EQ(RelPtr_FixUp(view, h->name, 8, RelPtrRule{0x40, RelPtrNull::Zero}), S_OK);
    EXPECT_STREQ(h->name.Get(), "halvane");

    image.SetWord(12, 0xFFFFFFFFu);
    ASSERT_EQ(RelPtr_FixUp(view, h->none, 1, RelPtrRule{0, RelPtrNull::AllOnes}), S_OK);
    EXPECT_FALSE(h->none);

    // With no null value, 0 designates the origin.
    image.SetWord(12, 0);
    ASSERT_EQ(RelPtr_FixUp(view, h->none, 1, RelPtrRule{0x40, RelPtrNull::Never}), S_OK);
    EXPECT_EQ(reinterpret_cast<std::byte*>(h->none.Get()), image.bytes + 0x40);
}

struct BadCase
{
    const char* what;
    uint32_t stored;
    uint32_t count;
    RelPtrRule rule;
};

class RelPtrRejects : public testing::TestWithParam<BadCase>
{
};

TEST_P(RelPtrRejects, LeavesTheFieldAsItWas)
{
    const BadCase& c = GetParam();
    Image image;
    image.SetWord(4, c.stored);
    Header* h = image.header();
    EXPECT_EQ(RelPtr_FixUp(image.View(), h->items, c.count, c.rule), E_FAIL) << c.what;
    EXPECT_EQ(h->items.RawOffset(), static_cast<int32_t>(c.stored)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RelPtrRejects,
    testing::Values(BadCase{"array runs past the end", 0x40, 7, {}},
                    BadCase{"offset past the end", kImageSize + 16, 0, {}},
                    BadCase{"huge count overflows", 0x40, 0xFFFFFFFFu, {}},
                    BadCase{"origin plus offset wraps 32 bits", 0xFFFFFFF0u, 1, RelPtrRule{0x40, RelPtrNull::Zero}},
                    BadCase{"misaligned target", 0x44, 1, {}}, BadCase{"all ones is no null here", 0xFFFFFFFFu, 1, {}},
                    BadCase{"target is the field itself", 4, 0, RelPtrRule{0, RelPtrNull::Never}}));

TEST(RelPtr, EdgesThatAreAllowed)
{
    Image image;
    Header* h = image.header();
    // An empty array may start at the very end; the last element may end exactly at the end.
    image.SetWord(4, kImageSize);
    EXPECT_EQ(RelPtr_FixUp(image.View(), h->items, 0), S_OK);
    image.SetWord(4, kImageSize - 2 * sizeof(Item));
    EXPECT_EQ(RelPtr_FixUp(image.View(), h->items, 2), S_OK);
}

TEST(RelPtr, FieldOutsideTheImageIsRefused)
{
    Image image;
    FixUpImage shortView{image.bytes, 8};
    Header* h = image.header();
    // The name field sits at offset 8: outside an 8-byte view.
    EXPECT_EQ(RelPtr_FixUp(shortView, h->name, 1), E_INVALIDARG);
    EXPECT_EQ(h->name.RawOffset(), 0x80);
    EXPECT_EQ(Image_At<Header>(shortView, 0), nullptr);
    EXPECT_EQ(Image_At<Item>(image.View(), 8), nullptr); // misaligned
    EXPECT_NE(Image_At<Item>(image.View(), 0x40, 3), nullptr);
    EXPECT_EQ(Image_At<Item>(image.View(), 0x40, 7), nullptr);
}

TEST(RelPtr, SetPointsAtMemoryWeBuild)
{
    struct Built
    {
        RelPtr<int> ref;
        int values[2] = {5, 6};
    } built;
    ASSERT_TRUE(built.ref.Set(&built.values[1]));
    EXPECT_EQ(*built.ref, 6);
    EXPECT_FALSE(built.ref.Set(reinterpret_cast<int*>(&built.ref)));
    EXPECT_EQ(*built.ref, 6);
    ASSERT_TRUE(built.ref.Set(nullptr));
    EXPECT_FALSE(built.ref);
}

} // namespace
