// The program-wide recording of pad frames that input users play back: a ring of 9001 slots that
// holds at most 9000 frames of {buttons, left X, left Y, right X, right Y}.
//
//   InputRecording_Clear();
//   InputRecording_Append(frame);             // the oldest frame is dropped when 9000 are held
//   const InputRecordFrame* f = InputRecording_Frame(i);   // i-th frame from the start, or null
//
// Recordings are 20-byte frames, little-endian, one after the other (InputUser::LoadRecording takes
// them as bytes). Thread contract: main thread (the input manager's update and whoever loads).
#pragma once

#include <cstdint>

struct InputRecordFrame
{
    std::uint32_t buttons;
    float leftX, leftY, rightX, rightY;
};
static_assert(sizeof(InputRecordFrame) == 20, "recordings are stored as 20-byte frames");

inline constexpr std::int32_t kInputRecordingSlots = 9001;
inline constexpr std::int32_t kInputRecordingMaxFrames = 9000;

struct InputRecording
{
    InputRecordFrame frames[kInputRecordingSlots];
    std::int32_t start;    // slot of the first frame
    std::int32_t write;    // slot the next frame goes to
    std::int32_t count;    // 0..9000
    std::int32_t position; // playback position, 0..count
};

InputRecording& InputRecording_Get();
void InputRecording_Clear();
void InputRecording_Append(const InputRecordFrame& frame);
// Frame `index` counted from the start (0..count-1), null outside.
const InputRecordFrame* InputRecording_Frame(std::int32_t index);
// Replaces the recording with the frames in `bytes` (byteCount / 20 of them; a partial trailing frame
// is ignored). Axis values that are not finite read 0 and the others are kept within -1..1.
// Returns the number of frames held afterwards.
std::int32_t InputRecording_Load(const void* bytes, std::uint32_t byteCount);
