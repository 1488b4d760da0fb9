// Cutscenes, start points, macro names, messages, fades, the loading icon, movies and the chapter
// table of the sequence system, and the game functions that scripts reach them through.
#include "core/timer.h"
#include "render/screen_passes.h"
#include "script/chapter_table.h"
#include "sequence_test_support.h"

#include <map>
#include <string>

namespace
{

// A small event-scene manager of the test: ids from 100, states set by the test.
std::map<std::int32_t, std::int32_t> g_states;
std::map<std::int32_t, std::uint32_t> g_prepare;
std::int32_t g_nextScene = 100;

std::int32_t CreateScene(const char* /*path*/)
{
    g_states[g_nextScene] = 1;
    return g_nextScene++;
}
std::int32_t SceneState(std::int32_t id)
{
    const auto it = g_states.find(id);
    return it != g_states.end() ? it->second : 0;
}
void SetPrepare(std::int32_t id, std::uint32_t flags, std::int32_t state)
{
    g_prepare[id] = flags;
    g_states[id] = state;
}

class SequencePresentationTest : public stest::SequenceTest
{
protected:
    void SetUp() override
    {
        stest::SequenceTest::SetUp();
        g_states.clear();
        g_prepare.clear();
        g_nextScene = 100;
        SequenceServiceHooks hooks;
        hooks.eventSceneCreate = &CreateScene;
        hooks.eventSceneState = &SceneState;
        hooks.eventSceneSetPrepare = &SetPrepare;
        SequenceServices_Set(hooks);
        manager_ = Boot();
        ASSERT_NE(manager_, nullptr);
    }
    SequenceManager* manager_ = nullptr;
};

TEST_F(SequencePresentationTest, CutscenesAreCreatedWhenTheirFlagsAllowAndAnswerByState)
{
    EXPECT_EQ(Sequence_IsAuthFinished(manager_, "never"), 1);
    EXPECT_EQ(Sequence_IsAuthReady(manager_, "never"), 0);
    EXPECT_EQ(Sequence_IsAuthReleased(manager_, "never"), 1);
    EXPECT_EQ(Sequence_PrepareFlags(12), 0x08u | 0x02u);
    EXPECT_EQ(Sequence_PrepareFlags(1), 0x04u);
    EXPECT_EQ(Sequence_PrepareFlags(4), 0x10u);

    Sequence_LoadAuth(manager_, "auth/S0100_0000a_01.sbd", kGameFlagAlways, kGameFlagAlways);
    Sequence_LoadAuth(manager_, "other/s0100_0000A_01.xyz", 5, 6);     // same base name: not added
    Sequence_LoadAuth(manager_, "auth/S0200.sbd", 5, kGameFlagAlways); // flag 5 never set here
    EXPECT_EQ(manager_->cutsceneCount, 2);
    EXPECT_EQ(Sequence_IsAuthFinished(manager_, "S0100_0000a_01"), 0); // no event scene yet
    Sequence_CutsceneJob(manager_);
    EXPECT_EQ(manager_->cutscenes[0].eventScene, 100);
    EXPECT_EQ(manager_->cutscenes[1].eventScene, -1);

    g_states[100] = 5;
    EXPECT_EQ(Sequence_IsAuthReady(manager_, "s0100_0000a_01"), 1);
    Sequence_ReadyStartAuth(manager_, "S0100_0000a_01", 12);
    EXPECT_EQ(g_prepare[100], 0x0Au);
    EXPECT_EQ(g_states[100], 6);
    g_states[100] = 8;
    EXPECT_EQ(Sequence_IsReadyStartAuth(manager_, "S0100_0000a_01"), 1);
    g_states[100] = 10;
    EXPECT_EQ(Sequence_PlayingCutscene(manager_), 100);
    g_states[100] = 11;
    EXPECT_EQ(Sequence_IsAuthFinished(manager_, "S0100_0000a_01"), 1);
    g_states.erase(100); // the event-scene manager forgot it
    EXPECT_EQ(Sequence_IsAuthFinished(manager_, "S0100_0000a_01"), 0);
    Sequence_UnloadAuth(manager_, "S0100_0000a_01");
    EXPECT_EQ(manager_->cutsceneCount, 1);
}

TEST_F(SequencePresentationTest, StartPointsMacrosAndPlayMatrices)
{
    struct Colour
    {
        const char* name;
        std::uint32_t colour;
    };
    for (const Colour& c :
         {Colour{"X Battle01 Y", 0xFFFF7D7D}, Colour{"X Cut2 Y", 0xFF4BFFFF}, Colour{"X PCS Y", 0xFF4BFF4B},
          Colour{"X Battle01", 0xFFFFFFFF}, Colour{"X Other Y", 0xFFFFFFFF}, Colour{"", 0xFFFFFFFF}})
        EXPECT_EQ(Sequence_StartPointColour(c.name), c.colour) << c.name;

    ASSERT_EQ(Run(manager_->context, "Sequence.StartPointAdd('P Battle01 A', 'scene_a', true, false, 3, 1, 2)"
                                     " Sequence.StartPointAdd('nameless')"
                                     " for i = 1, 17 do Sequence.SubStartPointAdd('scene_a', 'sub' .. i, '', i) end"
                                     " Sequence.SubStartPointAdd('SCENE_A', 'nope', '', 1)"),
              1)
        << manager_->context->lastMessage;
    ASSERT_EQ(manager_->startPointCount, 1); // a start point needs its scene name
    const SequenceStartPoint* point = manager_->startPoints[0];
    EXPECT_EQ(point->typeColour, 0xFFFF7D7Du);
    EXPECT_EQ(point->flags[0], 1);
    EXPECT_EQ(point->memberCount, 3);
    EXPECT_EQ(point->members[0], 1);
    EXPECT_EQ(point->members[1], 2);
    EXPECT_EQ(point->members[2], 0xFFFF);
    EXPECT_EQ(point->subCount, kSequenceSubPointCapacity);
    EXPECT_TRUE(Sequence_SubPointEnabled(point->subs[0]));
    std::snprintf(manager_->sceneName, sizeof manager_->sceneName, "scene_a");
    EXPECT_EQ(Sequence_CurrentStartPoint(manager_), 0);
    Sequence_StartPointClear(manager_);
    EXPECT_EQ(manager_->startPointCount, 0);

    for (int i = 0; i < 33; ++i)
        Sequence_SetMacroName(manager_, ("m" + std::to_string(i)).c_str());
    EXPECT_EQ(manager_->macroCount, kSequenceMacroCapacity);
    EXPECT_STREQ(manager_->macroNames[0], "m1");
    Sequence_DeleteMacroName(manager_, "m5");
    EXPECT_EQ(manager_->macroCount, kSequenceMacroCapacity - 1);
    EXPECT_STREQ(manager_->macroNames[4], "m6");

    Sequence_SetAuthPlayMatrix(manager_, "cut", 7, Vec4{1, 2, 3, 0});
    Sequence_SetAuthPlayMatrix(manager_, "cut", 8, Vec4{});
    EXPECT_TRUE(Sequence_IsSetAuthPlayMatrix(manager_, "cut"));
    Sequence_SetAuthPlayMatrix(manager_, "cut", -1, Vec4{});
    EXPECT_FALSE(Sequence_IsSetAuthPlayMatrix(manager_, "cut"));
}

TEST_F(SequencePresentationTest, MessagesArePagedByTheirTimeMarkers)
{
    manager_->message.number = 0xFFFFFFFFu;
    const std::uint32_t number = Sequence_ShowMessageAt(manager_, "A{t60}B", -1, 0xFFFFFFFF, 0.0f, 3.0f, 1000);
    EXPECT_EQ(number, 1u); // 0 never names a message
    ASSERT_EQ(manager_->message.pageCount, 2);
    EXPECT_STREQ(manager_->message.text + manager_->message.pages[0].textOffset, "A");
    EXPECT_STREQ(manager_->message.text + manager_->message.pages[1].textOffset, "B");
    EXPECT_EQ(manager_->message.pages[0].durationTicks, 6000u);
    EXPECT_EQ(manager_->message.pages[1].startTicks, 6000);
    EXPECT_EQ(manager_->message.pages[1].durationTicks, 9000u);
    std::int32_t alpha = 0;
    EXPECT_EQ(Sequence_MessagePageAt(manager_, 0, &alpha), 0);
    EXPECT_EQ(alpha, 0);
    EXPECT_EQ(Sequence_MessagePageAt(manager_, 3000, &alpha), 0);
    EXPECT_EQ(alpha, 255);
    EXPECT_EQ(Sequence_MessagePageAt(manager_, 6000 + 4500, &alpha), 1);
    EXPECT_EQ(Sequence_MessagePageAt(manager_, 15000, &alpha), -1);
    EXPECT_FALSE(Sequence_IsMessageDone(manager_, number));
    EXPECT_FALSE(Sequence_IsMessageDone(manager_, 0));
    const std::uint32_t next = Sequence_ShowMessageAt(manager_, "two\nlines{t}{x}", 0, 0xFF00FF00, 5.0f, 1.0f, 0);
    EXPECT_TRUE(Sequence_IsMessageDone(manager_, number));
    ASSERT_EQ(manager_->message.pageCount, 1);
    EXPECT_EQ(manager_->message.pages[0].lines, 2u);
    EXPECT_STREQ(manager_->message.text, "two\nlines");
    EXPECT_EQ(manager_->message.pages[0].durationTicks, 15000u); // lengthened to the minimum time
    EXPECT_FALSE(Sequence_IsMessageDone(manager_, next));

    // Past eight pages and 512 bytes nothing is written beyond the window's storage.
    std::string many;
    for (int i = 0; i < 12; ++i)
        many += std::string(60, 'p') + "{t1}";
    Sequence_ShowMessageAt(manager_, many.c_str(), 0, 0, 0.0f, 1.0f, 0);
    EXPECT_LE(manager_->message.pageCount, kSequenceMessagePages);
    EXPECT_EQ(manager_->message.text[kSequenceMessageTextBytes - 1], '\0');
}

TEST_F(SequencePresentationTest, FadesCoverAtOnceOrOverTime)
{
    ASSERT_EQ(Run(manager_->context, "Sequence.SetFade(1, 0, 0, 1000)"), 1);
    EXPECT_EQ(manager_->fade.colour, 0x0000FFu);
    EXPECT_EQ(manager_->fade.level, 1.0f);
    Vec4 colour = Sequence_FadeStep(manager_, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(colour.x, 1.0f);
    EXPECT_FLOAT_EQ(colour.w, 1.0f);

    Sequence_SetFade(manager_, 0, 0, 0, -1000);
    EXPECT_EQ(manager_->fade.level, 0.0f);
    Sequence_SetFade(manager_, 1, 1, 1, 2);
    for (int i = 0; i < 15; ++i)
        Sequence_FadeStep(manager_, 1.0f / 60.0f);
    EXPECT_NEAR(manager_->fade.level, 0.5f, 1e-4);
    for (int i = 0; i < 15; ++i)
        Sequence_FadeStep(manager_, 1.0f / 60.0f);
    EXPECT_TRUE(Sequence_FadeDone(manager_));
    EXPECT_EQ(manager_->fade.speed, 0.0f);

    Sequence_SetFade(manager_, 0, 0, 0, 0);
    EXPECT_EQ(manager_->fade.target, 0.0f);
    EXPECT_EQ(manager_->fade.level, 1.0f); // no jump without a large speed

    Sequence_SetOverlay(manager_, 0x00FF00, 0.9f);
    Sequence_FadeStep(manager_, 0.0f);
    Sequence_SetFadeAuthLast(manager_);
    EXPECT_EQ(manager_->fade.colour, 0x00FF00u);
    EXPECT_EQ(manager_->fade.level, 1.0f);
}

TEST_F(SequencePresentationTest, TheFadeJobWritesTheRenderersFadeColour)
{
    Sequence_SetFade(manager_, 0.0f, 0.0f, 1.0f, 1000);
    Sequence_FadeJob(manager_);
    const Vec4 colour = ScreenFade_Colour();
    EXPECT_FLOAT_EQ(colour.x, 0.0f);
    EXPECT_FLOAT_EQ(colour.z, 1.0f);
    EXPECT_FLOAT_EQ(colour.w, 1.0f);
    Sequence_SetFade(manager_, 0.0f, 0.0f, 0.0f, -1000);
    Sequence_FadeJob(manager_);
    EXPECT_FLOAT_EQ(ScreenFade_Colour().w, 0.0f);
}

TEST_F(SequencePresentationTest, FullListsRefuseFurtherChunks)
{
    for (int i = 0; i < kSequenceDaoChunkCapacity; ++i)
        ASSERT_TRUE(Sequence_DaoChunkAdd(manager_, ("talk" + std::to_string(i)).c_str(), nullptr));
    EXPECT_FALSE(Sequence_DaoChunkAdd(manager_, "one_more", nullptr));
    EXPECT_EQ(manager_->daoChunkCount, kSequenceDaoChunkCapacity);
    EXPECT_EQ(Sequence_FindChunk(manager_, "one_more"), nullptr);
    Sequence_DaoChunkClear(manager_);
    EXPECT_EQ(manager_->daoChunkCount, 0);
}

TEST_F(SequencePresentationTest, TheLoadingIconWaitsForItsDelayAndFadesOut)
{
    ASSERT_EQ(Run(manager_->context, "Sequence.SetNowLoading(true, 1.0)"), 1);
    ASSERT_NE(manager_->loadingIcon.task, nullptr);
    EXPECT_EQ(manager_->loadingIcon.mode, 1);
    EXPECT_TRUE(Sequence_LoadingIconActive(manager_));
    EXPECT_NE(Sequence_Busy(manager_), 0u);
    const std::uint64_t start = manager_->loadingIcon.startCounter;
    const std::uint64_t second = Timer_Frequency();
    EXPECT_EQ(Sequence_LoadingIconStep(manager_, start + second / 2), 0.0f);
    EXPECT_EQ(Sequence_LoadingIconStep(manager_, start + second - 1), 0.0f);
    EXPECT_GT(Sequence_LoadingIconStep(manager_, start + second * 2), 0.0f);
    Sequence_SetNowLoading(manager_, 0, 0.0f);
    EXPECT_FALSE(Sequence_LoadingIconActive(manager_) && manager_->loadingIcon.level < 1.0f);
    const std::uint64_t out = manager_->loadingIcon.startCounter;
    Sequence_LoadingIconStep(manager_, out + second * 3);
    EXPECT_EQ(manager_->loadingIcon.task, nullptr);
    EXPECT_EQ(manager_->loadingIcon.mode, 0);
    EXPECT_EQ(Sequence_Busy(manager_), 0u);
}

TEST_F(SequencePresentationTest, MoviesWithoutAPlayerAreFinished)
{
    EXPECT_TRUE(Sequence_IsMovieFinish(manager_));
    ASSERT_EQ(Run(manager_->context, "Sequence.MoviePlay('intro') done = Sequence.IsMovieFinish()"), 1);
    EXPECT_EQ(GlobalText(manager_->context, "done"), "true");
    EXPECT_EQ(manager_->movieUsers, 0);
}

TEST(ChapterTableTest, ChaptersByStartPointAndActsByName)
{
    struct Case
    {
        std::int32_t startPoint, act, index;
        HRESULT result;
    };
    for (const Case& c : {Case{14, 1, 4, 1}, Case{13, 1, 4, 0}, Case{5, 6, 0, E_FAIL}, Case{0, 0, 0, 1},
                          Case{99, 3, 16, 1}, Case{62, 3, 16, 0}})
    {
        std::int32_t index = -1;
        EXPECT_EQ(Chapter_FindByStartPoint(c.startPoint, c.act, &index), c.result) << c.startPoint << " " << c.act;
        EXPECT_EQ(index, c.index);
    }
    EXPECT_EQ(Chapter_GetIndex(3, 2), 14);
    EXPECT_EQ(Chapter_GetIndex(9, 0), 0);
    EXPECT_EQ(Chapter_GetAct(22), 6);
    EXPECT_EQ(Chapter_GetChapter(16), 5);
    EXPECT_EQ(Chapter_GetFirstStartPoint(7), 37);
    EXPECT_EQ(Act_FromSequenceName("ACT05"), 4);
    EXPECT_EQ(Act_FromSequenceName("seq_title"), 0);
    EXPECT_EQ(Act_FromSequenceName("act0"), 0);
    char command[64];
    Chapter_StartCommand(14, command, sizeof command);
    EXPECT_STREQ(command, "-seq_start \"act04\" 27");
}

TEST_F(SequencePresentationTest, ScriptMessagesAndChunkFunctionsFromLua)
{
    ASSERT_EQ(Run(manager_->context, "h = Script.Message('hello') f1 = Script.IsMessageFinish(h)"
                                     " h2 = Script.Message('again') f2 = Script.IsMessageFinish(h)"
                                     " ok = Sequence.LoadChunk('not_listed')"),
              1)
        << manager_->context->lastMessage;
    EXPECT_EQ(GlobalText(manager_->context, "f1"), "false");
    EXPECT_EQ(GlobalText(manager_->context, "f2"), "true");
    EXPECT_EQ(GlobalText(manager_->context, "ok"), "false");
}

} // namespace
