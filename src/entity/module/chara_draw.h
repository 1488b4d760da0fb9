// The character draw modules (key 2): CharaDraw and its human, hologram and robot forms. This file
// holds their small members: the draw-flag setters, the light environments and their tint, the
// transform buffers and their eight-frame history, the robot part masks, the robot's attached part
// objects and the ordering of its display parts.
//
//   auto* draw = new RobotDraw;
//   Entity_AttachModule(draw, robot, ModuleKey::RobotDraw);
//   draw->SetFlags28And29(1, 0);                        // under the draw lock
//   if (RobotDraw_TestPartMask(5, draw)) { ... }         // part 5 = bit 63 - 5 of the first mask
//   RobotDraw_AttachPartObject(draw, placement);         // at most 256 objects; the oldest goes first
//
// Thread contract: the flag setters and the part-object list take the draw module's RecursiveLock;
// the transform buffers and the history belong to the draw module's own frame task.
#pragma once

#include "core/handle_table.h"
#include "core/lock.h"
#include "core/mat44.h"
#include "core/result.h"
#include "core/vec4.h"
#include "effect/particle_emitter.h"
#include "entity/entity_module.h"
#include "entity/register/module_class_ids.h"

#include <cstdint>

inline constexpr std::uint32_t kDrawFlagHidden = 0x40000000u;
inline constexpr std::uint32_t kDrawFlagPair1High = 0x20000000u;
inline constexpr std::uint32_t kDrawFlagPair1Low = 0x10000000u;
inline constexpr std::uint32_t kDrawFlagPair2High = 0x08000000u;
inline constexpr std::uint32_t kDrawFlagPair2Low = 0x04000000u;
static_assert((kDrawFlagHidden & (kDrawFlagPair1High | kDrawFlagPair1Low | kDrawFlagPair2High | kDrawFlagPair2Low)) ==
                  0,
              "the draw flag setters own distinct bits");

// Twelve coefficient vectors of a light environment: vectors 0..3 follow the red byte of a tint,
// 4..7 the green byte, 8..11 the blue byte.
struct LightEnv
{
    Vec4 coefficients[12];
};
struct LightEnvPair
{
    LightEnv current;
    LightEnv target;
    float blend; // 1: the target is reached
};
void LightEnv_Construct(LightEnv* environment);
void LightEnvPair_Construct(LightEnvPair* pair);
// destination = source scaled per byte of the colour / 255; a colour whose low 24 bits are 0 copies.
void LightEnv_ScaleByColour(const LightEnv* source, std::uint32_t colour, LightEnv* destination);

// Current and previous transforms of `count` bones: three Vec4 per bone, 16-byte aligned.
struct TransformBuffer
{
    Vec4* current = nullptr;
    Vec4* previous = nullptr;
    std::int32_t count = 0;
    std::uint8_t valid = 0;
};
// False (reported) when the arrays cannot be had; the buffer is left empty then.
bool TransformBuffer_Init(std::int32_t count, TransformBuffer* buffer);
void TransformBuffer_Release(TransformBuffer* buffer);

// The last eight transform arrays with a vector and a step each. Each update first adds every entry's
// step to the w lane of its vector (never below 0); then a pending array is copied in at head - 1
// (wrapping from 0 to 7).
struct TransformHistory
{
    static constexpr int kFrames = 8;
    Vec4* arrays[kFrames] = {};
    Vec4 vectors[kFrames] = {};
    float steps[kFrames] = {};
    std::int32_t head = 0;
    std::int32_t count = 0;
    std::int32_t boneCount = 0;
    const Vec4* pendingArray = nullptr;
    Vec4 pendingVector{0, 0, 0, 0};
    float pendingStep = 0.0f;
    std::uint8_t pending = 0;
};
bool TransformHistory_Init(TransformHistory* history, std::int32_t boneCount);
void TransformHistory_Update(TransformHistory* history);
void TransformHistory_Release(TransformHistory* history);

class CharaDraw : public AutomataModule
{
    HALVANE_MODULE_CLASS(CharaDraw, AutomataModule)

    // The owner's draw link goes (when the owner keeps one), then the frame tasks and sub-modules.
    void OnDetach() override;
    // Ready once the model's bone matrices are known.
    bool IsReady() override { return boneMatrices != nullptr; }

    // Bit 0x40000000 by `on`.
    void SetHiddenFlag(std::int32_t on);
    // Bits 0x20000000 by `a` and 0x10000000 by `b`.
    virtual void SetFlags28And29(std::int32_t a, std::int32_t b);
    // Bits 0x08000000 by `a` and 0x04000000 by `b`.
    void SetFlags26And27(std::int32_t a, std::int32_t b);
    // The body-part effects: nothing in this class.
    virtual void StopPartEffects(std::int32_t part, float fadeTime) { (void)part, (void)fadeTime; }
    virtual void ShowPartEffectsByName(const char* name, std::int32_t show) { (void)name, (void)show; }
    virtual void ShowPartEffects(std::int32_t part, std::int32_t show) { (void)part, (void)show; }
    virtual void ShowAllPartEffects(std::int32_t show) { (void)show; }
    // The drawing slot that this class does not serve.
    virtual HRESULT DrawExtra() { return E_FAIL; }

    RecursiveLock drawLock;
    std::uint32_t drawFlags = 0;
    const Mat44* boneMatrices = nullptr;
    std::int32_t boneCount = 0;
};

// Body-part effects: 46 parts of a character, each with at most 16 effect entries.
inline constexpr int kBodyPartCount = 46;
inline constexpr int kPartEffectsPerPart = 16;
inline constexpr std::int32_t kNoBodyPart = 255;

struct PartEffectEntry
{
    Vec4 offset{0, 0, 0, 1};   // local offset from the bone
    Quat rotation{0, 0, 0, 1}; // local rotation
    Vec4 parameters{0, 0, 0, 0};
    EmitterHandle emitter;
    std::int32_t present = 0;
    float value = 0.0f;
    std::int32_t bone = 0;
    std::uint8_t active = 0;
    std::uint8_t useLocalTransform = 0;
};
struct PartEffectList
{
    PartEffectEntry entries[kPartEffectsPerPart];
    std::int32_t count = 0;
};

// The part index of a body-part name (the parameter database's part-name table); 255 for a name
// it does not hold. Without a table every name is unknown.
void CharaDraw_SetPartNameLookup(std::int32_t (*lookup)(const char* name));
std::int32_t CharaDraw_PartIndexOfName(const char* name);
// The program's global flag word: its bit 0x10 keeps flag 0x800000 off the body-part effects.
void CharaDraw_SetGlobalFlagSource(std::uint32_t (*globalFlags)());
inline constexpr std::uint32_t kGlobalFlagNoBodyPartEffects = 0x10;

class HumanDraw : public CharaDraw
{
    HALVANE_MODULE_CLASS(HumanDraw, CharaDraw)

    ~HumanDraw() override; // every entry's emitter is released as by a stop without fade

    // Present and active entries only. With a fade time above 0 each emitter gets it as its end time;
    // otherwise its handle is resolved (stop flag unless it has an end time). The part's list empties.
    void StopPartEffects(std::int32_t part, float fadeTime) override;
    void ShowPartEffectsByName(const char* name, std::int32_t show) override;
    void ShowPartEffects(std::int32_t part, std::int32_t show) override;
    void ShowAllPartEffects(std::int32_t show) override;

    // Adds an entry to a part (the list is made on first use). False when the part is out of range,
    // its 16 entries are used, or there is no memory.
    bool AddPartEffect(std::int32_t part, const PartEffectEntry& entry);
    // Per frame, once the bone matrices are known: every entry's emitter follows its bone (through the
    // entry's local transform when it has one) and gets the body-part flag unless the global flag
    // word's bit 0x10 is set.
    void UpdatePartEffects();

    PartEffectList* partEffects = nullptr; // kBodyPartCount lists
};

// A hologram keeps its base light environment, a tint colour and the tinted environment.
class HumanDrawHologram : public HumanDraw
{
    HALVANE_MODULE_CLASS(HumanDrawHologram, HumanDraw)

    HumanDrawHologram();
    void SetTintColour(std::uint32_t colour);
    void SetBaseEnvironment(const LightEnv& environment);

    LightEnv baseEnvironment;
    std::uint32_t tintColour = 0;
    LightEnv tintedEnvironment;
};

// A part record of the robot's display order.
struct RobotDisplayPart
{
    std::uint32_t key;
    std::int32_t part;
};
inline constexpr int kRobotDisplayParts = 24;
// Bottom-up merge by ascending unsigned key in runs of 1, 2, 4, 8 and 16: on equal keys the element
// of the later run goes first.
void RobotDraw_SortDisplayParts(RobotDisplayPart* parts);

// Where an attached part object goes: zeroed fields, index -1, part 255.
struct RobotPartPlacement
{
    Vec4 offset{0, 0, 0, 0};
    std::int32_t index = -1;
    std::uint8_t part = 255;
};

// An object attached at a robot part (handle type 10).
inline constexpr std::uint32_t kHandleTypePartObject = 10;
class RobotPartObject : public HandleObject
{
public:
    explicit RobotPartObject(const RobotPartPlacement& where) : HandleObject(kHandleTypePartObject), placement(where) {}
    RobotPartPlacement placement;
};

inline constexpr int kRobotPartObjectLimit = 256;

// A robot part effect: a node of the live list or of the free list.
struct RobotPartEffect
{
    RobotPartEffect* next = nullptr;
    std::int32_t part = 0;
    std::int32_t present = 0;
    std::uint8_t active = 0;
    EmitterHandle emitter;
};

class RobotDraw : public CharaDraw
{
    HALVANE_MODULE_CLASS(RobotDraw, CharaDraw)

    ~RobotDraw() override;
    // Sets the two bits, then shows or hides every part effect with `a`.
    void SetFlags28And29(std::int32_t a, std::int32_t b) override;
    // Under the draw lock. Stopping treats each matching node as HumanDraw does and moves it to the
    // free list.
    void StopPartEffects(std::int32_t part, float fadeTime) override;
    void ShowPartEffectsByName(const char* name, std::int32_t show) override;
    void ShowPartEffects(std::int32_t part, std::int32_t show) override;
    void ShowAllPartEffects(std::int32_t show) override;
    // A live node for the emitter (from the free list first); false without memory.
    bool AddPartEffect(std::int32_t part, Handle emitter);

    RobotPartEffect* liveEffects = nullptr;
    RobotPartEffect* freeEffects = nullptr;

    std::uint64_t partMasks[2] = {0, 0};
    std::uint32_t flagWord = 0;
    Handle partObjects[kRobotPartObjectLimit] = {};
    std::int32_t partObjectCount = 0;
};

// Bit 63 - part of the first (second) mask; part 255 answers false without reading the masks.
bool RobotDraw_TestPartMask(std::int32_t part, const RobotDraw* draw);
bool RobotDraw_TestSecondPartMask(std::int32_t part, const RobotDraw* draw);
bool RobotDraw_TestPartMaskAny(const RobotDraw* draw, std::int32_t part);
// The word after the part masks, under the draw lock.
void RobotDraw_SetFlagWord(RobotDraw* draw, std::uint32_t word);
// Creates an object at the placement and appends its handle; at 256 handles the oldest object is
// destroyed first. The new object, or null (reported) without memory.
RobotPartObject* RobotDraw_AttachPartObject(RobotDraw* draw, const RobotPartPlacement& placement);
