#include "render/device/direct_constants.h"

#include "render/device/shader_constants.h"
#include "render/light_constants.h"

#include <cstring>
#include <initializer_list>

namespace direct_constants_cpp
{

constexpr std::uint32_t kPixelMatrixBase = 192;
constexpr std::uint32_t kViewMatrixBase = 244;
constexpr std::uint32_t kBoneBase = 104;
constexpr std::uint32_t kVertexRegisters = 256;
constexpr std::uint32_t kPixelRegisters = 224;

const NamedConstant* g_pixelNames = nullptr;
std::uint32_t g_pixelNameCount = 0;
const NamedConstant* g_vertexNames = nullptr;
std::uint32_t g_vertexNameCount = 0;

Mat44 Transposed(const Mat44& m)
{
    Mat44 t;
    const float* f = &m.r[0].x;
    float* o = &t.r[0].x;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            o[i * 4 + j] = f[j * 4 + i];
    return t;
}

} // namespace direct_constants_cpp

void DirectConstants_SetNameTables(const NamedConstant* pixel, std::uint32_t pixelCount, const NamedConstant* vertex,
                                   std::uint32_t vertexCount)
{
    direct_constants_cpp::g_pixelNames = pixel;
    direct_constants_cpp::g_pixelNameCount = pixel != nullptr ? pixelCount : 0;
    direct_constants_cpp::g_vertexNames = vertex;
    direct_constants_cpp::g_vertexNameCount = vertex != nullptr ? vertexCount : 0;
}

void Device_SetPixelConstant(std::uint32_t reg, const Vec4* data)
{
    Device_SetPixelConstants(reg, data, 1);
}

void Device_SetPixelConstants(std::uint32_t reg, const Vec4* data, std::uint32_t count)
{
    if (data == nullptr || count == 0 || reg >= direct_constants_cpp::kPixelRegisters ||
        count > direct_constants_cpp::kPixelRegisters - reg)
        return;
    ShaderConstant_UploadPixel(reg, data, count);
}

void Device_SetPixelMatrices(std::uint32_t first, const Mat44* matrices, std::uint32_t count)
{
    const Mat44& view = Constants_Matrices().view;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const Mat44 t = direct_constants_cpp::Transposed(matrices != nullptr ? matrices[i] : view);
        Device_SetPixelConstants(direct_constants_cpp::kPixelMatrixBase + first + 4 * i, t.r, 4);
    }
}

void Device_SetPixelConstantsByName(std::uint32_t nameIndex, std::uint32_t count, std::uint32_t element,
                                    const Vec4* data)
{
    if (nameIndex >= direct_constants_cpp::g_pixelNameCount)
        return;
    const NamedConstant& name = direct_constants_cpp::g_pixelNames[nameIndex];
    Device_SetPixelConstants(name.firstRegister + element * name.size, data, count * name.size);
}

void Device_SetViewMatrices(const Mat44* matrices)
{
    if (matrices == nullptr)
        return;
    Mat44 t[3];
    for (int i = 0; i < 3; ++i)
        t[i] = direct_constants_cpp::Transposed(matrices[i]);
    ShaderConstant_UploadVertex(direct_constants_cpp::kViewMatrixBase, t[0].r, 12);
}

void Device_SetVertexConstantsByName(std::uint32_t nameIndex, const Vec4* data)
{
    if (nameIndex >= direct_constants_cpp::g_vertexNameCount || data == nullptr)
        return;
    const NamedConstant& name = direct_constants_cpp::g_vertexNames[nameIndex];
    if (name.size == 0 || name.firstRegister >= direct_constants_cpp::kVertexRegisters ||
        name.size > direct_constants_cpp::kVertexRegisters - name.firstRegister)
        return;
    ShaderConstant_UploadVertex(name.firstRegister, data, name.size);
}

void Device_SetBoneMatrices(std::uint32_t count, const float* palette, const std::uint8_t* indices)
{
    Device_SetBoneMatricesEx(1, count, palette, indices);
}

void Device_SetBoneMatricesEx(std::uint32_t flags, std::uint32_t count, const void* palette,
                              const std::uint8_t* indices)
{
    using direct_constants_cpp::kBoneBase;
    if (palette == nullptr || indices == nullptr || count == 0 ||
        3 * count > direct_constants_cpp::kVertexRegisters - kBoneBase)
        return;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        Vec4 rows[3];
        if ((flags & 1) != 0)
        {
            std::memcpy(rows, static_cast<const std::uint8_t*>(palette) + 48u * indices[i], sizeof rows);
        }
        else
        {
            const Mat44 t = direct_constants_cpp::Transposed(static_cast<const Mat44*>(palette)[indices[i]]);
            std::memcpy(rows, t.r, sizeof rows);
        }
        ShaderConstant_UploadVertex(kBoneBase + 3 * i, rows, 3);
    }
    Constants_InvalidateWorld();
}

void Constants_InvalidateWorld()
{
    ConstantMatrixBlock& m = Constants_Matrices();
    const std::uint32_t ones = 0xFFFFFFFFu;
    for (Mat44* w : {&m.world, &m.worldTransposed})
    {
        std::memcpy(&w->r[0].x, &ones, 4);
        std::memcpy(&w->r[0].y, &ones, 4);
    }
}
