// Game-flow steps: the step object that the sequence system makes for each new request code from
// the mode command text. This program's steps carry out the "-seq_start" option of a command; the
// other options of the game flow (menus, network modes, restarts) are not part of it yet, and a step
// without "-seq_start" only waits.
//
//   FlowStep* step = FlowStep_Create(manager, 1, "-seq_start \"act01\" 3 extra");
//   FlowStep_Update(step);     // every frame: act load, wait for the action chunks, start
//   FlowStep_State(step);      // 0 loading the act, 1 waiting, 2 running (or nothing to start)
//   FlowStep_Delete(step);
//
// Thread contract: main thread (the sequence system's update).
#pragma once

#include <cstdint>

class SequenceManager;
class FlowStep;

inline constexpr int kFlowStepMaxWords = 18;

// What "-seq_start" asked for: the name, the number (1 when absent) and the further words.
struct FlowSeqStart
{
    bool present = false;
    char name[64] = {};
    std::int32_t number = 1;
    std::int32_t wordCount = 0;
    char words[kFlowStepMaxWords][64] = {};
};
// Reads the "-seq_start" option of a command text ("-seq_start \"act02\" 13 a b | -render_skip").
FlowSeqStart FlowCommand_ParseSeqStart(const char* command);

FlowStep* FlowStep_Create(SequenceManager* manager, std::int32_t code, const char* command);
void FlowStep_Update(FlowStep* step);
std::int32_t FlowStep_State(const FlowStep* step);
void FlowStep_Delete(FlowStep* step);
