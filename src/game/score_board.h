// The score board: the player's spendable credits and lifetime score, every gain shown as a short
// popup on the HUD, and several kills in one frame turned into a kill bonus. One instance per stage,
// made by the game-start steps into service slot 46 and released when the stage ends.
//
//   GameStartStep_ScoreBoard();                        // 0 made, 1 present, < 0 failed
//   ScoreBoard* board = ScoreBoard_Get();              // null outside a stage
//   ScoreBoard_Add(board, position, 500, 1, robotId);
//   if (ScoreBoard_Spend(board, price)) ...
//
// Thread contract: every operation takes the board's lock, so robot cores on worker threads may add
// while the update job runs.
#pragma once

#include "core/lock.h"
#include "core/service_base.h"
#include "core/vec4.h"

#include <cstdint>

inline constexpr int kServiceSlotScoreBoard = 46;
inline constexpr int kScorePopupCapacity = 16;
inline constexpr std::int32_t kCreditsMax = 99999999;

struct ScorePopup
{
    Vec4 position;
    std::uint16_t flags; // 0x3 shows the amount; 0x04/0x08/0x10 kill bonus; 0x8000 handed to the HUD
    std::uint16_t amount;
    std::uint32_t target;
    float timeLeft;
};

class ScoreBoard final : public ServiceBase
{
public:
    ~ScoreBoard() override;
    // The credits travel with a checkpoint (one word); the score and the popups do not.
    void SaveState(void* stream, std::int32_t argument) override;
    void LoadState(void* stream, std::int32_t argument) override;

    RecursiveLock lock;
    std::int32_t credits = 0;
    ScorePopup popups[kScorePopupCapacity] = {}; // oldest first
    std::int32_t popupCount = 0;
    std::uint32_t killsThisFrame = 0;
    std::int32_t score = 0;
    TaskNode* updateTask = nullptr;
};

std::int32_t GameStartStep_ScoreBoard();
ScoreBoard* ScoreBoard_Get();

void ScoreBoard_Add(ScoreBoard* board, const Vec4& position, std::int32_t amount, std::uint16_t flags,
                    std::uint32_t target);
// 1 when the credits covered the amount (compared unsigned) and were reduced.
std::int32_t ScoreBoard_Spend(ScoreBoard* board, std::int32_t amount);
void ScoreBoard_AddKills(ScoreBoard* board, std::uint32_t n);
// Ages the popups (one expired popup leaves per frame), hands new ones to the HUD and counts their
// bonus kinds in the play record, then turns this frame's kills into a kill bonus.
void ScoreBoard_Update(ScoreBoard* board, float dt);
