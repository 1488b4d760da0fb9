#include "ui/objects/sb_obj.h"

#include "core/diagnostics.h"

#include <cmath>
#include <initializer_list>

namespace sb_obj_cpp
{

float PatternLength(const LayoutInstance* instance, std::uint32_t position)
{
    if (instance->element == nullptr)
        return 0.0f;
    if (position >= kSurbMaxPatterns)
        position = instance->patternIndex;
    return position < kSurbMaxPatterns ? static_cast<float>(instance->element->patternLengths[position]) : 0.0f;
}

// The three tests of a pattern that counts as ended: the instance loops its tracks, the first track
// of the root node loops in the current pattern, or the pattern reached its end.
bool Ended(const LayoutInstance* instance)
{
    if ((instance->flags & (LayoutInstanceFlag_LoopTracks | LayoutInstanceFlag_AtEnd)) != 0)
        return true;
    const SurbNode* root = instance->element != nullptr ? instance->element->root.Get() : nullptr;
    return root != nullptr && instance->patternIndex < instance->element->patternCount &&
           (SurbNode_TrackSet(root, instance->patternIndex)[0].flags & kSurbTrackLoops) != 0;
}

SBLayoutManager* Manager()
{
    return SBLayout_Get();
}

} // namespace sb_obj_cpp

void LayoutInstance_StartFadeIn(LayoutInstance* instance)
{
    if ((instance->flags & (LayoutInstanceFlag_FadeOut | LayoutInstanceFlag_Blink)) != 0)
        instance->flags &= static_cast<std::uint16_t>(~(LayoutInstanceFlag_FadeOut | LayoutInstanceFlag_Blink));
    else if ((instance->flags & LayoutInstanceFlag_FadeIn) == 0)
        instance->alpha = 0.0f;
    instance->flags |= LayoutInstanceFlag_FadeIn;
}

void LayoutInstance_StartFadeOut(LayoutInstance* instance)
{
    if ((instance->flags & (LayoutInstanceFlag_FadeIn | LayoutInstanceFlag_Blink)) != 0)
        instance->flags &= static_cast<std::uint16_t>(~(LayoutInstanceFlag_FadeIn | LayoutInstanceFlag_Blink));
    else if ((instance->flags & LayoutInstanceFlag_FadeOut) == 0)
        instance->alpha = 1.0f;
    instance->flags &= static_cast<std::uint16_t>(~LayoutInstanceFlag_NextQueued);
    instance->flags |= LayoutInstanceFlag_FadeOut;
}

std::int32_t LayoutInstance_CurrentPatternId(const LayoutInstance* instance)
{
    if (instance == nullptr || instance->element == nullptr)
        return -1;
    return ModelPattern_IdAt(instance->patternIndex, instance->element);
}

void LayoutInstance_SetScale(LayoutInstance* instance, float sx, float sy)
{
    constexpr float kTiny = 1.1920929e-7f;
    sx = std::fabs(sx) < kTiny ? 0.0001f : sx;
    sy = std::fabs(sy) < kTiny ? 0.0001f : sy;
    for (float* axis : {instance->base.axisX, instance->base.axisY})
    {
        const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1]);
        if (length > kTiny)
        {
            axis[0] /= length;
            axis[1] /= length;
        }
    }
    for (int i = 0; i < 2; ++i)
    {
        instance->base.axisX[i] *= sx;
        instance->base.axisY[i] *= sy;
    }
}

SBObj::~SBObj()
{
    if (owner != nullptr && instance != nullptr)
        owner->DetachChild(instance);
    if (instance != nullptr)
        LayoutInstance_Destroy(instance);
    instance = nullptr;
}

bool SBObj::Usable()
{
    if (instance != nullptr)
        return true;
    if (!missingReported_)
        Diag_Print("SBObj: an object without a layout instance is operated; every operation is ignored\n");
    missingReported_ = true;
    return false;
}

LayoutInstance* SBObj::GetInstance()
{
    return instance;
}

HRESULT SBObj::PlayPattern(std::int32_t id, std::uint32_t flags)
{
    return Usable() ? ModelPattern_Select(instance, id, flags) : E_FAIL;
}

void SBObj::QueuePattern(std::int32_t id, std::uint32_t flags)
{
    if (Usable())
        ModelPattern_QueueNext(instance, id, flags);
}

void SBObj::PlayPatternReverse(std::int32_t id, std::uint32_t flags)
{
    if (!Usable())
        return;
    const bool ended = sb_obj_cpp::Ended(instance);
    ModelPattern_Select(instance, id, flags);
    instance->speed = (flags & PatternFlag_KeepSpeed) != 0 ? -instance->speed : -1.0f;
    const bool keep = (flags & PatternFlag_KeepTime) != 0 && !ended && (flags & PatternFlag_Paused) == 0;
    if (!keep)
        instance->frameTime = sb_obj_cpp::PatternLength(instance, instance->patternIndex);
}

void SBObj::SwitchPatternMirrored(std::uint32_t to, std::uint32_t from)
{
    if (!Usable())
        return;
    const float lengthTo = sb_obj_cpp::PatternLength(instance, to);
    const float lengthFrom = sb_obj_cpp::PatternLength(instance, from);
    const float remaining = lengthFrom - instance->frameTime;
    float time = 0.0f;
    if (from == instance->patternIndex && IsPatternEnded() == 0 && remaining >= 0.0f && lengthFrom > 0.0f)
        time = remaining / lengthFrom * lengthTo;
    PlayPattern(static_cast<std::int32_t>(to), PatternFlag_ByIndex);
    SetTime(time);
}

void SBObj::PlayPatternContinue(std::int32_t id)
{
    if (!Usable())
        return;
    const std::int32_t current = LayoutInstance_CurrentPatternId(instance);
    if (current != id || IsPatternEnded() != 0)
        SetTime(0.0f);
    PlayPattern(id, PatternFlag_KeepTime);
}

void SBObj::PlayPatternReverseContinue(std::int32_t id)
{
    if (!Usable())
        return;
    const std::int32_t current = LayoutInstance_CurrentPatternId(instance);
    const bool keep = current == id && IsPatternEnded() == 0;
    PlayPatternReverse(id, keep ? PatternFlag_KeepTime : PatternFlag_None);
}

void SBObj::FadeIn()
{
    if (Usable())
        LayoutInstance_StartFadeIn(instance);
}

void SBObj::FadeOut()
{
    if (Usable())
        LayoutInstance_StartFadeOut(instance);
}

void SBObj::CancelFadeOut()
{
    if (!Usable())
        return;
    instance->flags &= static_cast<std::uint16_t>(~LayoutInstanceFlag_FadeOut);
    LayoutInstance_SetAlpha(instance, 1.0f);
}

void SBObj::StartBlink()
{
    if (Usable())
        instance->flags |= LayoutInstanceFlag_Blink;
}

void SBObj::StopBlink()
{
    if (!Usable())
        return;
    instance->flags &= static_cast<std::uint16_t>(~LayoutInstanceFlag_Blink);
    LayoutInstance_SetAlpha(instance, 1.0f);
}

void SBObj::PauseAndHide()
{
    Pause();
    Hide();
}

void SBObj::ResumeAndShow()
{
    Resume();
    Show();
}

void SBObj::Hide()
{
    if (Usable())
        instance->stateBits |= LayoutInstanceState_Hidden;
}

void SBObj::HideNode(std::uint32_t node)
{
    if (Usable() && LayoutInstance_FindNode(instance, node) != nullptr)
        LayoutInstance_SetNodeHidden(instance, node, true);
}

void SBObj::Show()
{
    if (Usable())
        instance->stateBits &= static_cast<std::uint16_t>(~LayoutInstanceState_Hidden);
}

void SBObj::ShowNode(std::uint32_t node)
{
    if (Usable() && LayoutInstance_FindNode(instance, node) != nullptr)
        LayoutInstance_SetNodeHidden(instance, node, false);
}

std::int32_t SBObj::IsHidden()
{
    // Without an instance nothing is shown.
    return Usable() ? (instance->stateBits & LayoutInstanceState_Hidden) : LayoutInstanceState_Hidden;
}

std::int32_t SBObj::IsPatternEnded()
{
    // Without an instance nothing plays, so nothing waits on it.
    return !Usable() || sb_obj_cpp::Ended(instance) ? 1 : 0;
}

std::int32_t SBObj::IsNotFadingOut()
{
    return !Usable() || (instance->flags & LayoutInstanceFlag_FadeOut) == 0 ? 1 : 0;
}

void SBObj::Pause()
{
    if (Usable())
        instance->flags |= LayoutInstanceFlag_Paused;
}

void SBObj::Resume()
{
    if (Usable())
        instance->flags &= static_cast<std::uint16_t>(~LayoutInstanceFlag_Paused);
}

void SBObj::Rewind()
{
    if (!Usable())
        return;
    instance->frameTime = instance->speed >= 0.0f ? 0.0f : sb_obj_cpp::PatternLength(instance, instance->patternIndex);
    instance->flags &= static_cast<std::uint16_t>(~LayoutInstanceFlag_Paused);
}

void SBObj::SetTime(float frame)
{
    if (Usable())
        instance->frameTime = frame;
}

const SurbNode* SBObj::SetNodeTime(std::uint32_t node, float frame)
{
    if (!Usable())
        return nullptr;
    const float length = sb_obj_cpp::PatternLength(instance, instance->patternIndex);
    return LayoutInstance_SetNodeTime(instance, node, frame < length ? frame : length);
}

void SBObj::SetPosition(const float position[4])
{
    if (!Usable())
        return;
    instance->base.origin[0] = position[0];
    instance->base.origin[1] = position[1];
}

void SBObj::SetScale(float sx, float sy)
{
    if (Usable())
        LayoutInstance_SetScale(instance, sx, sy);
}

const SurbNode* SBObj::AttachChild(LayoutInstance* child, std::uint32_t node, bool copyState, bool copyColor)
{
    return Usable() ? LayoutInstance_AttachObject(instance, node, child, copyState, copyColor) : nullptr;
}

void SBObj::DetachChild(LayoutInstance* child)
{
    if (Usable())
        LayoutInstance_DetachObject(instance, child);
}

std::int32_t SBObj::SetNodeText(std::uint32_t node, const char* text)
{
    return Usable() ? LayoutInstance_SetNodeText(instance, sb_obj_cpp::Manager(), node, text) : -1;
}

std::int32_t SBObj::SetNodeWideText(std::uint32_t node, const char16_t* text)
{
    return Usable() ? LayoutInstance_SetNodeWideText(instance, sb_obj_cpp::Manager(), node, text) : -1;
}

void SBObj::ClearNodeText(std::int32_t index)
{
    if (Usable())
        LayoutInstance_ClearNodeText(index, instance, sb_obj_cpp::Manager());
}

void SBObj::SetDrawPriority(std::int32_t priority)
{
    if (Usable())
        instance->priority = priority;
}

std::int32_t SBObj::IsUnpaused()
{
    if (!Usable())
        return 1;
    const SBLayoutManager* manager = sb_obj_cpp::Manager();
    return manager == nullptr || manager->uiPaused == 0 || (instance->groupBits & 1) != 0 ? 1 : 0;
}

void SBObj::CancelFadeIn()
{
    if (!Usable())
        return;
    instance->flags &= static_cast<std::uint16_t>(~LayoutInstanceFlag_FadeIn);
    LayoutInstance_SetAlpha(instance, 1.0f);
}

void SBObj::SkipToEnd()
{
    if (Usable())
        SetTime(instance->speed >= 0.0f ? sb_obj_cpp::PatternLength(instance, instance->patternIndex) : 0.0f);
}

void SBObj::SetPositionXYZ(float x, float y, float z)
{
    const float position[4] = {x, y, z, 1.0f};
    SetPosition(position);
}

void SBObj::SetGroupBit(std::uint16_t bit, bool on)
{
    if (!Usable())
        return;
    instance->groupBits = on ? static_cast<std::uint16_t>(instance->groupBits | bit)
                             : static_cast<std::uint16_t>(instance->groupBits & ~bit);
}

void SBObj::SetPauseExempt(bool on)
{
    SetGroupBit(1, on);
}

void SBObj::SetGroupExempt1(bool on)
{
    SetGroupBit(2, on);
}

void SBObj::SetGroupExempt2(bool on)
{
    SetGroupBit(4, on);
}

void SBObj::SetGroupExempt3(bool on)
{
    SetGroupBit(8, on);
}

void SBObj::SetGroupExempt4(bool on)
{
    SetGroupBit(16, on);
}

SBObj* SBObj_Destroy(SBObj* object, std::uint32_t flags)
{
    if (object == nullptr)
        return nullptr;
    if ((flags & 1) != 0)
    {
        delete object;
        return nullptr;
    }
    object->~SBObj();
    return object;
}

HRESULT SBObj_PlayPattern(SBObj* object, std::int32_t id, std::uint32_t flags)
{
    return object->PlayPattern(id, flags);
}

void SBObj_PlayPatternReverse(SBObj* object, std::int32_t id, std::uint32_t flags)
{
    object->PlayPatternReverse(id, flags);
}

void SBObj_SwitchPatternMirrored(SBObj* object, std::uint32_t to, std::uint32_t from)
{
    object->SwitchPatternMirrored(to, from);
}

void SBObj_Rewind(SBObj* object)
{
    object->Rewind();
}

std::int32_t SBObj_IsPatternEnded(SBObj* object)
{
    return object->IsPatternEnded();
}
