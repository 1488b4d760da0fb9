#include "game/score_board.h"

#include "core/service_table.h"
#include "core/task_registry.h"
#include "game/game_links.h"
#include "game/play_records_service.h"
#include "platform/frame/frame_time.h"
#include "stage/save_stream.h"

#include <climits>
#include <cstring>

namespace score_board_cpp
{

constexpr int kUpdatePhase = 1;
constexpr float kPopupSeconds = 2.0f;
constexpr std::int32_t kHudScoreOpcode = 11;

class BoardLock
{
public:
    explicit BoardLock(ScoreBoard* board) : lock_(&board->lock) { RecursiveLock_Acquire(lock_); }
    ~BoardLock() { RecursiveLock_Release(lock_); }
    BoardLock(const BoardLock&) = delete;
    BoardLock& operator=(const BoardLock&) = delete;

private:
    RecursiveLock* lock_;
};

void RemovePopup(ScoreBoard* board, std::int32_t index)
{
    std::memmove(&board->popups[index], &board->popups[index + 1],
                 static_cast<std::size_t>(board->popupCount - index - 1) * sizeof(ScorePopup));
    --board->popupCount;
}

void UpdateTask(void* data, std::uint32_t, std::uint64_t)
{
    ScoreBoard_Update(static_cast<ScoreBoard*>(data), FrameTime_Get().dt);
}

ServiceBase* CreateScoreBoard()
{
    return new ScoreBoard;
}

HRESULT FinishScoreBoard(ServiceBase* service)
{
    auto* board = static_cast<ScoreBoard*>(service);
    board->updateTask = TaskRegistry_Add(kUpdatePhase, &UpdateTask, board, 0);
    TaskNode_PushFront(&board->tasks, board->updateTask);
    return S_OK;
}

} // namespace score_board_cpp

ScoreBoard::~ScoreBoard() = default; // the base frees the update task

void ScoreBoard::SaveState(void* stream, std::int32_t)
{
    SaveStream_WriteWord(static_cast<SaveStream*>(stream), static_cast<std::uint32_t>(credits));
}

void ScoreBoard::LoadState(void* stream, std::int32_t)
{
    credits = static_cast<std::int32_t>(SaveStream_ReadWord(static_cast<SaveStream*>(stream)));
}

std::int32_t GameStartStep_ScoreBoard()
{
    return Services_RunBootStep(kServiceSlotScoreBoard, &score_board_cpp::CreateScoreBoard,
                                &score_board_cpp::FinishScoreBoard);
}

ScoreBoard* ScoreBoard_Get()
{
    return static_cast<ScoreBoard*>(ServiceSlots_Get(kServiceSlotScoreBoard));
}

void ScoreBoard_Add(ScoreBoard* board, const Vec4& position, std::int32_t amount, std::uint16_t flags,
                    std::uint32_t target)
{
    score_board_cpp::BoardLock guard(board);
    const std::int64_t credits = std::int64_t{board->credits} + amount;
    board->credits =
        credits > kCreditsMax ? kCreditsMax : static_cast<std::int32_t>(credits < INT32_MIN ? INT32_MIN : credits);
    const std::int64_t score = std::int64_t{board->score} + amount;
    board->score = score < 0 ? 0 : (score > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(score));
    if (board->popupCount == kScorePopupCapacity)
    {
        std::int32_t least = 0;
        for (std::int32_t i = 1; i < board->popupCount; ++i)
        {
            if (board->popups[i].timeLeft < board->popups[least].timeLeft)
                least = i;
        }
        score_board_cpp::RemovePopup(board, least);
    }
    board->popups[board->popupCount++] = {position, flags, static_cast<std::uint16_t>(amount), target,
                                          score_board_cpp::kPopupSeconds};
}

std::int32_t ScoreBoard_Spend(ScoreBoard* board, std::int32_t amount)
{
    score_board_cpp::BoardLock guard(board);
    if (static_cast<std::uint32_t>(amount) > static_cast<std::uint32_t>(board->credits))
        return 0;
    board->credits -= amount;
    return 1;
}

void ScoreBoard_AddKills(ScoreBoard* board, std::uint32_t n)
{
    score_board_cpp::BoardLock guard(board);
    board->killsThisFrame += n;
}

void ScoreBoard_Update(ScoreBoard* board, float dt)
{
    score_board_cpp::BoardLock guard(board);
    PlayRecords* record = PlayRecord_Get();
    for (std::int32_t i = board->popupCount - 1; i >= 0; --i)
    {
        ScorePopup& popup = board->popups[i];
        popup.timeLeft -= dt;
        if (popup.timeLeft <= 0.0f)
        {
            score_board_cpp::RemovePopup(board, i);
            break;
        }
        if ((popup.flags & 0x8000) != 0)
            continue;
        popup.flags = static_cast<std::uint16_t>(popup.flags | 0x8000);
        if ((popup.flags & 0x3) != 0)
        {
            const std::int32_t amount = popup.amount;
            GameLinks_HudPost(score_board_cpp::kHudScoreOpcode, 0, &amount, sizeof amount);
        }
        else
        {
            const std::uint32_t flags = popup.flags;
            GameLinks_HudPost(score_board_cpp::kHudScoreOpcode, 2, &flags, sizeof flags);
        }
        if (record != nullptr)
        {
            if ((popup.flags & 0x80) != 0)
                PlayRecord_AddSmash(record);
            if ((popup.flags & 0x10) != 0)
                PlayRecord_AddMultiKill(record);
            if ((popup.flags & 0x40) != 0)
                PlayRecord_AddHeadshot(record);
            if ((popup.flags & 0x20) != 0)
                PlayRecord_AddOneShot(record);
        }
    }
    const std::uint32_t kills = board->killsThisFrame;
    if (kills >= 2)
    {
        const std::int32_t bonus = kills == 2 ? 200 : (kills == 3 ? 400 : 600);
        const std::uint16_t flags = kills == 2 ? 0x04 : (kills == 3 ? 0x08 : 0x10);
        ScoreBoard_Add(board, Vec4{}, bonus, flags, 0xFFFFFFFFu);
    }
    board->killsThisFrame = 0;
}
