// The scene "sequence" (scene 5): the scene that runs the story. Its creation runs
// "lua/sys/seq_chunk_list.lua" in the "sequence" context (the script lists the sequence chunks),
// hands its argument to the sequence system as the pending request code (2 when none) with an empty
// command, and puts the two system key handlers into the input manager:
//   F9  handler 1: the scene list ("selector"), except while the current request code is 3 (network);
//   F10 handler 0: "quit".
// Both also ask for a display-only frame (mode-word bit 29). Its update waits until every sequence
// chunk is loaded (a loading frame meanwhile), then runs the sequence system's update every frame.
//
//   SequenceScene_Install();                  // the sequence system's boot step does this
//   App_RequestScene(kSceneSequence, 2);      // the boot scene, when boot is done
//
// Thread contract: main thread.
#pragma once

#include <cstdint>

class Scene;

inline constexpr int kSequenceSceneSelectorKey = 0x43; // DirectInput code of F9
inline constexpr int kSequenceSceneQuitKey = 0x44;     // DirectInput code of F10
inline constexpr std::int32_t kSequenceSceneDefaultCode = 2;

// Makes SequenceScene_Create the create function of scene 5.
void SequenceScene_Install();
Scene* SequenceScene_Create(std::int32_t argument);
// The two system handlers: 0 quit, 1 the scene list.
void SequenceScene_SystemHandler(std::int32_t handler);
