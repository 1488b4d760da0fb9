// The sequence system's presentation: message pages, the screen fade with its overlay, the loading
// icon and movies.
#include "core/frame_phase.h"
#include "core/lock.h"
#include "core/task_registry.h"
#include "core/timer.h"
#include "platform/frame/frame_time.h"
#include "platform/frame/mode_word.h"
#include "render/screen_passes.h"
#include "script/sequence_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sequence_presentation_cpp
{

constexpr std::uint32_t kTicksPerFrame30 = 100; // a frame at 30 per second in ticks of 1/3000 s
constexpr std::int32_t kFadeInTicks = 375;
constexpr std::int32_t kFadeOutTicks = 750;
constexpr std::uint32_t kMaxPageTicks = (1u << 20) - 1;

std::uint32_t SecondsToTicks(float seconds)
{
    if (!(seconds > 0.0f))
        return 0;
    const double ticks = static_cast<double>(seconds) * 3000.0;
    return ticks >= kMaxPageTicks ? kMaxPageTicks : static_cast<std::uint32_t>(ticks);
}

// Lays the text out into pages; false when it needs more than 8 pages or 512 bytes (what fits is kept).
void LayOut(SequenceMessage* message, const char* text, std::uint32_t colour, float pageSeconds)
{
    message->pageCount = 0;
    std::int32_t fill = 0;
    std::int32_t start = 0;
    const std::size_t length = std::strlen(text);
    std::size_t i = 0;
    bool truncated = false;
    auto beginPage = [&]() -> SequenceMessagePage*
    {
        if (message->pageCount >= kSequenceMessagePages)
        {
            truncated = true;
            return nullptr;
        }
        SequenceMessagePage* page = &message->pages[message->pageCount++];
        page->textOffset = fill;
        page->colour = colour;
        page->startTicks = start;
        page->durationTicks = 0;
        page->lines = 1;
        return page;
    };
    auto put = [&](char c)
    {
        if (fill < kSequenceMessageTextBytes - 1)
            message->text[fill++] = c;
        else
            truncated = true;
    };
    SequenceMessagePage* page = beginPage();
    while (page != nullptr && i < length)
    {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80 && i + 1 < length)
        {
            // A two-byte character is copied whole, or not at all.
            if (fill < kSequenceMessageTextBytes - 2)
            {
                message->text[fill++] = text[i];
                message->text[fill++] = text[i + 1];
            }
            else
                truncated = true;
            i += 2;
            continue;
        }
        if (c == '\n')
        {
            put('\n');
            if (page->lines < 255)
                page->lines = page->lines + 1;
            ++i;
            continue;
        }
        if (c == '{')
        {
            const char* close = static_cast<const char*>(std::memchr(text + i, '}', length - i));
            if (close == nullptr)
            {
                // An unclosed brace is plain text.
                put('{');
                ++i;
                continue;
            }
            const std::size_t end = static_cast<std::size_t>(close - text);
            bool pageMark = text[i + 1] == 't' && i + 2 < end;
            std::uint32_t frames = 0;
            for (std::size_t k = i + 2; pageMark && k < end; ++k)
            {
                if (text[k] < '0' || text[k] > '9')
                    pageMark = false;
                else
                    frames =
                        std::min<std::uint32_t>(frames * 10 + static_cast<std::uint32_t>(text[k] - '0'), kMaxPageTicks);
            }
            i = end + 1;
            if (!pageMark)
                continue; // other texts in braces are skipped
            if (i < length && text[i] == '\n')
                ++i;
            put('\0');
            page->durationTicks = std::min<std::uint32_t>(frames * kTicksPerFrame30, kMaxPageTicks);
            start += static_cast<std::int32_t>(page->durationTicks);
            if (i >= length)
                return; // the marker ended the text: no empty last page
            page = beginPage();
            continue;
        }
        put(static_cast<char>(c));
        ++i;
    }
    if (page != nullptr)
    {
        put('\0');
        page->durationTicks = SecondsToTicks(pageSeconds);
    }
    message->text[kSequenceMessageTextBytes - 1] = '\0';
    (void)truncated;
}

std::uint32_t TotalTicks(const SequenceMessage& message)
{
    std::uint32_t total = 0;
    for (int i = 0; i < message.pageCount; ++i)
        total += message.pages[i].durationTicks;
    return total;
}

std::uint32_t PackColour(float red, float green, float blue)
{
    auto channel = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return channel(red) | channel(green) << 8 | channel(blue) << 16;
}

Vec4 Unpack(std::uint32_t colour, float alpha)
{
    return Vec4{static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                static_cast<float>((colour >> 16) & 0xFF) / 255.0f, alpha};
}

void MessageJob(void* data, std::uint32_t /*value*/, std::uint64_t /*jobContext*/)
{
    auto* manager = static_cast<SequenceManager*>(data);
    const std::uint32_t elapsed = FrameTime_Get().totalTicks - manager->message.startTick;
    std::int32_t alpha = 0;
    const std::int32_t page = Sequence_MessagePageAt(manager, elapsed, &alpha);
    const SequenceServiceHooks& hooks = SequenceServices_Get();
    if (page < 0)
    {
        if (manager->message.windowShown && hooks.messageWindow != nullptr)
            hooks.messageWindow(2, manager->message.value, 0);
        manager->message.windowShown = false;
        if (elapsed >= TotalTicks(manager->message))
            Sequence_ClearMessage(manager);
        return;
    }
    if (hooks.messageWindow != nullptr)
        hooks.messageWindow(0, manager->message.value, manager->message.pages[page].lines);
    manager->message.windowShown = true;
}

void IconTask(void* data, std::uint32_t /*value*/, std::uint64_t /*jobContext*/)
{
    Sequence_LoadingIconStep(static_cast<SequenceManager*>(data), Timer_Read());
}

} // namespace sequence_presentation_cpp

std::uint32_t Sequence_ShowMessageAt(SequenceManager* manager, const char* text, std::int32_t value,
                                     std::uint32_t colour, float minimumSeconds, float pageSeconds,
                                     std::uint32_t nowTick)
{
    SequenceMessage& message = manager->message;
    SpinLockGuard guard(&message.lock);
    message.number += 1;
    if (message.number == 0)
        message.number = 1;
    if (text == nullptr)
    {
        const SequenceServiceHooks& hooks = SequenceServices_Get();
        if (hooks.messageWindow != nullptr)
            hooks.messageWindow(1, value, 0);
        return message.number;
    }
    message.startTick = nowTick;
    message.value = value;
    sequence_presentation_cpp::LayOut(&message, text, colour, pageSeconds);
    const std::uint32_t total = sequence_presentation_cpp::TotalTicks(message);
    const std::uint32_t minimum = sequence_presentation_cpp::SecondsToTicks(minimumSeconds);
    if (message.pageCount > 0 && total < minimum)
    {
        SequenceMessagePage& last = message.pages[message.pageCount - 1];
        last.durationTicks =
            std::min<std::uint32_t>(last.durationTicks + (minimum - total), sequence_presentation_cpp::kMaxPageTicks);
    }
    return message.number;
}

std::uint32_t Sequence_ShowMessage(SequenceManager* manager, const char* text, std::int32_t value, std::uint32_t colour,
                                   float minimumSeconds, float pageSeconds)
{
    return Sequence_ShowMessageAt(manager, text, value, colour, minimumSeconds, pageSeconds,
                                  FrameTime_Get().totalTicks);
}

bool Sequence_IsMessageDone(SequenceManager* manager, std::uint32_t number)
{
    SpinLockGuard guard(&manager->message.lock);
    return manager->message.pageCount == 0 || (number != 0 && number != manager->message.number);
}

std::int32_t Sequence_MessagePageAt(SequenceManager* manager, std::uint32_t elapsed, std::int32_t* alpha)
{
    const SequenceMessage& message = manager->message;
    for (int i = 0; i < message.pageCount; ++i)
    {
        const SequenceMessagePage& page = message.pages[i];
        const auto begin = static_cast<std::uint32_t>(page.startTicks);
        const std::uint32_t duration = page.durationTicks;
        if (elapsed < begin || elapsed >= begin + duration)
            continue;
        const std::uint32_t into = elapsed - begin;
        std::int32_t a = 255;
        if (into < static_cast<std::uint32_t>(sequence_presentation_cpp::kFadeInTicks))
            a = static_cast<std::int32_t>(into * 255 / sequence_presentation_cpp::kFadeInTicks);
        if (duration - into < static_cast<std::uint32_t>(sequence_presentation_cpp::kFadeOutTicks))
            a = std::min<std::int32_t>(
                a, static_cast<std::int32_t>((duration - into) * 255 / sequence_presentation_cpp::kFadeOutTicks));
        if (alpha != nullptr)
            *alpha = a;
        return i;
    }
    if (alpha != nullptr)
        *alpha = 0;
    return -1;
}

void Sequence_ClearMessage(SequenceManager* manager)
{
    SpinLockGuard guard(&manager->message.lock);
    manager->message.pageCount = 0;
    manager->message.text[0] = '\0';
}

void Sequence_SetFade(SequenceManager* manager, float red, float green, float blue, float speed)
{
    SequenceFade& fade = manager->fade;
    fade.colour = sequence_presentation_cpp::PackColour(red, green, blue);
    fade.speed = speed;
    fade.target = speed > 0.0f ? 1.0f : 0.0f;
    if (speed >= 1000.0f || speed <= -1000.0f)
        fade.level = fade.target;
}

void Sequence_SetFadeAuthLast(SequenceManager* manager)
{
    SequenceFade& fade = manager->fade;
    if (fade.previousOverlayAlpha > 0.8f)
    {
        fade.colour = fade.overlayColour;
        fade.level = 1.0f;
        fade.target = 1.0f;
    }
    else
    {
        fade.colour = 0;
        fade.level = 0.0f;
        fade.target = 0.0f;
    }
    fade.speed = 0.0f;
}

bool Sequence_FadeDone(const SequenceManager* manager)
{
    return manager->fade.level == manager->fade.target;
}

void Sequence_SetOverlay(SequenceManager* manager, std::uint32_t colour, float alpha)
{
    manager->fade.overlayColour = colour & 0xFFFFFF;
    manager->fade.overlayAlpha = std::clamp(alpha, 0.0f, 1.0f);
}

Vec4 Sequence_FadeStep(SequenceManager* manager, float seconds)
{
    SequenceFade& fade = manager->fade;
    fade.level = std::clamp(fade.level + seconds * fade.speed, 0.0f, 1.0f);
    if (fade.level == fade.target)
        fade.speed = 0.0f;
    Vec4 colour;
    if (fade.overlayAlpha >= 1.0f / 255.0f)
    {
        const float w = 1.0f - (1.0f - fade.level) * (1.0f - fade.overlayAlpha);
        const Vec4 overlay = sequence_presentation_cpp::Unpack(fade.overlayColour, 0.0f);
        const Vec4 base = sequence_presentation_cpp::Unpack(fade.colour, 0.0f);
        const float fadeWeight = fade.level * (1.0f - fade.level);
        const float inv = w > 0.0f ? 1.0f / w : 0.0f;
        colour = Vec4{(overlay.x * fade.overlayAlpha + base.x * fadeWeight) * inv,
                      (overlay.y * fade.overlayAlpha + base.y * fadeWeight) * inv,
                      (overlay.z * fade.overlayAlpha + base.z * fadeWeight) * inv, std::min(w, 1.0f)};
    }
    else
        colour = sequence_presentation_cpp::Unpack(fade.colour, fade.level);
    fade.previousOverlayAlpha = fade.overlayAlpha;
    return colour;
}

void Sequence_FadeJob(SequenceManager* manager)
{
    ScreenFade_SetColour(Sequence_FadeStep(manager, FrameTime_Get().realDt));
    if (manager->message.pageCount > 0)
        PhaseJob_Add(kPhaseDraw, &sequence_presentation_cpp::MessageJob, manager, 0);
    manager->markerRequest = false;
}

void Sequence_SetNowLoading(SequenceManager* manager, std::int32_t mode, float delay)
{
    SequenceLoadingIcon& icon = manager->loadingIcon;
    const std::uint64_t now = Timer_Read();
    if (mode != 0)
    {
        icon.mode = mode == 2 ? 2 : 1;
        if (icon.task == nullptr)
        {
            icon.startCounter = now;
            icon.lastCounter = now;
            icon.delay = delay;
            icon.level = 0.0f;
            icon.speed = 1.0f;
            icon.task = TaskRegistry_Add(kPhaseDraw, &sequence_presentation_cpp::IconTask, manager, 0);
            TaskNode_PushFront(&manager->tasks, icon.task);
        }
        return;
    }
    if (icon.task == nullptr)
        return;
    if (icon.speed >= 0.0f)
    {
        icon.startCounter = now;
        icon.lastCounter = now;
        icon.delay = delay;
    }
    icon.speed = -1.0f;
}

bool Sequence_LoadingIconActive(const SequenceManager* manager)
{
    const SequenceLoadingIcon& icon = manager->loadingIcon;
    return icon.task != nullptr && (icon.speed >= 0.0f || icon.level == 1.0f);
}

float Sequence_LoadingIconStep(SequenceManager* manager, std::uint64_t nowCounter)
{
    SequenceLoadingIcon& icon = manager->loadingIcon;
    const double frequency = static_cast<double>(Timer_Frequency());
    const float t = static_cast<float>(static_cast<double>(nowCounter - icon.startCounter) / frequency) - icon.delay;
    float alpha = 0.0f;
    if (t > 0.0f)
    {
        const float since = static_cast<float>(static_cast<double>(nowCounter - icon.lastCounter) / frequency);
        icon.level = std::clamp(icon.level + since * icon.speed, 0.0f, 1.0f);
        icon.lastCounter = nowCounter;
        if (icon.mode == 1)
        {
            constexpr float kPi = 3.14159265358979f;
            alpha = ((std::sin(t * kPi - kPi / 2.0f) + 1.0f) / 2.0f * 127.0f + 128.0f) * icon.level;
            icon.drawnFrames += 1;
        }
    }
    icon.lastAlpha = alpha;
    if (icon.speed < 0.0f && icon.level <= 0.0f && icon.task != nullptr)
    {
        TaskList_Remove(&manager->tasks, icon.task);
        icon.task = nullptr;
        icon.mode = 0;
    }
    return alpha;
}

bool Sequence_MoviePlay(SequenceManager* manager, const char* file)
{
    const SequenceServiceHooks& hooks = SequenceServices_Get();
    if (manager->moviePlayer != nullptr)
        return true;
    if (hooks.movieCreate == nullptr || file == nullptr)
        return false;
    manager->movieUsers += 1;
    manager->moviePlayer = hooks.movieCreate(file, 640, 360);
    if (manager->moviePlayer == nullptr)
    {
        manager->movieUsers -= 1;
        return false;
    }
    manager->movieFlags = 0;
    return true;
}

void Sequence_MovieStop(SequenceManager* manager)
{
    if (manager->moviePlayer == nullptr)
        return;
    const SequenceServiceHooks& hooks = SequenceServices_Get();
    if (hooks.movieStop != nullptr)
        hooks.movieStop(manager->moviePlayer);
    if (hooks.movieDelete != nullptr)
        hooks.movieDelete(manager->moviePlayer);
    manager->moviePlayer = nullptr;
    manager->movieFlags = 0;
    if (manager->movieUsers > 0)
        manager->movieUsers -= 1;
}

bool Sequence_IsMovieFinish(const SequenceManager* manager)
{
    if (manager->moviePlayer == nullptr)
        return true;
    const SequenceServiceHooks& hooks = SequenceServices_Get();
    return hooks.movieState == nullptr || hooks.movieState(manager->moviePlayer) == 3;
}

void Sequence_MovieStep(SequenceManager* manager)
{
    if (manager->moviePlayer == nullptr)
        return;
    const SequenceServiceHooks& hooks = SequenceServices_Get();
    if (hooks.movieUpdate != nullptr)
        hooks.movieUpdate(manager->moviePlayer);
    const std::int32_t state = hooks.movieState != nullptr ? hooks.movieState(manager->moviePlayer) : 3;
    if (state == 1 && hooks.movieStart != nullptr)
        hooks.movieStart(manager->moviePlayer);
    else if (state == 3)
        Sequence_MovieStop(manager);
    else if (state == 2 && hooks.moviePause != nullptr)
    {
        const bool paused = ModeWord_Test(kModePaused);
        if (paused && (manager->movieFlags & 1) == 0)
        {
            hooks.moviePause(manager->moviePlayer, true);
            manager->movieFlags |= 1;
        }
        else if (!paused && (manager->movieFlags & 1) != 0)
        {
            manager->movieFlags &= ~1;
            if ((manager->movieFlags & 2) == 0)
                hooks.moviePause(manager->moviePlayer, false);
        }
    }
}
