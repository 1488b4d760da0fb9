// The service slots: the boot-step protocol and the fixed release order of shutdown.
#include "app/service_slots.h"
#include "core/heap.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

std::vector<std::string>& SlotLog()
{
    static std::vector<std::string> log;
    return log;
}

class LoggingService : public ServiceBase
{
public:
    explicit LoggingService(int slot) : slot_(slot) {}
    ~LoggingService() override { SlotLog().push_back("delete " + std::to_string(slot_)); }
    void Shutdown() override { SlotLog().push_back("shutdown " + std::to_string(slot_)); }
    void OnCreated() override { SlotLog().push_back("created " + std::to_string(slot_)); }

private:
    int slot_;
};

int g_creating = 0;
ServiceBase* CreateLogging()
{
    return new LoggingService(g_creating);
}
ServiceBase* CreateNothing()
{
    return nullptr;
}
HRESULT FailInit(ServiceBase*)
{
    return static_cast<HRESULT>(0x80070057u);
}
HRESULT ReadyInit(ServiceBase*)
{
    return 3;
}

class ServiceSlotsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Mem_InitHeaps(), S_OK);
        SlotLog().clear();
    }
    void TearDown() override
    {
        for (int slot = 0; slot < kServiceSlotCount; ++slot)
            while (Services_Release(slot) > 0)
            {
            }
        ServiceSlots_Forget();
        Mem_ShutdownHeaps();
    }
    static std::int32_t Boot(int slot, HRESULT (*finish)(ServiceBase*) = nullptr)
    {
        g_creating = slot;
        return Services_RunBootStep(slot, &CreateLogging, finish);
    }
};

TEST_F(ServiceSlotsTest, BootStepCreatesOnceThenCountsReferences)
{
    EXPECT_EQ(Boot(7, &ReadyInit), 3);
    ServiceBase* service = ServiceSlots_Get(7);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(service) % 128, 0u);
    EXPECT_EQ(Boot(7), 1);
    EXPECT_EQ(service->referenceCount, 2);
    EXPECT_EQ(ServiceSlots_Get(7), service);
    Services_CallSlot3(7);
    EXPECT_EQ(Services_Release(7), 1);
    EXPECT_EQ(Services_Release(7), 0);
    EXPECT_EQ(ServiceSlots_Get(7), nullptr);
    const std::vector<std::string> expected = {"created 7", "delete 7"};
    EXPECT_EQ(SlotLog(), expected);
}

TEST_F(ServiceSlotsTest, FailedCreationLeavesTheSlotEmptyAndTheNextStepTriesAgain)
{
    EXPECT_EQ(Boot(12, &FailInit), static_cast<HRESULT>(0x80070057u));
    EXPECT_EQ(ServiceSlots_Get(12), nullptr);
    EXPECT_EQ(SlotLog(), std::vector<std::string>{"delete 12"});
    EXPECT_EQ(Services_RunBootStep(12, &CreateNothing, nullptr), E_FAIL);
    EXPECT_EQ(Boot(12), 0);
    EXPECT_NE(ServiceSlots_Get(12), nullptr);
    struct Case
    {
        int slot;
    } outside[] = {{-1}, {kServiceSlotCount}};
    for (const Case& c : outside)
    {
        EXPECT_EQ(Boot(c.slot), E_INVALIDARG);
        EXPECT_EQ(ServiceSlots_Get(c.slot), nullptr);
        EXPECT_EQ(Services_Release(c.slot), 0);
        Services_CallSlot4(c.slot);
    }
}

TEST_F(ServiceSlotsTest, ReleaseAllFollowsTheFixedOrder)
{
    for (int slot = 0; slot < kServiceSlotCount; ++slot)
    {
        if (slot != kServiceSlotAttackManager && slot != kServiceSlotScoreCounter && slot != 30)
        {
            ASSERT_EQ(Boot(slot), 0);
        }
    }
    ASSERT_EQ(Boot(kServiceSlotAttackManager), 0); // a game-session service: not a boot service
    ASSERT_EQ(Boot(9), 1);                         // someone else still holds the Lua host
    static bool fontsReleased = false;
    BootServices_Holds().fontsAcquired = true;
    BootServices_Holds().releaseFonts = [] { fontsReleased = true; };
    SlotLog().clear();

    BootServices_ReleaseAll();

    std::vector<std::string> expected;
    for (int slot = 6; slot < kServiceSlotCount; ++slot)
        if (slot != kServiceSlotAttackManager && slot != kServiceSlotScoreCounter && slot != 30)
            expected.push_back("shutdown " + std::to_string(slot));
    for (int slot = kServiceSlotCount - 1; slot >= 6; --slot)
        if (slot != kServiceSlotAttackManager && slot != kServiceSlotScoreCounter && slot != 30 && slot != 9)
            expected.push_back("delete " + std::to_string(slot));
    expected.push_back("shutdown 4"); // the sound output stops before the loader goes
    for (int slot : {5, 2, 1, 3, 4, 0})
    {
        expected.push_back("shutdown " + std::to_string(slot));
        expected.push_back("delete " + std::to_string(slot));
    }
    EXPECT_EQ(SlotLog(), expected);
    EXPECT_TRUE(fontsReleased);
    EXPECT_FALSE(BootServices_Holds().fontsAcquired);
    ASSERT_NE(ServiceSlots_Get(9), nullptr);
    EXPECT_EQ(ServiceSlots_Get(9)->referenceCount, 1);
    EXPECT_NE(ServiceSlots_Get(kServiceSlotAttackManager), nullptr);
    for (int slot : {0, 3, 6, 50})
        EXPECT_EQ(ServiceSlots_Get(slot), nullptr) << slot;
}

} // namespace
