// SBObj: the layout object that owns one layout instance and offers the 44 operations through
// which screens, menus and the HUD drive it (play, queue and reverse patterns, fade, blink, hide,
// pause, time, position, scale, carried children, node texts, priority, hide-switch exemptions).
//
//   SBObj* panel = new SBObj(LayoutInstance_Create(manager, part, 0));
//   panel->PlayPattern(5, PatternFlag_None);
//   panel->FadeIn();
//   SBObj_Destroy(panel, 1);                      // detaches from its owner, releases the instance
//
// Every operation is virtual, and operations that call others call them virtually, so a derived
// class that replaces one changes its callers too. An object without an instance (its layout kind
// was not loaded) ignores every operation and says so once, instead of reading through null.
// Thread contract: main thread; the operations write the instance that the frame job reads.
#pragma once

#include "core/result.h"
#include "ui/layout/layout_instance.h"

#include <cstdint>

// Fade and pattern helpers on an instance shared by the layout objects.
void LayoutInstance_StartFadeIn(LayoutInstance* instance);
void LayoutInstance_StartFadeOut(LayoutInstance* instance);
std::int32_t LayoutInstance_CurrentPatternId(const LayoutInstance* instance);
// Normalises the base axes and scales them by (sx, sy); magnitudes below 1.1920929e-7 become 0.0001.
void LayoutInstance_SetScale(LayoutInstance* instance, float sx, float sy);

class SBObj
{
public:
    explicit SBObj(LayoutInstance* instance = nullptr, SBObj* owner = nullptr) : instance(instance), owner(owner) {}
    SBObj(const SBObj&) = delete;
    SBObj& operator=(const SBObj&) = delete;
    // Detaches from the owner's node first, then releases and frees the instance.
    virtual ~SBObj();

    virtual LayoutInstance* GetInstance();
    virtual HRESULT PlayPattern(std::int32_t id, std::uint32_t flags);
    virtual void QueuePattern(std::int32_t id, std::uint32_t flags);
    virtual void PlayPatternReverse(std::int32_t id, std::uint32_t flags);
    virtual void SwitchPatternMirrored(std::uint32_t to, std::uint32_t from);
    virtual void PlayPatternContinue(std::int32_t id);
    virtual void PlayPatternReverseContinue(std::int32_t id);
    virtual void FadeIn();
    virtual void FadeOut();
    virtual void CancelFadeOut();
    virtual void StartBlink();
    virtual void StopBlink();
    virtual void PauseAndHide();
    virtual void ResumeAndShow();
    virtual void Hide();
    virtual void HideNode(std::uint32_t node);
    virtual void Show();
    virtual void ShowNode(std::uint32_t node);
    virtual std::int32_t IsHidden();
    virtual std::int32_t IsPatternEnded();
    virtual std::int32_t IsNotFadingOut();
    virtual void Pause();
    virtual void Resume();
    virtual void Rewind();
    virtual void SetTime(float frame);
    virtual const SurbNode* SetNodeTime(std::uint32_t node, float frame);
    virtual void SetPosition(const float position[4]);
    virtual void SetScale(float sx, float sy);
    virtual const SurbNode* AttachChild(LayoutInstance* child, std::uint32_t node, bool copyState, bool copyColor);
    virtual void DetachChild(LayoutInstance* child);
    virtual std::int32_t SetNodeText(std::uint32_t node, const char* text);
    virtual std::int32_t SetNodeWideText(std::uint32_t node, const char16_t* text);
    virtual void ClearNodeText(std::int32_t index);
    virtual void SetDrawPriority(std::int32_t priority);
    virtual std::int32_t IsUnpaused();
    virtual void CancelFadeIn();
    virtual void SkipToEnd();
    virtual void SetPositionXYZ(float x, float y, float z);
    virtual void SetPauseExempt(bool on);
    virtual void SetGroupExempt1(bool on);
    virtual void SetGroupExempt2(bool on);
    virtual void SetGroupExempt3(bool on);
    virtual void SetGroupExempt4(bool on);

    LayoutInstance* instance;
    SBObj* owner;

protected:
    // False (with one diagnostic for the object's life) when there is no instance to operate.
    bool Usable();
    void SetGroupBit(std::uint16_t bit, bool on);

private:
    bool missingReported_ = false;
};

// The deleting destructor: bit 0 of flags frees the object (else only its destructor runs).
SBObj* SBObj_Destroy(SBObj* object, std::uint32_t flags);
HRESULT SBObj_PlayPattern(SBObj* object, std::int32_t id, std::uint32_t flags);
void SBObj_PlayPatternReverse(SBObj* object, std::int32_t id, std::uint32_t flags);
void SBObj_SwitchPatternMirrored(SBObj* object, std::uint32_t to, std::uint32_t from);
void SBObj_Rewind(SBObj* object);
std::int32_t SBObj_IsPatternEnded(SBObj* object);
