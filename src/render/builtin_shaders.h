// The built-in shaders the program carries (render/builtin_shader_data.h): 19 vertex shaders in slots
// 8192..8210, 20 pixel shaders in slots 8192..8211 and one effect, created at device start-up and
// released at device shutdown; and the shader directory prefix of the content paths.
//
//   Shaders_LoadBuiltIn();                                   // Device_Initialize
//   Device_SelectShaders(kBuiltinPs2D << 16, kBuiltinVs2D);  // a 2D draw
//   Shaders_ReleaseBuiltIn();                                // Device_Shutdown
//
// Thread contract: main thread, while the device exists.
#pragma once

#include "core/result.h"

#include <cstddef>
#include <cstdint>

// Vertex shader slots.
inline constexpr std::int32_t kBuiltinVs2D = 8192;              // float3 position, colour, one texture set
inline constexpr std::int32_t kBuiltinVsColour = 8193;          // float3 position, colour
inline constexpr std::int32_t kBuiltinVsScreenUv2 = 8194;       // float3 position, two texture sets
inline constexpr std::int32_t kBuiltinVsScreenColourUv2 = 8195; // float3 position, colour, two sets
inline constexpr std::int32_t kBuiltinVsDebugShape = 8197;      // float3 position and normal, world space
inline constexpr std::int32_t kBuiltinVsBlur = 8198;            // float3 position, one texture set
inline constexpr std::int32_t kBuiltinVsScreenQuad = 8199;      // float3 position, one texture set
inline constexpr std::int32_t kBuiltinVsDisplay = 8200;         // float3 position, one texture set
inline constexpr std::int32_t kBuiltinVsScreenTriangle = 8201;  // float3 position
// The post effects share the screen triangle's program (float3 position through the 2D projection).
inline constexpr std::int32_t kBuiltinVsPostEffect = kBuiltinVsScreenTriangle;
// The models' default vertex shader when their normal is not four unsigned bytes: float3 position and
// one texture set through the world (VS 104) and view-projection (VS 80) matrices.
inline constexpr std::int32_t kBuiltinVsModel = 8202;
inline constexpr std::int32_t kBuiltinVsAa = 8210; // float3 position
// Pixel shader slots (handles are slot << 16).
inline constexpr std::int32_t kBuiltinPsTextureColour = 8192;
inline constexpr std::int32_t kBuiltinPsColour = 8193;
inline constexpr std::int32_t kBuiltinPsDebugShaded = 8194; // the second vertex colour
inline constexpr std::int32_t kBuiltinPsStencilMark = 8195;
inline constexpr std::int32_t kBuiltinPsTextureUv2 = 8196;
inline constexpr std::int32_t kBuiltinPsTextureColourUv2 = 8197;
inline constexpr std::int32_t kBuiltinPsCopy = 8199;
inline constexpr std::int32_t kBuiltinPsFade = 8202;
inline constexpr std::int32_t kBuiltinPs2D = 8205;
inline constexpr std::int32_t kBuiltinPsBlur = 8210;
inline constexpr std::int32_t kBuiltinPsAa = 8211;

inline constexpr std::int32_t kBuiltinVertexFirst = 8192;
inline constexpr std::int32_t kBuiltinPixelFirst = 8192;

// 0, or E_FAIL when a blob cannot be unpacked or created (what was created stays until the release).
HRESULT Shaders_LoadBuiltIn();
void Shaders_ReleaseBuiltIn();
// The built-in effect's pair handle, -1 when not loaded.
std::int32_t Shaders_BuiltInEffect();
bool Shaders_BuiltInLoaded();

// The shader directory: the current directory with '/' separators, then "shader/w32/".
void ShaderDir_Init();
// The prefix followed by the formatted text; null when it does not fit the buffer.
char* ShaderDir_Format(char* out, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
