#include "render/device/shader_constants.h"

#include "core/half_float.h"
#include "host/d3d9/d3d9.h"
#include "render/device/device.h"
#include "render/device/render_target_set.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{

constexpr std::uint32_t kUvCacheWords = 32;

struct ConstantState
{
    ConstantMatrixBlock matrices;
    ScreenMetricsRecord metrics;
    ShaderOptionWords options;
    LightingConstantBlocks lighting;
    Vec4 cameraPosition;
    Vec4 projection2D;
    Vec4 companion2D;
    Vec4 pixelOffset;
    Vec4 pixel57;
    Vec4 vector71;
    std::uint32_t colour35;
    std::uint32_t materialWords[4]; // the material colour record as last uploaded
    Vec4 scaleA;
    Vec4 scaleB;
    Vec4 vectors[8]; // vertex bank 0-3, pixel bank 4-7
    float time;
    std::int32_t uvCache[kUvCacheWords];
    Vec4 uvUploaded[2];
    void (*reuploadHook)();
};

ConstantState g_c;

constexpr Vec4 kZero = {0.0f, 0.0f, 0.0f, 0.0f};

IDirect3DDevice9* Dev()
{
    return Device_Get();
}

void UploadVS(std::uint32_t reg, const void* data, std::uint32_t count)
{
    if (IDirect3DDevice9* d = Dev())
        d->SetVertexShaderConstantF(reg, static_cast<const float*>(data), count);
}

void UploadPS(std::uint32_t reg, const void* data, std::uint32_t count)
{
    if (IDirect3DDevice9* d = Dev())
        d->SetPixelShaderConstantF(reg, static_cast<const float*>(data), count);
}

void UploadBoth(std::uint32_t reg, const void* data, std::uint32_t count)
{
    UploadVS(reg, data, count);
    UploadPS(reg, data, count);
}

bool Equal(const void* a, const void* b, std::size_t bytes)
{
    return std::memcmp(a, b, bytes) == 0;
}

void Transpose(Mat44* out, const Mat44* in)
{
    const float* s = &in->r[0].x;
    Mat44 t;
    float* d = &t.r[0].x;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            d[c * 4 + r] = s[r * 4 + c];
    *out = t;
}

Vec4 ColourOf(std::uint32_t packed)
{
    return {static_cast<float>(packed & 0xFF) / 255.0f, static_cast<float>((packed >> 8) & 0xFF) / 255.0f,
            static_cast<float>((packed >> 16) & 0xFF) / 255.0f, static_cast<float>(packed >> 24) / 255.0f};
}

void StoreView(const Mat44* view)
{
    g_c.matrices.view = *view;
    g_c.cameraPosition = Mat44_InverseTranslation(view);
    UploadBoth(64, &g_c.cameraPosition, 1);
    Transpose(&g_c.matrices.viewTransposed, view);
    UploadVS(76, &g_c.matrices.viewTransposed, 4);
    UploadPS(67, &g_c.matrices.viewTransposed.r[2], 1);
}

void StoreProjection(const Mat44* projection)
{
    g_c.matrices.projection = *projection;
    Transpose(&g_c.matrices.projectionTransposed, projection);
    UploadVS(84, &g_c.matrices.projectionTransposed, 4);
}

void StoreWorld(const Mat44* world)
{
    g_c.matrices.world = *world;
    Transpose(&g_c.matrices.worldTransposed, world);
    UploadVS(104, &g_c.matrices.worldTransposed, 4);
}

bool IsIdentity(const Mat44& m)
{
    Mat44 identity;
    Mat44_SetIdentity(&identity);
    return Equal(&m, &identity, sizeof(Mat44));
}

void UploadMaterial(const MaterialColours* r)
{
    const float h0 = Float_FromHalf(r->h0);
    const float h1 = Float_FromHalf(r->h1);
    const Vec4 c1 = ColourOf(r->colour1);
    const Vec4 c2 = ColourOf(r->colour2);
    const Vec4 c3 = ColourOf(r->colour3);
    const Vec4 rows[3] = {
        {g_c.scaleA.x * c2.x, g_c.scaleA.y * c2.y, g_c.scaleA.z * c2.z, g_c.scaleA.w * c2.w},
        {h1 * c1.x, h1 * c1.y, h1 * c1.z, h0},
        {g_c.scaleB.x * c3.x, g_c.scaleB.y * c3.y, g_c.scaleB.z * c3.z, g_c.scaleB.w * c3.w},
    };
    UploadBoth(32, rows, 3);
}

// Uploads the smallest range of changed vectors of one bank.
void UpdateBank(Vec4* cache, std::uint32_t first, std::uint32_t count, const Vec4* values, bool vertexBank)
{
    int lo = -1;
    int hi = -1;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint32_t index = first + i;
        if (index >= 4)
            break;
        if (!Equal(&cache[index], &values[i], sizeof(Vec4)))
        {
            cache[index] = values[i];
            if (lo < 0)
                lo = static_cast<int>(index);
            hi = static_cast<int>(index);
        }
    }
    if (lo < 0)
        return;
    if (vertexBank)
        UploadVS(36 + lo, &cache[lo], static_cast<std::uint32_t>(hi - lo + 1));
    else
        UploadPS(36, cache, 4);
}

void ApplyOptionBooleans()
{
    std::int32_t vs[16];
    std::int32_t ps[8];
    for (int i = 0; i < 16; ++i)
        vs[i] = (g_c.options.vertex >> i) & 1;
    for (int i = 0; i < 8; ++i)
        ps[i] = (g_c.options.pixel >> i) & 1;
    if (IDirect3DDevice9* d = Dev())
    {
        d->SetVertexShaderConstantB(0, vs, 16);
        d->SetPixelShaderConstantB(0, ps, 8);
    }
    g_c.options.vertexUploaded = g_c.options.vertex;
    g_c.options.pixelUploaded = g_c.options.pixel;
    g_c.options.vertexChanged = 0;
}

struct Init
{
    Init() { Constants_ResetAll(); }
};
const Init g_init;

} // namespace

void Constants_ResetAll()
{
    std::memset(&g_c, 0, sizeof(g_c));
    Mat44* all[] = {&g_c.matrices.view,
                    &g_c.matrices.viewTransposed,
                    &g_c.matrices.projection,
                    &g_c.matrices.projectionTransposed,
                    &g_c.matrices.bonesTransposed[0],
                    &g_c.matrices.bonesTransposed[1],
                    &g_c.matrices.bonesTransposed[2],
                    &g_c.matrices.bonesTransposed[3],
                    &g_c.matrices.viewProjectionTransposed,
                    &g_c.matrices.world,
                    &g_c.matrices.worldTransposed};
    for (Mat44* m : all)
        Mat44_SetIdentity(m);
    g_c.metrics.aspect = 16.0f / 9.0f;
    g_c.scaleA = {1.0f, 1.0f, 1.0f, 1.0f};
    g_c.scaleB = {8.0f, 8.0f, 1.0f, 1.0f};
    g_c.lighting.fogMode = 3; // unlike every mode
    g_c.colour35 = 0xFFFFFFFFu;
    for (Vec4& v : g_c.vectors)
        v = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
    for (std::int32_t& w : g_c.uvCache)
        w = -1;
}

ConstantMatrixBlock& Constants_Matrices()
{
    return g_c.matrices;
}

ScreenMetricsRecord& ScreenMetrics()
{
    return g_c.metrics;
}

void ScreenMetrics_Set(std::uint32_t width, std::uint32_t height)
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const Vec4 v = {w, h, 1.0f / w, 1.0f / h};
    g_c.metrics.aspect = 16.0f / 9.0f;
    g_c.metrics.backBuffer = v;
    g_c.metrics.target = v;
    g_c.metrics.viewport = v;
}

ShaderOptionWords& ShaderOptions()
{
    return g_c.options;
}

void ShaderOptions_SetVertexBits(std::uint32_t set, std::uint32_t clear)
{
    g_c.options.vertex = (g_c.options.vertex | set) & ~clear;
    g_c.options.vertexChanged = g_c.options.vertex ^ g_c.options.vertexUploaded;
}

void ShaderOptions_SetPixelBits(std::uint32_t set, std::uint32_t clear)
{
    g_c.options.pixel = (g_c.options.pixel | set) & ~clear;
}

LightingConstantBlocks& Constants_Lighting()
{
    return g_c.lighting;
}

void Fog_SetMode(std::int32_t mode)
{
    if (mode == g_c.lighting.fogMode)
        return;
    g_c.lighting.fogMode = mode;
    if (mode == 1)
    {
        ShaderOptions_SetPixelBits(1u << 2, 0);
        ShaderOptions_SetVertexBits(1u << 15, 0);
        return;
    }
    if (mode == 2)
    {
        ShaderOptions_SetPixelBits(0, 1u << 2);
        ShaderOptions_SetVertexBits(0, 1u << 15);
    }
    else
    {
        ShaderOptions_SetPixelBits(1u << 2, 0);
        ShaderOptions_SetVertexBits(0, 1u << 15);
    }
    const Vec4 fog[2] = {g_c.lighting.fogColour, g_c.lighting.fogRange};
    UploadPS(58, fog, 2);
}

void Light_ClearColour(std::uint32_t index)
{
    if (index >= 8 || Equal(&g_c.lighting.lightColour[index], &kZero, sizeof(Vec4)))
        return;
    g_c.lighting.lightColour[index] = kZero;
    UploadBoth(40 + index, &kZero, 1);
}

void Camera_SetViewProjection(const Mat44* view, const Mat44* projection)
{
    StoreView(view);
    StoreProjection(projection);
    Camera_UploadViewProjection();
}

void Camera_SetView(const Mat44* view)
{
    if (Equal(view, &g_c.matrices.view, sizeof(Mat44)))
        return;
    StoreView(view);
    Camera_UploadViewProjection();
}

void Camera_SetLookAt(Vec4 eye, Vec4 target, Vec4 up)
{
    Mat44 view;
    Mat44_LookAt(&view, eye, target, up);
    Camera_SetView(&view);
}

void Camera_SetProjection(const Mat44* projection)
{
    if (Equal(projection, &g_c.matrices.projection, sizeof(Mat44)))
        return;
    StoreProjection(projection);
    Camera_UploadViewProjection();
}

void Camera_SetPerspective(float fovY)
{
    Mat44 projection;
    Mat44_PerspectiveFov(&projection, fovY, 0.01f, 128.0f, 16.0f / 9.0f);
    Camera_SetProjection(&projection);
}

void Camera_SetOrthographic(float size, float depth)
{
    Mat44 projection;
    Mat44_Ortho(&projection, 0.0f, size, depth, 16.0f / 9.0f);
    Camera_SetProjection(&projection);
}

void Camera_UploadViewProjection()
{
    Mat44 vp;
    Mat44_Multiply(&vp, &g_c.matrices.view, &g_c.matrices.projection);
    Transpose(&g_c.matrices.viewProjectionTransposed, &vp);
    UploadVS(80, &g_c.matrices.viewProjectionTransposed, 4);
}

Vec4 Camera_Position()
{
    return g_c.cameraPosition;
}

void Device_SetScreenViewport()
{
    RECT r{0, 0, static_cast<std::int32_t>(std::lround(g_c.metrics.target.x)),
           static_cast<std::int32_t>(std::lround(g_c.metrics.target.y))};
    Device_SetViewport(&r);
    const float w = static_cast<float>(r.right - r.left > 0 ? r.right - r.left : 1);
    const float h = static_cast<float>(r.bottom - r.top > 0 ? r.bottom - r.top : 1);
    g_c.metrics.viewport = {w, h, 1.0f / w, 1.0f / h};
    Device_Set2DProjection(w, h);
    UploadVS(84, &g_c.matrices.projectionTransposed, 4);
    Camera_UploadViewProjection();
}

void Device_Set2DProjection(float width, float height)
{
    if (width == FLT_MAX)
        width = g_c.metrics.viewport.x;
    if (height == FLT_MAX)
        height = g_c.metrics.viewport.y;
    Vec4 v = {2.0f / width, -2.0f / height, -1.0f, 1.0f};
    const RenderTargetSet* set = TargetBinding_State().currentSet;
    if (set != nullptr && (set->flags & kTargetSetResolveBits))
    {
        v.z = -1.0f - 1.0f / width;
        v.w = 1.0f + 1.0f / height;
    }
    g_c.projection2D = v;
    g_c.companion2D = {g_c.metrics.viewport.x / width, g_c.metrics.viewport.y / height, width, height};
    UploadVS(66, &g_c.projection2D, 1);
}

Vec4 Constants_2DProjection()
{
    return g_c.projection2D;
}

Vec4 Constants_2DCompanion()
{
    return g_c.companion2D;
}

void World_SetMatrix(const Mat44* matrix)
{
    if (Equal(matrix, &g_c.matrices.world, sizeof(Mat44)))
        return;
    StoreWorld(matrix);
}

void World_SetTransposed(const Mat44* transposed)
{
    if (Equal(transposed, &g_c.matrices.worldTransposed, sizeof(Mat44)))
        return;
    g_c.matrices.worldTransposed = *transposed;
    Transpose(&g_c.matrices.world, transposed);
    UploadVS(104, &g_c.matrices.worldTransposed, 4);
}

void World_SetRows3(const Vec4* rows)
{
    if (Equal(rows, &g_c.matrices.world, 3 * sizeof(Vec4)))
        return;
    Mat44 world = g_c.matrices.world;
    world.r[0] = rows[0];
    world.r[1] = rows[1];
    world.r[2] = rows[2];
    StoreWorld(&world);
}

void World_SetIdentity()
{
    if (IsIdentity(g_c.matrices.world))
        return;
    Mat44 identity;
    Mat44_SetIdentity(&identity);
    StoreWorld(&identity);
}

void Constants_SetBoneMatrix(const Mat44* matrix, std::uint32_t index)
{
    if (index >= 4)
        return;
    Transpose(&g_c.matrices.bonesTransposed[index], matrix);
    UploadVS(88 + 4 * index, &g_c.matrices.bonesTransposed[index], 4);
}

int Device_SetMaterialColours(const MaterialColours* colours)
{
    std::uint32_t words[4];
    std::memcpy(&words[0], &colours->h0, 2);
    std::memcpy(reinterpret_cast<std::uint8_t*>(&words[0]) + 2, &colours->h1, 2);
    words[1] = colours->colour1;
    words[2] = colours->colour2;
    words[3] = colours->colour3;
    if (Equal(words, g_c.materialWords, sizeof(words)))
        return 1;
    std::memcpy(g_c.materialWords, words, sizeof(words));
    UploadMaterial(colours);
    return 0;
}

void Constants_SetColourScale(const MaterialColours* colours, float aW, float bY)
{
    if (g_c.scaleA.w != aW || g_c.scaleB.y != bY)
    {
        g_c.scaleA.w = aW;
        g_c.scaleB.y = bY;
        g_c.materialWords[0] = g_c.materialWords[1] = 0xFFFFFFFFu;
    }
    Device_SetMaterialColours(colours);
}

void Constants_ResetColourScaleA()
{
    if (g_c.scaleA.w != 1.0f)
    {
        g_c.scaleA.w = 1.0f;
        g_c.materialWords[0] = g_c.materialWords[1] = 0;
    }
}

void Constants_ResetColourScaleB()
{
    if (g_c.scaleB.y != 8.0f)
    {
        g_c.scaleB.y = 8.0f;
        g_c.materialWords[0] = g_c.materialWords[1] = 0;
    }
}

void Constants_SetColour35(std::uint32_t colour)
{
    if (colour == g_c.colour35)
        return;
    g_c.colour35 = colour;
    const Vec4 v = ColourOf(colour & 0xFFFFFF);
    UploadBoth(35, &v, 1);
}

void Constants_SetVectors(const Vec4* vectors)
{
    UpdateBank(&g_c.vectors[0], 0, 4, vectors, true);
    UpdateBank(&g_c.vectors[4], 0, 4, vectors + 4, false);
}

void Constants_SetVectorRanges(std::uint32_t first, std::uint32_t count, const Vec4* vectors, std::uint32_t firstPixel,
                               std::uint32_t pixelCount)
{
    if (first < 4 && count > 0)
        UpdateBank(&g_c.vectors[0], first, count, vectors + first, true);
    if (firstPixel < 4 && pixelCount > 0)
        UpdateBank(&g_c.vectors[4], firstPixel, pixelCount, vectors + 4 + firstPixel, false);
}

void Constants_SetPixel57(float a, float b)
{
    const Vec4 v = {a, b, 0.0f, 0.0f};
    if (Equal(&v, &g_c.pixel57, sizeof(v)))
        return;
    g_c.pixel57 = v;
    UploadPS(57, &v, 1);
}

void Constants_SetVector71(float a, float b)
{
    const Vec4 v = {a, b, 0.0f, 0.0f};
    if (Equal(&v, &g_c.vector71, sizeof(v)))
        return;
    g_c.vector71 = v;
    UploadBoth(71, &v, 1);
}

void Constants_SetPixel66(Vec4 value)
{
    UploadPS(66, &value, 1);
}

void Constants_AdvanceTime(float seconds)
{
    g_c.time += seconds;
    if (g_c.time >= 1048576.0f)
        g_c.time = 0.0f;
    const Vec4 t = {g_c.time, g_c.time, g_c.time, g_c.time};
    UploadVS(65, &t, 1);
    for (std::int32_t& w : g_c.uvCache)
        w = -1;
}

void Constants_ResetTime()
{
    g_c.time = 0.0f;
    for (std::int32_t& w : g_c.uvCache)
        w = -1;
}

float Constants_Time()
{
    return g_c.time;
}

std::int32_t* Constants_UvAnimationCache()
{
    return g_c.uvCache;
}

Vec4* Constants_UvAnimationUploaded()
{
    return g_c.uvUploaded;
}

void Constants_UpdatePixelOffset()
{
    const Vec4& t = g_c.metrics.target;
    const Vec4 v = {t.z, t.w, 0.5f * t.z, 0.5f * t.w};
    if (Equal(&v, &g_c.pixelOffset, sizeof(v)))
        return;
    g_c.pixelOffset = v;
    UploadPS(65, &v, 1);
}

void Constants_Reupload()
{
    g_c.scaleA = {1.0f, 1.0f, 1.0f, 1.0f};
    g_c.materialWords[0] = g_c.materialWords[1] = 0;
    for (Vec4& v : g_c.vectors)
        v = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
    if (g_c.reuploadHook != nullptr)
        g_c.reuploadHook();
    g_c.uvUploaded[0] = kZero;
    g_c.uvUploaded[1] = kZero;
    UploadVS(68, g_c.uvUploaded, 2);
    ApplyOptionBooleans();
    UploadBoth(40, g_c.lighting.lightColour, 8);
    UploadBoth(48, g_c.lighting.lightVector, 8);
    const std::int32_t previousFog = g_c.lighting.fogMode;
    g_c.lighting.fogMode = -1;
    UploadBoth(60, g_c.lighting.scattering, 4);
    Fog_SetMode(previousFog);
    ApplyOptionBooleans(); // the fog mode may have changed option bits
    UploadBoth(71, &g_c.vector71, 1);
    UploadPS(57, &g_c.pixel57, 1);
    const Vec4 colour = ColourOf(g_c.colour35 & 0xFFFFFF);
    UploadBoth(35, &colour, 1);
}

void Constants_InvalidateMatrices()
{
    Mat44* seven[] = {&g_c.matrices.view,
                      &g_c.matrices.viewTransposed,
                      &g_c.matrices.projection,
                      &g_c.matrices.projectionTransposed,
                      &g_c.matrices.viewProjectionTransposed,
                      &g_c.matrices.world,
                      &g_c.matrices.worldTransposed};
    for (Mat44* m : seven)
    {
        std::uint32_t ones = 0xFFFFFFFFu;
        std::memcpy(&m->r[0].x, &ones, 4);
        std::memcpy(&m->r[0].y, &ones, 4);
    }
}

void Constants_SetReuploadHook(void (*hook)())
{
    g_c.reuploadHook = hook;
}
