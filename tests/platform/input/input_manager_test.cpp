// The input manager: listener levels and their order, queued level moves, pad masks, hold timers,
// recordings played back, the option bytes and the logical-button table.
#include "input_test_support.h"
#include "platform/input/button_map.h"
#include "platform/input/input_manager.h"
#include "platform/input/input_recording.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{

using input_test::InputTest;

std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

class Probe final : public PadListener
{
public:
    explicit Probe(std::string name, int* deaths = nullptr) : name_(std::move(name)), deaths_(deaths) {}
    ~Probe() override
    {
        if (deaths_ != nullptr)
            ++*deaths_;
    }
    void OnInput() override { Calls().push_back(name_); }
    void LateUpdate() override { Calls().push_back("late " + name_); }
    void OnAttached() override
    {
        Calls().push_back("attached " + name_);
        PadListener::OnAttached();
    }
    void OnDetached() override { Calls().push_back("detached " + name_); }

private:
    std::string name_;
    int* deaths_;
};

class InputManagerTest : public InputTest
{
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        Calls().clear();
        InputRecording_Clear();
        ASSERT_EQ(InputManager_Create(3), 0);
        manager_ = InputManager_Get();
        user_ = manager_->users[0];
    }
    void TearDown() override
    {
        while (InputManager_Get() != nullptr)
            InputManager_Release();
        InputManager_SetOptionSource(nullptr);
        ButtonMap_SetShoulderTable(kShoulderIdentityTable);
        InputTest::TearDown();
    }
    void Update(float seconds = 1.0f / 60.0f)
    {
        Calls().clear();
        InputManager_Update(manager_, seconds);
    }

    InputManager* manager_ = nullptr;
    InputUser* user_ = nullptr;
};

TEST_F(InputManagerTest, CreateCountsReferences)
{
    EXPECT_EQ(manager_->refCount, 1);
    EXPECT_EQ(manager_->userCount, 1);
    EXPECT_EQ(user_->instanceId, 3) << "user 0 takes the program's instance index";
    EXPECT_EQ(user_->block.manager, manager_);
    EXPECT_EQ(manager_->root->user, user_);
    EXPECT_EQ(InputManager_Create(3), 1);
    EXPECT_EQ(manager_->refCount, 2);
    InputManager_Release();
    EXPECT_EQ(InputManager_Get(), manager_);
    InputManager_Release();
    EXPECT_EQ(InputManager_Get(), nullptr);
}

TEST_F(InputManagerTest, LevelsRunInOrderAndTheLastAddedFirst)
{
    auto* a = new Probe("a");
    auto* b = new Probe("b");
    auto* c = new Probe("c");
    auto* parked = new Probe("parked");
    ASSERT_TRUE(InputManager_AddListener(c, manager_, 0, 3));
    ASSERT_TRUE(InputManager_AddListener(a, manager_, 0, 1));
    ASSERT_TRUE(InputManager_AddListener(b, manager_, 0, 1));
    ASSERT_TRUE(InputManager_AddListener(parked, manager_, 0, kInputParkedLevel));
    Update();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"b", "a", "c"}));
    Calls().clear();
    InputManager_LateUpdate(manager_);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"late b", "late a", "late c"}));
}

TEST_F(InputManagerTest, ParkedListenerWaitsForItsMoveUntilTheNextUpdate)
{
    auto* p = new Probe("p");
    InputManager_AddListener(p, manager_, 0, kInputParkedLevel);
    Update();
    EXPECT_TRUE(Calls().empty());
    p->RequestLevel(2);
    EXPECT_EQ(p->level, kInputParkedLevel) << "queued, not applied";
    Update();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"attached p", "p", "p"}));
    EXPECT_EQ(p->level, 2);
}

TEST_F(InputManagerTest, MoveRequests)
{
    const struct
    {
        const char* name;
        std::vector<std::int32_t> requests;
        std::int32_t levelAfter;
        bool attached;
    } cases[] = {
        {"two requests: the last wins", {5, 2}, 2, true},
        {"same level, nothing pending: nothing", {4}, 4, false},
        {"away and back: a pending move to the same level", {6, 4}, 4, true},
        {"out of range: refused", {9}, 4, false},
    };
    for (const auto& c : cases)
    {
        auto* p = new Probe("p");
        InputManager_AddListener(p, manager_, 0, 4);
        for (std::int32_t level : c.requests)
            p->RequestLevel(level);
        EXPECT_LE(user_->movesPending, 1) << c.name;
        Update();
        EXPECT_EQ(p->level, c.levelAfter) << c.name;
        bool attached = !Calls().empty() && Calls().front() == "attached p";
        EXPECT_EQ(attached, c.attached) << c.name;
        delete p;
        EXPECT_EQ(user_->levels[4].count + user_->levels[2].count, 0) << c.name;
    }
}

TEST_F(InputManagerTest, RemovedListenerLosesItsPendingMove)
{
    auto* p = new Probe("p");
    auto* q = new Probe("q");
    InputManager_AddListener(p, manager_, 0, kInputParkedLevel);
    InputManager_AddListener(q, manager_, 0, kInputParkedLevel);
    p->RequestLevel(1);
    q->RequestLevel(1);
    delete p; // its destructor removes it, with its move
    EXPECT_EQ(user_->movesPending, 1);
    Update();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"attached q", "q", "q"}));
    InputManager_RemoveListener(manager_, q);
    EXPECT_EQ(q->user, nullptr);
    EXPECT_EQ(user_->levels[1].count, 0);
    delete q;
}

TEST_F(InputManagerTest, ListenerNeverAddedJoinsThroughItsFirstMove)
{
    auto* p = new Probe("p");
    p->RequestLevel(0);
    EXPECT_EQ(p->user, user_);
    Update();
    EXPECT_EQ(p->level, 0);
    EXPECT_EQ(user_->levels[0].count, 2); // the root and p
    auto* q = new Probe("q");
    q->RequestLevel(0);
    delete q; // gone before its move: the ring forgets it
    EXPECT_EQ(user_->movesPending, 0);
}

TEST_F(InputManagerTest, ListenersAddedTwiceOrBeyondCapacityAreRefused)
{
    auto* p = new Probe("p");
    ASSERT_TRUE(InputManager_AddListener(p, manager_, 0, 5));
    EXPECT_FALSE(InputManager_AddListener(p, manager_, 0, 6));
    Probe stranger("stranger");
    EXPECT_FALSE(InputManager_AddListener(&stranger, manager_, 1, 0)) << "there is no user 1";
    EXPECT_FALSE(InputManager_AddListener(&stranger, manager_, 0, 9));
    std::vector<Probe*> filler;
    for (int i = 0; i < kInputLevelCapacity - 1; ++i)
    {
        filler.push_back(new Probe("f"));
        ASSERT_TRUE(InputManager_AddListener(filler.back(), manager_, 0, 5));
    }
    auto* extra = new Probe("extra");
    EXPECT_FALSE(InputManager_AddListener(extra, manager_, 0, 5));
    EXPECT_EQ(user_->levels[5].count, kInputLevelCapacity);
    delete extra;
    // A move into the full level is dropped; the listener stays where it was.
    auto* mover = new Probe("mover");
    InputManager_AddListener(mover, manager_, 0, 6);
    mover->RequestLevel(5);
    Update();
    EXPECT_EQ(mover->level, 6);
    EXPECT_EQ(user_->levels[6].count, 1);
    // The ring holds 65 pending moves at most.
    std::vector<Probe*> movers;
    for (int i = 0; i < kInputMoveSlots + 3; ++i)
    {
        movers.push_back(new Probe("m"));
        movers.back()->RequestLevel(3);
    }
    EXPECT_EQ(user_->movesPending, kInputMoveSlots);
    EXPECT_EQ(movers.back()->user, nullptr) << "its move was dropped";
    for (auto* m : movers)
        delete m;
    EXPECT_EQ(user_->movesPending, 0);
}

TEST_F(InputManagerTest, ReleaseDeletesEveryListenerStillAdded)
{
    int deaths = 0;
    InputManager_AddListener(new Probe("a", &deaths), manager_, 0, 0);
    InputManager_AddListener(new Probe("b", &deaths), manager_, 0, kInputParkedLevel);
    auto* pending = new Probe("c", &deaths);
    pending->RequestLevel(3);
    InputManager_Release();
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(pending->user, nullptr) << "known only by its move: not deleted, just let go";
    delete pending;
    EXPECT_EQ(deaths, 3);
}

TEST_F(InputManagerTest, PadListenerMasks)
{
    auto* p = new Probe("p");
    InputManager_AddListener(p, manager_, 0, 1);
    Update();
    EXPECT_EQ(p->mask.buttonMask, 0xFFFFFFFFu);
    EXPECT_EQ(user_->block.currentMask, &user_->currentMask);
    user_->baseMask.buttonMask = 0x0F; // a consumer narrowed the base this frame
    p->Update();
    EXPECT_EQ(p->mask.buttonMask, 0x0Fu);
    InputPadBlock* block = PadListener_ClaimPad(p);
    ASSERT_EQ(block, &user_->block);
    EXPECT_EQ(block->currentMask, &p->mask);
    Update();
    EXPECT_EQ(user_->block.currentMask, &user_->currentMask) << "reset at every update";
    p->RequestLevel(kInputParkedLevel);
    EXPECT_EQ(p->mask.buttonMask, 0u) << "parking clears the listener's mask";
    EXPECT_EQ(p->mask.axisMask, 0u);
    Probe orphan("orphan");
    EXPECT_EQ(PadListener_ClaimPad(&orphan), nullptr);
}

TEST_F(InputManagerTest, HoldTimersCountTicksOfTheRealFrameTime)
{
    ASSERT_EQ(Start(), S_OK);
    HostInput_SetKey(input_test::kKeyA, true);
    for (int frame = 0; frame < 60; ++frame)
    {
        Frame();
        Update(1.0f / 60.0f);
    }
    EXPECT_EQ(user_->block.holdTimers[0], 3000);
    EXPECT_EQ(user_->block.holdTimers[1], 0);
    Update(NAN);
    EXPECT_EQ(user_->block.holdTimers[0], 3000) << "a frame time that is not a number adds nothing";
    HostInput_SetKey(input_test::kKeyA, false);
    Frame();
    Update();
    EXPECT_EQ(user_->block.holdTimers[0], 0);
}

TEST_F(InputManagerTest, RecordingPlaysThenTheLivePadReturns)
{
    ASSERT_EQ(Start(), S_OK);
    HostInput_SetKey(input_test::kKeyB, true); // the live pad holds B
    std::vector<InputRecordFrame> frames(20);
    for (int i = 0; i < 20; ++i)
        frames[i] = InputRecordFrame{i % 2 == 0 ? kPadBitA : 0u, 0.5f, -0.25f, 0.0f, 1.0f};
    user_->LoadRecording(frames.data(), static_cast<std::uint32_t>(frames.size() * sizeof(InputRecordFrame)));
    user_->StartPlayback();
    for (int i = 0; i < 20; ++i)
    {
        Frame();
        Update();
        const PadState& pad = user_->block.pad;
        ASSERT_EQ(pad.buttons, frames[i].buttons) << i;
        EXPECT_EQ(pad.pressed, i % 2 == 0 ? kPadBitA : 0u) << i;
        EXPECT_EQ(pad.released, i % 2 == 1 ? kPadBitA : 0u) << i;
        EXPECT_EQ(pad.leftX, 0.5f);
    }
    Frame();
    Update();
    EXPECT_EQ(user_->block.pad.buttons & kPadBitB, kPadBitB) << "the 21st frame is live";
    EXPECT_EQ(InputRecording_Get().position, 0);
    Frame();
    Update();
    EXPECT_EQ(user_->block.pad.buttons & kPadBitB, kPadBitB);
}

TEST_F(InputManagerTest, PlaybackWithoutFramesStaysLive)
{
    ASSERT_EQ(Start(), S_OK);
    user_->LoadRecording(nullptr, 40);
    user_->StartPlayback();
    HostInput_SetKey(input_test::kKeyA, true);
    Frame();
    Update();
    EXPECT_EQ(user_->block.pad.buttons & kPadBitA, kPadBitA);
}

TEST_F(InputManagerTest, LoadedRecordingsAreBoundedAndSane)
{
    std::vector<InputRecordFrame> frames(9005);
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = InputRecordFrame{static_cast<std::uint32_t>(i), 0.0f, 0.0f, 0.0f, 0.0f};
    frames.back().leftX = NAN;
    frames.back().rightY = 40.0f;
    // A partial frame at the end is ignored.
    std::vector<unsigned char> bytes(frames.size() * sizeof(InputRecordFrame) + 7);
    std::memcpy(bytes.data(), frames.data(), frames.size() * sizeof(InputRecordFrame));
    user_->LoadRecording(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    InputRecording& r = InputRecording_Get();
    ASSERT_EQ(r.count, kInputRecordingMaxFrames);
    EXPECT_EQ(InputRecording_Frame(0)->buttons, 5u) << "the oldest frames are dropped";
    const InputRecordFrame* last = InputRecording_Frame(r.count - 1);
    EXPECT_EQ(last->buttons, 9004u);
    EXPECT_EQ(last->leftX, 0.0f);
    EXPECT_EQ(last->rightY, 1.0f);
    EXPECT_EQ(InputRecording_Frame(r.count), nullptr);
    // Appending past the limit keeps wrapping the ring.
    for (int i = 0; i < 3; ++i)
        InputRecording_Append(InputRecordFrame{77u, 0, 0, 0, 0});
    EXPECT_EQ(r.count, kInputRecordingMaxFrames);
    EXPECT_EQ(InputRecording_Frame(0)->buttons, 8u);
    EXPECT_EQ(InputRecording_Frame(r.count - 1)->buttons, 77u);
}

TEST_F(InputManagerTest, OptionsAreCopiedFromTheProgramAtEveryUpdate)
{
    const struct
    {
        std::int32_t inversion, layout;
        std::uint8_t vertical, horizontal;
        std::uint32_t wantLayout;
    } cases[] = {{0, 0, 0, 0, 0}, {1, 1, 0, 1, 1}, {2, 0, 1, 0, 0}, {3, 1, 1, 1, 1}, {9, 7, 0, 0, 0}};
    for (const auto& c : cases)
    {
        InputOptions o = InputOptions_FromSettings(c.inversion, c.layout);
        EXPECT_EQ(o.invertVertical, c.vertical) << c.inversion;
        EXPECT_EQ(o.invertHorizontal, c.horizontal) << c.inversion;
        EXPECT_EQ(o.controlLayout, c.wantLayout) << c.layout;
    }
    static InputOptions programOptions{};
    programOptions = InputOptions_FromSettings(3, 1);
    InputManager_SetOptionSource([](InputOptions* out) { *out = programOptions; });
    Update();
    EXPECT_EQ(manager_->options.controlLayout, 1u);
    EXPECT_EQ(ButtonMap_Resolve(&user_->block, 12), 0x800u) << "layout 1: logical 12 is the right stick click";
    programOptions.controlLayout = 0;
    Update();
    EXPECT_EQ(ButtonMap_Resolve(&user_->block, 12), 0x4u);
}

TEST_F(InputManagerTest, LogicalButtonTable)
{
    const std::uint32_t layout0[kLogicalButtonCount] = {0x80, 0x40, 0x1000, 0x2000, 0x4000, 0x8000, 0x1,  0x1, 0x1,
                                                        0x1,  0x2,  0x2,    0x4,    0x8,    0x20,   0x20, 0x10};
    for (int logical = 0; logical < kLogicalButtonCount; ++logical)
    {
        for (int layout : {0, 2, 3})
            EXPECT_EQ(ButtonMap_LayoutCode(layout, logical), layout0[logical]) << layout << "/" << logical;
        std::uint32_t want1 = logical == 9 ? 0x400u : logical == 12 ? 0x800u : logical == 14 ? 0x4u : layout0[logical];
        EXPECT_EQ(ButtonMap_LayoutCode(1, logical), want1) << logical;
    }
    EXPECT_EQ(ButtonMap_LayoutCode(0, 17), 0u);
    EXPECT_EQ(ButtonMap_LayoutCode(0, -1), 0u);
    EXPECT_EQ(ButtonMap_LayoutCode(99, 13), 0x8u) << "an unknown layout reads as layout 0";

    manager_->options.controlLayout = 0xFFFFFFFFu;
    EXPECT_EQ(ButtonMap_Resolve(&user_->block, 0), 0x80u);
    ButtonMap_SetShoulderTable(kShoulderSwapTable);
    const struct
    {
        int logical;
        std::uint32_t code;
    } swapped[] = {{0, 0x20}, {1, 0x10}, {14, 0x80}, {16, 0x40}, {6, 0x1}};
    for (const auto& s : swapped)
        EXPECT_EQ(ButtonMap_Resolve(&user_->block, s.logical), s.code) << s.logical;
    EXPECT_EQ(ButtonMap_Resolve(nullptr, 0), 0x20u);
}

} // namespace
