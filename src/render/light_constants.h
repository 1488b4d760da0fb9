// Light, projector, fog and scattering constants: each setter turns its parameter record into
// register values, compares them with the cached copy (render/device/shader_constants.h) and uploads
// only what changed, always to both banks (vertex first).
//
//   LightRecord sun{1, 0xFFFFFF, 0.0f, 1.0f, {0.577f, -0.577f, -0.577f, 0.0f}};
//   Light_Set(&sun, 0);                 // VS/PS 40 and 48, option A bit 13
//   FogParams fog{0xA57A5F, 50.0f, 100.0f, 1.0f};
//   Fog_SetParamsPlain(&fog);           // cached; uploaded only while the fog mode is 2
//
// Registers (both banks): 40 + slot light colour, 48 + slot light vector, 58 fog colour, 59 fog
// range (near, far, 1 / (far - near), -near / (far - near)), 60..63 scattering.
// Packed colours: the word's bytes in memory order (lowest first) are r, g, b, a, each / 255.
// Thread contract: main thread only.
#pragma once

#include "core/vec4.h"

#include <cstdint>

struct LightRecord
{
    std::uint32_t kind;   // 1: a directional light scaled by the global light scale
    std::uint32_t colour; // packed
    float range;          // non-zero (kind other than 1): a point light
    float intensity;
    Vec4 vector;
};

struct LightPairRecord
{
    std::uint32_t word0;
    std::uint32_t colourA; // to 40 + slot
    std::uint32_t colourB; // to 48 + slot
};

struct DirectionalLightRecord
{
    Vec4 p; // second word a packed colour, w the intensity
    Vec4 direction;
};

struct FogParams
{
    std::uint32_t colour;
    float nearZ;
    float farZ;
    float intensity;
};

struct ScatteringParams
{
    std::uint32_t colour;
    float intensity;
    float asymmetry;
    float scale;
    Vec4 betaR;
    Vec4 betaM;
};

struct ScatteringRgbParams
{
    std::uint32_t colour;
    float intensity;
    float rayleigh;
    float mie;
    float asymmetry;
    float scale;
};

Vec4 Colour_FromPacked(std::uint32_t packed);

// Direct uploads of float registers (no cache): the vertex bank, the pixel bank, or both.
void ShaderConstant_UploadVertex(std::uint32_t reg, const Vec4* values, std::uint32_t count);
void ShaderConstant_UploadPixel(std::uint32_t reg, const Vec4* values, std::uint32_t count);
void ShaderConstant_UploadBoth(std::uint32_t reg, const Vec4* values, std::uint32_t count);

void Light_Clear(std::uint32_t slot);
void Light_SetPair(const LightPairRecord* record, std::uint32_t slot);
void Light_SetDirectional(const DirectionalLightRecord* record, std::uint32_t slot);
void Light_Set(const LightRecord* record, std::uint32_t slot);
void Projector_Set(const Vec4* pair, std::uint32_t slot);
// The device-layer scale of kind-1 lights ({1, 1, 1, 1} at program start).
void Light_SetGlobalScale(Vec4 scale);

void Fog_SetParams(const FogParams* record);
void Fog_SetParamsPlain(const FogParams* record);

void Scattering_Set(const ScatteringParams* record);
void Scattering_SetRgb(const ScatteringRgbParams* record);
