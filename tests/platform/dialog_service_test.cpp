// The text-entry dialog service over the window stand-in's modal dialogs, answered by the headless
// player: cutting to the max length, cancel and close, markup removal, over-long texts, placement.
#include "core/heap.h"
#include "host/window/dialog.h"
#include "platform/dialog_service.h"

#include <gtest/gtest.h>
#include <string>

namespace dialog_service_test
{

struct Answered
{
    int calls = 0;
    std::u16string text;
    std::int32_t accepted = -1;
};

void Record(const char16_t* text, std::int32_t accepted, void* user)
{
    auto* answered = static_cast<Answered*>(user);
    answered->calls += 1;
    answered->text = text;
    answered->accepted = accepted;
}

std::u16string Letters(std::size_t n)
{
    std::u16string s;
    for (std::size_t i = 0; i < n; ++i)
        s.push_back(static_cast<char16_t>(u'a' + i % 26));
    return s;
}

class DialogServiceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Services come from the current heap.
        if (!Mem_HeapsReady())
        {
            ASSERT_EQ(Mem_InitHeaps(), S_OK);
        }
        HostWindow_Reset();
    }
    void TearDown() override
    {
        delete service_;
        HostWindow_Reset();
        EXPECT_EQ(DialogHandler_Current(), nullptr);
    }

    DialogService* Service()
    {
        if (service_ == nullptr)
            service_ = new DialogService;
        return service_;
    }

    Answered Run(const std::u16string& title, const std::u16string& text, std::uint32_t maxLength)
    {
        Answered answered;
        EXPECT_EQ(DialogService_RunTextInput(Service(), title.c_str(), text.c_str(), maxLength, &Record, &answered), 1);
        EXPECT_EQ(answered.calls, 1);
        return answered;
    }

    DialogService* service_ = nullptr;
};

TEST_F(DialogServiceTest, MaxLengthCutsTheShownTextAndTheTyping)
{
    HostWindow_QueueDialogAnswer({true, Letters(40), kIdOk});
    const Answered answered = Run(u"Room", Letters(30), 25);
    const HostDialogSeen seen = HostWindow_LastDialog();
    EXPECT_EQ(seen.templateId, kTextEntryDialogTemplate);
    EXPECT_EQ(seen.caption, u"Room");
    EXPECT_EQ(seen.editText, Letters(25));
    EXPECT_EQ(seen.editLimit, 25);
    EXPECT_EQ(seen.selectionStart, 0);
    EXPECT_EQ(seen.selectionEnd, 25);
    EXPECT_TRUE(seen.topmost);
    EXPECT_EQ(answered.accepted, 1);
    EXPECT_EQ(answered.text, Letters(25));
    // The service forgets the request afterwards.
    EXPECT_EQ(Service()->maxLength, 0u);
    EXPECT_EQ(Service()->text[0], u'\0');
    EXPECT_EQ(Service()->title[0], u'\0');
    EXPECT_EQ(HostWindow_LiveCount(), 0);
}

struct EndCase
{
    const char* name;
    HostDialogAnswer answer;
    bool scripted;
};

TEST_F(DialogServiceTest, CancelAndCloseGiveBackTheInitialText)
{
    const EndCase cases[] = {
        {"cancel button", {true, u"typed", kIdCancel}, true},
        {"close box", {true, u"typed", 0}, true},
        {"no answer: the player closes it", {}, false},
    };
    for (const EndCase& c : cases)
    {
        if (c.scripted)
            HostWindow_QueueDialogAnswer(c.answer);
        const Answered answered = Run(u"t", u"initial text", 7);
        EXPECT_EQ(answered.accepted, 0) << c.name;
        EXPECT_EQ(answered.text, u"initial") << c.name;
    }
    EXPECT_EQ(HostWindow_DialogCount(), 3);
}

TEST_F(DialogServiceTest, MarkupTagsAreRemovedFromTheResult)
{
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"[[KIGOU:BTN_DECIDE]]go", u"go"},
        {u"a[[x]]b[[y]]c", u"abc"},
        {u"keep [ and ]] alone", u"keep [ and ]] alone"},
        {u"open [[tag without end", u"open "},
    };
    for (const auto& [typed, expected] : cases)
    {
        HostWindow_QueueDialogAnswer({true, typed, kIdOk});
        EXPECT_EQ(Run(u"t", u"", 0).text, expected);
    }
}

TEST_F(DialogServiceTest, NoCallbackShowsNothing)
{
    HostWindow_QueueDialogAnswer({true, u"x", kIdOk});
    EXPECT_EQ(DialogService_RunTextInput(Service(), u"t", u"x", 5, nullptr, nullptr), 0);
    EXPECT_EQ(HostWindow_DialogCount(), 0);
    EXPECT_EQ(DialogService_RunTextInput(nullptr, u"t", u"x", 5, &Record, nullptr), 0);
}

TEST_F(DialogServiceTest, OverLongTextsAreCutToTheirBuffers)
{
    // Title past 127 characters, text past 511, typing past 511 without a max length.
    HostWindow_QueueDialogAnswer({true, Letters(2000), kIdOk});
    const Answered answered = Run(Letters(300), Letters(900), 0);
    const HostDialogSeen seen = HostWindow_LastDialog();
    EXPECT_EQ(seen.caption, Letters(127));
    EXPECT_EQ(seen.editText, Letters(511));
    EXPECT_EQ(seen.editLimit, kEditDefaultLimit);
    EXPECT_EQ(answered.text, Letters(510));
    // A max length above 510 reads back at most 511 characters; the markup strip keeps 510.
    HostWindow_QueueDialogAnswer({true, Letters(2000), kIdOk});
    EXPECT_EQ(Run(u"t", u"", 100000).text.size(), 510u);
    // Null texts are empty.
    HostWindow_QueueDialogAnswer({false, u"", kIdCancel});
    Answered empty;
    EXPECT_EQ(DialogService_RunTextInput(Service(), nullptr, nullptr, 3, &Record, &empty), 1);
    EXPECT_EQ(empty.text, u"");
}

TEST_F(DialogServiceTest, TheDialogIsCentredOnTheParentsClientArea)
{
    WindowClassDesc desc{};
    desc.windowProc = &DefWindowProcA;
    desc.className = "DialogParent";
    ASSERT_NE(RegisterClassA(desc), 0);
    HWND parent = CreateWindowExA(0, "DialogParent", "main", kWsOverlappedNoSize, 100, 50, 800, 600, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
    ShowWindow(parent, kSwShow);
    Service()->parentWindow = parent;
    HostWindow_QueueDialogAnswer({false, u"", kIdOk});
    EXPECT_EQ(Run(u"t", u"keep", 0).text, u"keep");
    const HostDialogSeen seen = HostWindow_LastDialog();
    RECT client{};
    ASSERT_TRUE(GetClientRect(parent, &client));
    POINT centre{client.right / 2, client.bottom / 2};
    ASSERT_TRUE(ClientToScreen(parent, &centre));
    EXPECT_NEAR((seen.rect.left + seen.rect.right) / 2, centre.x, 1);
    EXPECT_NEAR((seen.rect.top + seen.rect.bottom) / 2, centre.y, 1);
    EXPECT_TRUE(seen.editFocused);
    EXPECT_EQ(seen.owner, parent);
    DestroyWindow(parent);
}

TEST_F(DialogServiceTest, OneHandlerStaysCurrentForTwoServices)
{
    DialogService* first = Service();
    EXPECT_EQ(DialogHandler_Current(), &first->handler);
    auto* second = new DialogService;
    EXPECT_EQ(DialogHandler_Current(), &first->handler);
    EXPECT_EQ(first->handler.referenceCount, 2);
    // The second service's requests run through the current handler, which reads its own service's
    // texts; the handler of the first answers.
    delete second;
    EXPECT_EQ(DialogHandler_Current(), &first->handler);
    EXPECT_EQ(first->handler.referenceCount, 1);
    // The dispatcher with no current handler answers 0.
    delete service_;
    service_ = nullptr;
    EXPECT_EQ(DialogHandler_Current(), nullptr);
    EXPECT_EQ(Dialog_Procedure(nullptr, kWmCommand, kIdOk, 0), 0);
}

TEST(HostDialog, UnknownTemplatesAndProceduresAreRefused)
{
    HostWindow_Reset();
    DialogService_RegisterTemplates();
    auto proc = [](HWND, std::uint32_t, WPARAM, LPARAM) -> std::intptr_t { return 0; };
    EXPECT_EQ(DialogBoxParamA(nullptr, MakeIntResourceA(999), nullptr, proc, 0), -1);
    EXPECT_EQ(DialogBoxParamA(nullptr, MakeIntResourceA(kTextEntryDialogTemplate), nullptr, nullptr, 0), -1);
    EXPECT_EQ(DialogBoxParamA(nullptr, "named", nullptr, proc, 0), -1);
    EXPECT_FALSE(EndDialog(nullptr, 1));
    EXPECT_EQ(GetDlgItem(nullptr, 1001), nullptr);
    // A procedure that ignores every button still ends: the player gives up and cancels.
    for (int i = 0; i < 20; ++i)
        HostWindow_QueueDialogAnswer({false, u"", kIdOk});
    EXPECT_EQ(DialogBoxParamA(nullptr, MakeIntResourceA(kTextEntryDialogTemplate), nullptr, proc, 0), kIdCancel);
    EXPECT_EQ(HostWindow_LiveCount(), 0);
    HostWindow_Reset();
}

} // namespace dialog_service_test
