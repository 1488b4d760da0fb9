// Shader constant registers and camera matrices: the fixed register map every shader reads, with a
// cached copy of each value so that a register is uploaded only when it changes, and the derived
// matrices (transposes and the view-projection).
//
//   Camera_SetView(&view);                   // VS/PS 64 eye, VS 76-79, PS 67, VS 80-83
//   Camera_SetPerspective(kPi / 3.0f);       // VS 84-87, VS 80-83
//   World_SetMatrix(&world);                 // VS 104-107, skipped when unchanged
//   Constants_SetColour35(0x808080);         // VS/PS 35
//
// Register map (VS vertex, PS pixel): 32-34 material colours; 35 a colour; 36-39 general vectors
// (VS and PS banks); 40-47 light colours; 48-55 light directions; 57 PS {a, b, 0, 0}; 58-59 PS fog;
// 60-63 scattering; 64 camera position; 65 VS shader time, PS pixel offset of the target; 66 VS 2D
// projection; 67 PS third view column; 68-69 VS coordinate animation, PS {0.8, 0.2, 0.32, 0.68};
// 70 VS zero; 71 {a, b, 0, 0}; 76-79 VS transposed view; 80-83 VS transposed view-projection; 84-87 VS
// transposed projection; 88-103 VS bone matrices; 104-107 VS transposed world; booleans from the
// vertex (b0-b15) and pixel (b0-b7) option words.
// Thread contract: main thread only.
#pragma once

#include "core/mat44.h"
#include "core/vec4.h"

#include <cstdint>

// The cached matrices (row-vector convention; all identity after start-up).
struct ConstantMatrixBlock
{
    Mat44 view;
    Mat44 viewTransposed;
    Mat44 projection;
    Mat44 projectionTransposed;
    Mat44 bonesTransposed[4];
    Mat44 viewProjectionTransposed;
    Mat44 world;
    Mat44 worldTransposed;
};
ConstantMatrixBlock& Constants_Matrices();

// The screen metrics: aspect 16/9 and {w, h, 1/w, 1/h} of the back buffer, the current target and
// the current viewport.
struct ScreenMetricsRecord
{
    float aspect;
    Vec4 backBuffer;
    Vec4 target;
    Vec4 viewport;
};
ScreenMetricsRecord& ScreenMetrics();
void ScreenMetrics_Set(std::uint32_t width, std::uint32_t height);

// Option words: vertex bits 0-15 and pixel bits 0-7 become shader booleans.
struct ShaderOptionWords
{
    std::uint32_t vertex;
    std::uint32_t vertexUploaded;
    std::uint32_t vertexChanged; // vertex XOR vertexUploaded
    std::uint32_t pixel;
    std::uint32_t pixelUploaded;
};
ShaderOptionWords& ShaderOptions();
void ShaderOptions_SetVertexBits(std::uint32_t set, std::uint32_t clear);
void ShaderOptions_SetPixelBits(std::uint32_t set, std::uint32_t clear);

// The register blocks of the light, fog and scattering setters, re-sent every frame.
struct LightingConstantBlocks
{
    Vec4 lightColour[8];
    Vec4 lightVector[8];
    std::uint8_t lightEnabled[8];
    Vec4 fogColour;
    Vec4 fogRange;
    std::int32_t fogMode; // 0, 1 or 2; starts unlike every mode so that the first call applies
    Vec4 scattering[4];
};
LightingConstantBlocks& Constants_Lighting();
// Fog off in the shaders (mode 1), on (mode 2), or off in the pixel shader only (other modes).
void Fog_SetMode(std::int32_t mode);
// Light colour register 40 + index := 0 unless already 0.
void Light_ClearColour(std::uint32_t index);

// Material colour record: half h0, half h1, three packed colours.
struct MaterialColours
{
    std::uint16_t h0;
    std::uint16_t h1;
    std::uint32_t colour1;
    std::uint32_t colour2;
    std::uint32_t colour3;
};

void Camera_SetViewProjection(const Mat44* view, const Mat44* projection);
void Camera_SetView(const Mat44* view);
void Camera_SetLookAt(Vec4 eye, Vec4 target, Vec4 up);
void Camera_SetProjection(const Mat44* projection);
void Camera_SetPerspective(float fovY);
void Camera_SetOrthographic(float size, float depth);
void Camera_UploadViewProjection();
// The camera position register's value.
Vec4 Camera_Position();

void Device_SetScreenViewport();
// A size of the float maximum takes the viewport's.
void Device_Set2DProjection(float width, float height);
// The 2D projection vector and its companion {viewport w / w, viewport h / h, w, h}.
Vec4 Constants_2DProjection();
Vec4 Constants_2DCompanion();

void World_SetMatrix(const Mat44* matrix);
void World_SetTransposed(const Mat44* transposed);
void World_SetRows3(const Vec4* rows);
void World_SetIdentity();
void Constants_SetBoneMatrix(const Mat44* matrix, std::uint32_t index);

// 1 when the colours equal the cached ones (nothing uploaded), else 0.
int Device_SetMaterialColours(const MaterialColours* colours);
void Constants_SetColourScale(const MaterialColours* colours, float aW, float bY);
void Constants_ResetColourScaleA();
void Constants_ResetColourScaleB();
void Constants_SetColour35(std::uint32_t colour);
// Eight vectors: the first four to the vertex bank, the second four to the pixel bank.
void Constants_SetVectors(const Vec4* vectors);
void Constants_SetVectorRanges(std::uint32_t first, std::uint32_t count, const Vec4* vectors, std::uint32_t firstPixel,
                               std::uint32_t pixelCount);
void Constants_SetPixel57(float a, float b);
void Constants_SetVector71(float a, float b);
void Constants_SetPixel66(Vec4 value);
void Constants_AdvanceTime(float seconds);
void Constants_ResetTime();
float Constants_Time();
// The 32 words of the coordinate-animation parameter cache (all -1 after a time step).
std::int32_t* Constants_UvAnimationCache();
// The last uploaded coordinate-animation results (VS 68-69), zeroed by the frame re-upload.
Vec4* Constants_UvAnimationUploaded();

// The pixel-offset constant (PS 65) for the current target: uploaded when it changed.
void Constants_UpdatePixelOffset();
// Resends the persistent registers (start of every frame reset).
void Constants_Reupload();
// Writes all-ones into the first two words of the seven camera and world matrices so that their
// next setters upload.
void Constants_InvalidateMatrices();
// Back to program start: identity matrices, empty caches, default option words.
void Constants_ResetAll();
// Hook for the shader binding and the vertex declaration cache, which forget what they hold at the
// frame re-upload (set by their owners; null: nothing to forget).
void Constants_SetReuploadHook(void (*hook)());
