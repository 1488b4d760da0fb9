#include "render/light_constants.h"

#include "host/d3d9/d3d9.h"
#include "render/device/device.h"
#include "render/device/shader_constants.h"

#include <cstring>

namespace
{

Vec4 g_globalScale = {1.0f, 1.0f, 1.0f, 1.0f};

bool Same(const Vec4& a, const Vec4& b)
{
    return std::memcmp(&a, &b, sizeof(Vec4)) == 0;
}

// Stores and uploads one register when it differs from the cache.
void Update(Vec4& cached, std::uint32_t reg, const Vec4& value)
{
    if (Same(cached, value))
        return;
    cached = value;
    ShaderConstant_UploadBoth(reg, &cached, 1);
}

void UploadFog()
{
    LightingConstantBlocks& l = Constants_Lighting();
    if (l.fogMode != 2)
        return;
    const Vec4 fog[2] = {l.fogColour, l.fogRange};
    ShaderConstant_UploadBoth(58, fog, 2);
}

void SetFog(const FogParams* r, float intensity)
{
    LightingConstantBlocks& l = Constants_Lighting();
    const Vec4 c = Colour_FromPacked(r->colour);
    l.fogColour = {c.x * intensity, c.y * intensity, c.z * intensity, c.w * intensity};
    const float span = r->farZ - r->nearZ;
    const float inverse = span != 0.0f ? 1.0f / span : 0.0f;
    l.fogRange = {r->nearZ, r->farZ, inverse, -r->nearZ * inverse};
    UploadFog();
}

void SetScattering(Vec4 colour, float intensity, float g, Vec4 kr, Vec4 km)
{
    const Vec4 beta = {kr.x + km.x, kr.y + km.y, kr.z + km.z, 0.0f};
    const float rayleigh = 0.059683103f;
    const float mie = (1.0f - g) * (1.0f - g) * 0.07957747f;
    auto divided = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    Vec4 s[4];
    s[0] = {-beta.x, -beta.y, -beta.z, 0.0f};
    s[1] = {rayleigh * kr.x, rayleigh * kr.y, rayleigh * kr.z, g * g + 1.0f};
    s[2] = {mie * km.x, mie * km.y, mie * km.z, -2.0f * g};
    s[3] = {divided(intensity * colour.x, beta.x), divided(intensity * colour.y, beta.y),
            divided(intensity * colour.z, beta.z), 1.0f};
    Vec4* cached = Constants_Lighting().scattering;
    if (std::memcmp(cached, s, sizeof s) == 0)
        return;
    std::memcpy(cached, s, sizeof s);
    ShaderConstant_UploadBoth(60, cached, 4);
}

} // namespace

void ShaderConstant_UploadVertex(std::uint32_t reg, const Vec4* values, std::uint32_t count)
{
    if (IDirect3DDevice9* device = Device_Get())
        device->SetVertexShaderConstantF(reg, &values->x, count);
}

void ShaderConstant_UploadPixel(std::uint32_t reg, const Vec4* values, std::uint32_t count)
{
    if (IDirect3DDevice9* device = Device_Get())
        device->SetPixelShaderConstantF(reg, &values->x, count);
}

void ShaderConstant_UploadBoth(std::uint32_t reg, const Vec4* values, std::uint32_t count)
{
    ShaderConstant_UploadVertex(reg, values, count);
    ShaderConstant_UploadPixel(reg, values, count);
}

Vec4 Colour_FromPacked(std::uint32_t packed)
{
    return {static_cast<float>(packed & 0xFF) / 255.0f, static_cast<float>((packed >> 8) & 0xFF) / 255.0f,
            static_cast<float>((packed >> 16) & 0xFF) / 255.0f, static_cast<float>(packed >> 24) / 255.0f};
}

void Light_Clear(std::uint32_t slot)
{
    Light_ClearColour(slot);
}

void Light_SetPair(const LightPairRecord* record, std::uint32_t slot)
{
    if (record == nullptr || slot >= 8)
        return;
    LightingConstantBlocks& l = Constants_Lighting();
    Update(l.lightColour[slot], 40 + slot, Colour_FromPacked(record->colourA));
    Update(l.lightVector[slot], 48 + slot, Colour_FromPacked(record->colourB));
}

void Light_SetDirectional(const DirectionalLightRecord* record, std::uint32_t slot)
{
    if (record == nullptr || slot >= 8)
        return;
    LightingConstantBlocks& l = Constants_Lighting();
    std::uint32_t packed;
    std::memcpy(&packed, &record->p.y, sizeof packed);
    const Vec4 c = Colour_FromPacked(packed);
    const float i = record->p.w;
    Update(l.lightVector[slot], 48 + slot, record->direction);
    Update(l.lightColour[slot], 40 + slot, {i * c.x, i * c.y, i * c.z, 1.0f});
}

void Light_Set(const LightRecord* record, std::uint32_t slot)
{
    if (record == nullptr || slot >= 8)
        return;
    LightingConstantBlocks& l = Constants_Lighting();
    const Vec4 c = Colour_FromPacked(record->colour);
    const float i = record->intensity;
    Vec4 colour = {i * c.x, i * c.y, i * c.z, 1.0f};
    Vec4 vector = record->vector;
    if (record->kind == 1)
    {
        vector = {vector.x * g_globalScale.x, vector.y * g_globalScale.y, vector.z * g_globalScale.z,
                  vector.w * g_globalScale.w};
    }
    else if (record->range != 0.0f)
    {
        colour.w = 0.0f;
        vector.w = 64.0f / (record->range * record->range);
    }
    Update(l.lightColour[slot], 40 + slot, colour);
    Update(l.lightVector[slot], 48 + slot, vector);
    l.lightEnabled[slot] = 1;
    ShaderOptions_SetVertexBits(1u << (13 + (slot & 1)), 0);
}

void Projector_Set(const Vec4* pair, std::uint32_t slot)
{
    if (pair == nullptr || slot >= 8)
        return;
    LightingConstantBlocks& l = Constants_Lighting();
    Update(l.lightColour[slot], 40 + slot, {pair[0].y, pair[0].z, pair[0].w, 0.0f});
    Update(l.lightVector[slot], 48 + slot, pair[1]);
}

void Light_SetGlobalScale(Vec4 scale)
{
    g_globalScale = scale;
}

void Fog_SetParams(const FogParams* record)
{
    if (record != nullptr)
        SetFog(record, record->intensity);
}

void Fog_SetParamsPlain(const FogParams* record)
{
    if (record != nullptr)
        SetFog(record, 1.0f);
}

void Scattering_Set(const ScatteringParams* record)
{
    if (record == nullptr || record->scale == 0.0f)
        return;
    const float k = 0.01f / record->scale;
    const Vec4 kr = {k * record->betaR.x, k * record->betaR.y, k * record->betaR.z, 0.0f};
    const Vec4 km = {k * record->betaM.x, k * record->betaM.y, k * record->betaM.z, 0.0f};
    SetScattering(Colour_FromPacked(record->colour), record->intensity, record->asymmetry, kr, km);
}

void Scattering_SetRgb(const ScatteringRgbParams* record)
{
    if (record == nullptr || record->scale == 0.0f)
        return;
    const float k = 0.01f / record->scale;
    const Vec4 wave = {0.25490198f, 0.21568628f, 0.1764706f, 0.0f};
    const float r = record->rayleigh * k;
    const float m = record->mie * k;
    SetScattering(Colour_FromPacked(record->colour), record->intensity, record->asymmetry,
                  {wave.x * r, wave.y * r, wave.z * r, 0.0f}, {wave.x * m, wave.y * m, wave.z * m, 0.0f});
}
