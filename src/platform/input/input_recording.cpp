#include "platform/input/input_recording.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

float SaneAxis(float v)
{
    return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
}

} // namespace

InputRecording& InputRecording_Get()
{
    static InputRecording recording{};
    return recording;
}

void InputRecording_Clear()
{
    InputRecording& r = InputRecording_Get();
    r.start = r.write = r.count = r.position = 0;
}

void InputRecording_Append(const InputRecordFrame& frame)
{
    InputRecording& r = InputRecording_Get();
    if (r.count == kInputRecordingMaxFrames)
    {
        r.start = (r.start + 1) % kInputRecordingSlots;
        --r.count;
    }
    r.frames[r.write] = frame;
    r.write = (r.write + 1) % kInputRecordingSlots;
    ++r.count;
}

const InputRecordFrame* InputRecording_Frame(std::int32_t index)
{
    InputRecording& r = InputRecording_Get();
    if (index < 0 || index >= r.count)
        return nullptr;
    return &r.frames[(r.start + index) % kInputRecordingSlots];
}

std::int32_t InputRecording_Load(const void* bytes, std::uint32_t byteCount)
{
    InputRecording_Clear();
    if (bytes == nullptr)
        return 0;
    const auto* p = static_cast<const unsigned char*>(bytes);
    std::uint32_t frames = byteCount / sizeof(InputRecordFrame);
    // Only the last 9000 frames can stay; the earlier ones would be dropped as they were appended.
    std::uint32_t first = frames > kInputRecordingMaxFrames ? frames - kInputRecordingMaxFrames : 0;
    for (std::uint32_t i = first; i < frames; ++i)
    {
        InputRecordFrame frame;
        std::memcpy(&frame, p + static_cast<std::size_t>(i) * sizeof frame, sizeof frame);
        frame.leftX = SaneAxis(frame.leftX);
        frame.leftY = SaneAxis(frame.leftY);
        frame.rightX = SaneAxis(frame.rightX);
        frame.rightY = SaneAxis(frame.rightY);
        InputRecording_Append(frame);
    }
    return InputRecording_Get().count;
}
