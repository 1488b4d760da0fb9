// The smaller program-wide records complete before the entry point: light presets, helper-bone
// constraints, the markup colours, drain-water effect placements, camera keys, walker attachment
// transforms, point lists, the shadow-map texture transform, computed constants and the default
// render parameters.
//
//   const LightPreset& p = LightPresets[2];                       // blended in pairs by the scene
//   for (const NamedColour& c : MarkupColours) if (NameKey_Equal(c.name, word)) colour = c.colour;
//   Mat44 t = ShadowMap_TextureTransform(1024, 1024);
//   float c = StaticConstants().cos45;
//
// Records made only of numbers and keys are constant-initialised; the ones that need trigonometry or
// normalisation (light directions, attachment rotations, unit directions, the cosines) are computed
// by dynamic initialisation before the entry point and never change afterwards.
// Thread contract: read-only after start-up.
#pragma once

#include "core/mat44.h"
#include "core/name_key.h"
#include "core/vec4.h"

#include <cstdint>

struct LightSource
{
    std::uint32_t kind = 1;   // 1 directional: the direction is re-normalised after blending
    std::uint32_t colour = 0; // packed, alpha 0xFF
    float zero = 0.0f;
    float scalar = 0.0f; // blended linearly
    Vec4 direction{0, 0, 1, 0};
};

struct LightPreset
{
    LightSource light0;
    LightSource light1;
    float tail = 0.03f;
};

inline constexpr int kLightPresetCount = 8;
extern const LightPreset LightPresets[kLightPresetCount];
// (0, 0, 1) turned about X by the first angle, then about Y by the second (degrees, truncated to
// 16-bit angle units), normalised.
Vec4 LightDirection_FromDegrees(float aboutX, float aboutY);

struct HelperBoneConstraintDef
{
    NameKey bone;
    NameKey firstReference;
    NameKey secondReference; // empty: none
    std::uint32_t type;      // a helper-bone constraint handler, 1..129
};
extern const HelperBoneConstraintDef HelperBoneConstraints[12];

struct NamedColour
{
    NameKey name;
    std::uint32_t colour; // 0xAABBGGRR: red in the low byte
};
extern const NamedColour MarkupColours[5];

struct EffectPlacement
{
    Vec4 position;
    const NameKey* effect;
    Vec4 second;
};
extern const EffectPlacement DrainWaterFlowPlacements[8];

struct WaterfallPlacement
{
    Vec4 points[3];
    const NameKey* effect;
    Vec4 vectors[3];
};
extern const WaterfallPlacement DrainWaterfallPlacements[2];

struct CameraKey
{
    Vec4 position; // w: vertical field of view in radians
    Quat rotation;
};
struct CameraKeyList
{
    const CameraKey* keys; // two keys
    std::uint32_t flags;
};
extern const CameraKeyList CameraKeyLists[3];

struct AttachmentTransform
{
    Vec4 position;
    Quat rotation;
};
extern const AttachmentTransform WalkerAttachmentTransforms[4];

// Point lists by reader.
extern const Mat44 HologramProjections[3];
extern const Vec4 HologramDirection;
extern const Vec4 RobotGroupPositions[9];
extern const Vec4 SpiSearchDirections[5];
extern const Vec4 ReactorPointsA[5];
extern const Vec4 ReactorPointsB[5];
extern const Vec4 ReactorPointsC[3];
extern const Vec4 NetworkMapPoints[12];
extern const Vec4 AreaSearchOffsets[8];
extern const Vec4 CameraTiltDirection;

// Maps clip (x, y) to texture (0.5x + 0.5 + 0.5/width, -0.5y + 0.5 + 0.5/height).
Mat44 ShadowMap_TextureTransform(std::uint32_t width, std::uint32_t height);

struct StaticConstantSet
{
    float cos124;
    Quat flipQuat; // Quat_FromEuler of the angles (pi, pi/2, 0)
    float cos105, cos90, cos30, cos45, cos70, cos120, cos60, cos15, cos2;
    float invSin45;
    float invLog10Quarter; // 1 / log10(0.25)
    Quat turn30AboutY;     // (0, sin 15, 0, cos 15)
    Vec4 splatCos89_8, splatCos89, splatCos135;
    Quat quarterTurns[4];
};
const StaticConstantSet& StaticConstants();

struct DefaultRenderParams
{
    std::uint16_t halfA; // 64.0
    std::uint16_t halfB; // 1.0
    std::uint32_t colourA;
    std::uint32_t colourB;
    std::uint32_t colourC;
};
extern const DefaultRenderParams DefaultRenderParameters;
