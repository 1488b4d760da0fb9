// The game functions of the sequence system: chunk lists, force-load mode, flow requests, cutscenes,
// start points, macro names, fades, the loading icon, movies and messages.
#include "core/diagnostics.h"
#include "script/script_bindings.h"
#include "script/script_host.h"
#include "script/sequence_manager.h"
#include "ui/layout/layout_manager.h"

#include <cstdio>

namespace sequence_bindings_cpp
{

// Every binding below works on the sequence system of slot 10; without one it does nothing.
SequenceManager* Manager()
{
    return SequenceManager_Get();
}

std::uint32_t FlagIdOf(const ScriptBindingFrame& frame, int i)
{
    // Flag names are resolved by the game flags; a missing name is "no condition".
    const char* name = frame.Text(i);
    if (name == nullptr || name[0] == '\0')
        return kGameFlagAlways;
    const SequenceServiceHooks& hooks = SequenceServices_Get();
    return hooks.gameFlagFind != nullptr ? hooks.gameFlagFind(name) : kGameFlagAlways;
}

void ReadIds(const ScriptBindingFrame& frame, int first, int count, std::uint16_t* out)
{
    for (int k = 0; k < count; ++k)
        out[k] =
            frame.Present(first + k, kScriptValueNumber) ? static_cast<std::uint16_t>(frame.Int(first + k)) : 0xFFFF;
}

int LoadChunk(lua_State* state)
{
    ScriptBindingFrame frame(state, 1);
    SequenceManager* m = Manager();
    const char* name = frame.Text(0);
    if (m == nullptr || name == nullptr || Sequence_FindChunk(m, name) == nullptr)
        return frame.ReturnBool(false);
    Sequence_LoadChunk(m, name);
    return frame.ReturnBool(true);
}

int SetForceLoadMode(lua_State* state)
{
    ScriptBindingFrame frame(state, 2);
    if (SequenceManager* m = Manager())
        Sequence_SetForceLoadMode(m, frame.Flag(0), !(frame.Present(1, kScriptValueBoolean) && !frame.Flag(1)));
    return frame.ReturnNone();
}

int SetFade(lua_State* state)
{
    ScriptBindingFrame frame(state, 4);
    if (SequenceManager* m = Manager())
        Sequence_SetFade(m, frame.Real(0), frame.Real(1), frame.Real(2), frame.Real(3));
    return frame.ReturnNone();
}

int SetFadeAuthLast(lua_State* state)
{
    ScriptBindingFrame frame(state, 0);
    if (SequenceManager* m = Manager())
        Sequence_SetFadeAuthLast(m);
    return frame.ReturnNone();
}

int SetNowLoading(lua_State* state)
{
    ScriptBindingFrame frame(state, 2);
    std::int32_t mode = frame.Int(0);
    if (frame.Present(0, kScriptValueBoolean))
        mode = frame.Flag(0) ? 1 : 0;
    if (SequenceManager* m = Manager())
        Sequence_SetNowLoading(m, mode, frame.Real(1));
    return frame.ReturnNone();
}

int SequenceChunkClear(lua_State* state)
{
    ScriptBindingFrame frame(state, 0);
    if (SequenceManager* m = Manager())
        Sequence_SequenceChunkClear(m);
    return frame.ReturnNone();
}

int SequenceChunkAdd(lua_State* state)
{
    ScriptBindingFrame frame(state, 3);
    if (SequenceManager* m = Manager())
        Sequence_SequenceChunkAdd(m, frame.Text(0, ""), frame.Text(1), frame.Text(2));
    return frame.ReturnNone();
}

int ActionChunkClear(lua_State* state)
{
    ScriptBindingFrame frame(state, 0);
    if (SequenceManager* m = Manager())
        Sequence_ActionChunkClear(m);
    return frame.ReturnNone();
}

int ActionChunkAdd(lua_State* state)
{
    ScriptBindingFrame frame(state, 2);
    if (SequenceManager* m = Manager())
        Sequence_ActionChunkAdd(m, frame.Text(0), frame.Text(1));
    return frame.ReturnNone();
}

int IsActionChunkReady(lua_State* state)
{
    ScriptBindingFrame frame(state, 0);
    SequenceManager* m = Manager();
    return frame.ReturnBool(m != nullptr && Sequence_ActionChunksReady(m));
}

int DaoChunkClear(lua_State* state)
{
    ScriptBindingFrame frame(state, 0);
    if (SequenceManager* m = Manager())
        Sequence_DaoChunkClear(m);
    return frame.ReturnNone();
}

int DaoChunkAdd(lua_State* state)
{
    ScriptBindingFrame frame(state, 2);
    if (SequenceManager* m = Manager())
        Sequence_DaoChunkAdd(m, frame.Text(0), frame.Text(1));
    return frame.ReturnNone();
}

int IsDaoChunkReady(lua_State* state)
{
    ScriptBindingFrame frame(state, 1);
    SequenceManager* m = Manager();
    if (m == nullptr)
        return frame.ReturnBool(false);
    if (frame.Present(0, kScriptValueString))
        return frame.ReturnBool(Sequence_ChunkReady(m, frame.Text(0)));
    if (frame.Kind(0) == kScriptValueNil)
        return frame.ReturnBool(Sequence_DaoChunksReady(m));
    return frame.ReturnBool(false);
}

int StartPointClear(lua_State* state)
{
    ScriptBindingFrame frame(state, 0);
    if (SequenceManager* m = Manager())
        Sequence_StartPointClear(m);
    return frame.ReturnNone();
}

int StartPointAdd(lua_State* state)
{
    ScriptBindingFrame frame(state, 16);
    std::uint16_t members[6];
    std::uint16_t reserves[5];
    ReadIds(frame, 5, 6, members);
    ReadIds(frame, 11, 5, reserves);
    SequenceManager* m = Manager();
    if (m != nullptr && frame.Text(1) != nullptr)
        Sequence_StartPointAdd(m, frame.Text(0, ""), frame.Text(1), members, reserves, frame.Int(4),
                               frame.Flag(2) ? 1 : 0, frame.Flag(3) ? 1 : 0);
    return frame.ReturnNone();
}

int SubStartPointAdd(lua_State* state)
{
    ScriptBindingFrame frame(state, 15);
    std::uint16_t members[6];
    std::uint16_t reserves[5];
    ReadIds(frame, 4, 6, members);
    ReadIds(frame, 10, 5, reserves);
    if (SequenceManager* m = Manager())
        Sequence_SubStartPointAdd(m, frame.Text(0), frame.Text(1, ""), frame.Int(3), members, reserves,
                                  FlagIdOf(frame, 2));
    return frame.ReturnNone();
}

int SetSequence(lua_State* state)
{
    ScriptBindingFrame frame(state, 2);
    if (SequenceManager* m = Manager())
        Sequence_RequestFlow(m, frame.Text(1, ""), frame.Int(0));
    return frame.ReturnNone();
}

int SetSeqMacroName(lua_State* state)
{
    ScriptBindingFrame frame(state, 1);
    if (SequenceManager* m = Manager(); m != nullptr && frame.Text(0) != nullptr)
        Sequence_SetMacroName(m, frame.Text(0));
    return frame.ReturnNone();
}

int DeleteMacroName(lua_State* state)
{
    ScriptBindingFrame frame(state, 1);
    if (SequenceManager* m = Manager())
        Sequence_DeleteMacroName(m, frame.Text(0));
    return frame.ReturnNone();
}

int LoadAuth(lua_State* state)
{
    ScriptBindingFrame frame(state, 3);
    if (SequenceManager* m = Manager())
        Sequence_LoadAuth(m, frame.Text(0), FlagIdOf(frame, 1), FlagIdOf(frame, 2));
    return frame.ReturnNone();
}

int UnloadAuth(lua_State* state)
{
    ScriptBindingFrame frame(state, 1);
    if (SequenceManager* m = Manager())
        Sequence_UnloadAuth(m, frame.Text(0));
    return frame.ReturnNone();
}

int StartAuth(lua_State* state)
{
    ScriptBindingFrame frame(state, 1);
    if (SequenceManager* m = Manager())
        Sequence_StartAuth(m, frame.Text(0));
    return frame.ReturnNone();
}

int ReadyStartAuth(lua_State* state)
{
    ScriptBindingFrame frame(state, 2);
    if (SequenceManager* m = Manager())
        Sequence_ReadyStartAuth(m, frame.Text(0), frame.Int(1));
    return frame.ReturnNone();
}

template <std::int32_t Request>
int AuthRequest(lua_State* state)
{
    ScriptBindingFrame frame(state, 1);
    if (SequenceManager* m = Manager())
        Sequence_AuthRequest(m, frame.Text(0), Request);
    return frame.ReturnNone();
}

template <std::int32_t (*Query)(SequenceManager*, const char*), bool kNoManager>
int AuthQuery(lua_State* state)
{
    ScriptBindingFrame frame(state, 1);
    SequenceManager* m = Manager();
    return frame.ReturnBool(m != nullptr ? Query(m, frame.Text(0)) != 0 : kNoManager);
}

int IsAuthCutScene(lua_State* state)
{
    ScriptBindingFrame frame(state, 1);
    SequenceManager* m = Manager();
    return frame.ReturnBool(m != nullptr && Sequence_IsAuthCutScene(m, frame.Text(0)));
}

int SetAuthPlayFlag(lua_State* state)
{
    ScriptBindingFrame frame(state, 3);
    if (SequenceManager* m = Manager())
        Sequence_SetAuthPlayFlag(m, frame.Text(0), static_cast<std::uint32_t>(frame.Int(1)), frame.Flag(2));
    return frame.ReturnNone();
}

int SetAuthRobotUID(lua_State* state)
{
    ScriptBindingFrame frame(state, 3);
    if (SequenceManager* m = Manager())
        Sequence_SetAuthRobotUid(m, frame.Text(0), frame.Int(1), static_cast<std::uint32_t>(frame.Int(2)));
    return frame.ReturnNone();
}

int SetAuthPlayMatrix(lua_State* state)
{
    ScriptBindingFrame frame(state, 5);
    if (SequenceManager* m = Manager())
        Sequence_SetAuthPlayMatrix(m, frame.Text(0), frame.Int(1),
                                   Vec4{frame.Real(2), frame.Real(3), frame.Real(4), 0.0f});
    return frame.ReturnNone();
}

int IsSetAuthPlayMatrix(lua_State* state)
{
    ScriptBindingFrame frame(state, 1);
    SequenceManager* m = Manager();
    return frame.ReturnBool(m != nullptr && Sequence_IsSetAuthPlayMatrix(m, frame.Text(0)));
}

int MoviePlay(lua_State* state)
{
    ScriptBindingFrame frame(state, 1);
    SequenceManager* m = Manager();
    if (m != nullptr && frame.Text(0) != nullptr)
    {
        char path[kSequenceNameBytes];
        std::snprintf(path, sizeof path, "movie/%s.sfd", frame.Text(0));
        Sequence_MoviePlay(m, path);
    }
    return frame.ReturnNone();
}

int MovieStop(lua_State* state)
{
    ScriptBindingFrame frame(state, 0);
    if (SequenceManager* m = Manager())
        Sequence_MovieStop(m);
    return frame.ReturnNone();
}

int IsMovieFinish(lua_State* state)
{
    ScriptBindingFrame frame(state, 0);
    SequenceManager* m = Manager();
    return frame.ReturnBool(m == nullptr || Sequence_IsMovieFinish(m));
}

int ScriptMessage(lua_State* state)
{
    ScriptBindingFrame frame(state, 1);
    SequenceManager* m = Manager();
    if (m == nullptr)
        return frame.ReturnNumber(0);
    // Message ids need the string table, which this program does not have yet: an id shows no text.
    const char* text = frame.Present(0, kScriptValueString) ? frame.Text(0) : "";
    return frame.ReturnNumber(Sequence_ShowMessage(m, text, -1, 0xFFFFFFFF, 0.0f, 3.0f));
}

int IsMessageFinish(lua_State* state)
{
    ScriptBindingFrame frame(state, 1);
    SequenceManager* m = Manager();
    const auto number = static_cast<std::uint32_t>(frame.Int(0));
    return frame.ReturnBool(m == nullptr || Sequence_IsMessageDone(m, number));
}

int ShowAssert(lua_State* state)
{
    ScriptBindingFrame frame(state, 1);
    (void)frame.Text(0, "");
    ScriptHost_FlushConsole(ScriptHost_Get());
    return frame.ReturnNone();
}

int LoadingBegin(lua_State* state)
{
    ScriptBindingFrame frame(state, 0);
    GameLoadingBegin(SBLayout_Get());
    return frame.ReturnNone();
}

int IsLoadingEnd(lua_State* state)
{
    ScriptBindingFrame frame(state, 0);
    const SBLayoutManager* layouts = SBLayout_Get();
    return frame.ReturnBool(layouts == nullptr || layouts->loading.active == 0);
}

int DoNothing(lua_State* state)
{
    ScriptBindingFrame frame(state, 0);
    return frame.ReturnNone();
}

constexpr ScriptBindingEntry kEntries[] = {
    {"System", "ShowAssert", &ShowAssert},
    {"Sequence", "LoadChunk", &LoadChunk},
    {"Sequence", "SetForceLoadMode", &SetForceLoadMode},
    {"Sequence", "SetFade", &SetFade},
    {"Sequence", "SetFadeAuthLast", &SetFadeAuthLast},
    {"Sequence", "SetNowLoading", &SetNowLoading},
    {"Sequence", "SequenceChunkClear", &SequenceChunkClear},
    {"Sequence", "SequenceChunkAdd", &SequenceChunkAdd},
    {"Sequence", "ActionChunkClear", &ActionChunkClear},
    {"Sequence", "ActionChunkAdd", &ActionChunkAdd},
    {"Sequence", "IsActionChunkReady", &IsActionChunkReady},
    {"Sequence", "DaoChunkClear", &DaoChunkClear},
    {"Sequence", "DaoChunkAdd", &DaoChunkAdd},
    {"Sequence", "IsDaoChunkReady", &IsDaoChunkReady},
    {"Sequence", "StartPointClear", &StartPointClear},
    {"Sequence", "StartPointAdd", &StartPointAdd},
    {"Sequence", "SubStartPointAdd", &SubStartPointAdd},
    {"Sequence", "SetSequence", &SetSequence},
    {"Sequence", "SetSeqMacroName", &SetSeqMacroName},
    {"Sequence", "DeleteMacroName", &DeleteMacroName},
    {"Sequence", "LoadAuth", &LoadAuth},
    {"Sequence", "UnloadAuth", &UnloadAuth},
    {"Sequence", "StartAuth", &StartAuth},
    {"Sequence", "ReadyStartAuth", &ReadyStartAuth},
    {"Sequence", "SkipAuth", &AuthRequest<1>},
    {"Sequence", "RestartAuth", &AuthRequest<2>},
    {"Sequence", "EndAuth", &AuthRequest<3>},
    {"Sequence", "IsReadyStartAuth", &AuthQuery<&Sequence_IsReadyStartAuth, false>},
    {"Sequence", "IsAuthReady", &AuthQuery<&Sequence_IsAuthReady, false>},
    {"Sequence", "IsAuthFinished", &AuthQuery<&Sequence_IsAuthFinished, true>},
    {"Sequence", "IsAuthReleased", &AuthQuery<&Sequence_IsAuthReleased, true>},
    {"Sequence", "IsAuthCutScene", &IsAuthCutScene},
    {"Sequence", "PreReadyStartAuth", &IsAuthCutScene},
    {"Sequence", "SetAuthPlayFlag", &SetAuthPlayFlag},
    {"Sequence", "SetAuthRobotUID", &SetAuthRobotUID},
    {"Sequence", "SetAuthPlayMatrix", &SetAuthPlayMatrix},
    {"Sequence", "IsSetAuthPlayMatrix", &IsSetAuthPlayMatrix},
    {"Sequence", "MoviePlay", &MoviePlay},
    {"Sequence", "GameLoadingBegin", &LoadingBegin},
    {"Sequence", "IsGameLoadingEnd", &IsLoadingEnd},
    {"Sequence", "MovieStop", &MovieStop},
    {"Sequence", "IsMovieFinish", &IsMovieFinish},
    {"Script", "Message", &ScriptMessage},
    {"Script", "IsMessageFinish", &IsMessageFinish},
    {"NetGame", "SetupNetPlayers", &DoNothing},
    {"NetGame", "CleanupNetPlayers", &DoNothing},
    {"NetGame", "StartGame", &DoNothing},
};

} // namespace sequence_bindings_cpp

extern const ScriptBindingList kSequenceBindingList;
const ScriptBindingList kSequenceBindingList = {
    sequence_bindings_cpp::kEntries,
    static_cast<int>(sizeof sequence_bindings_cpp::kEntries / sizeof sequence_bindings_cpp::kEntries[0])};
