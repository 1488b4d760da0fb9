// The game functions of checkpoints, lifetime records and achievements: Sequence.BackupGameInfo,
// Sequence.SectionEnd, System.UnlockTrophy, System.UnlockTrophyAllMember, System.GetDifficulty and
// Script.SetValidNameWord.
#include "app/game_difficulty.h"
#include "game/game_state.h"
#include "game/play_records_service.h"
#include "game/play_save_block.h"
#include "game/system_save_block.h"
#include "script/script_bindings.h"

namespace save_bindings_cpp
{

// (name = "", act = 1, saveMode = 0): a missing, non-number or zero act is act 1.
int BackupGameInfo(lua_State* state)
{
    ScriptBindingFrame frame(state, 3);
    std::int32_t act = frame.Int(1);
    if (act == 0)
        act = 1;
    if (GameState* game = GameState_Get(); game != nullptr)
        GameState_BackupGameInfo(game, frame.Text(0, ""), act, frame.Int(2));
    return frame.ReturnNone();
}

int SectionEnd(lua_State* state)
{
    ScriptBindingFrame frame(state, 0);
    if (PlayRecords* record = PlayRecord_Get(); record != nullptr)
        PlayRecord_EndSection(record, GameDifficulty_Get());
    return frame.ReturnNone();
}

int UnlockTrophy(lua_State* state)
{
    ScriptBindingFrame frame(state, 1);
    Achievement_Unlock(frame.Int(0));
    return frame.ReturnNone();
}

int UnlockTrophyAllMember(lua_State* state)
{
    ScriptBindingFrame frame(state, 1);
    if (PlayRecords* record = PlayRecord_Get(); record != nullptr)
        PlayRecord_MarkMember(record, static_cast<std::uint32_t>(frame.Int(0)));
    return frame.ReturnNone();
}

int GetDifficulty(lua_State* state)
{
    ScriptBindingFrame frame(state, 0);
    return frame.ReturnNumber(GameDifficulty_Get());
}

// Without an argument, person 0.
int SetValidNameWord(lua_State* state)
{
    ScriptBindingFrame frame(state, 1);
    NameWords_SetValid(frame.Int(0));
    return frame.ReturnNone();
}

constexpr ScriptBindingEntry kEntries[] = {
    {"Sequence", "BackupGameInfo", &BackupGameInfo}, {"Sequence", "SectionEnd", &SectionEnd},
    {"System", "UnlockTrophy", &UnlockTrophy},       {"System", "UnlockTrophyAllMember", &UnlockTrophyAllMember},
    {"System", "GetDifficulty", &GetDifficulty},     {"Script", "SetValidNameWord", &SetValidNameWord},
};

} // namespace save_bindings_cpp

extern const ScriptBindingList kSaveBindingList;
const ScriptBindingList kSaveBindingList = {
    save_bindings_cpp::kEntries,
    static_cast<int>(sizeof save_bindings_cpp::kEntries / sizeof save_bindings_cpp::kEntries[0])};
