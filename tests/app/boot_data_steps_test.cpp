// The dialog service's boot step: a plain service in slot 44, centred on the main window.
#include "app/app_shell.h"
#include "app/boot_data_steps.h"
#include "app/service_slots.h"
#include "core/heap.h"
#include "host/window/dialog.h"
#include "platform/dialog_service.h"

#include <gtest/gtest.h>

namespace boot_data_steps_test
{

TEST(BootDataSteps, DialogServiceIsMadeOnceAndAnswersThroughTheMainWindow)
{
    if (!Mem_HeapsReady())
    {
        ASSERT_EQ(Mem_InitHeaps(), S_OK);
    }
    HostWindow_Reset();
    ServiceSlots_Forget();
    EXPECT_EQ(DialogService_Get(), nullptr);
    ASSERT_EQ(BootStep_DialogService(), 0);
    DialogService* service = DialogService_Get();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->parentWindow, AppShell_Get().mainWindow);
    EXPECT_EQ(service->GetLoadState(), 0);
    EXPECT_EQ(BootStep_DialogService(), 1);
    EXPECT_EQ(service->referenceCount, 2);

    HostWindow_QueueDialogAnswer({true, u"room", kIdOk});
    std::u16string got;
    auto keep = [](const char16_t* text, std::int32_t accepted, void* user)
    {
        if (accepted == 1)
            *static_cast<std::u16string*>(user) = text;
    };
    EXPECT_EQ(DialogService_RunTextInput(service, u"Room name", u"", 25, keep, &got), 1);
    EXPECT_EQ(got, u"room");

    EXPECT_EQ(Services_Release(kServiceSlotDialogService), 1);
    EXPECT_EQ(Services_Release(kServiceSlotDialogService), 0);
    EXPECT_EQ(DialogService_Get(), nullptr);
    EXPECT_EQ(DialogHandler_Current(), nullptr);
    HostWindow_Reset();
}

} // namespace boot_data_steps_test
