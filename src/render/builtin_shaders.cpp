#include "render/builtin_shaders.h"

#include "core/diagnostics.h"
#include "platform/file_image.h"
#include "platform/format.h"
#include "platform/sllz.h"
#include "render/builtin_shader_data.h"
#include "render/shader_blob.h"
#include "render/shader_effect.h"

#include <cstdarg>
#include <cstring>
#include <unistd.h>

namespace
{

bool g_loaded = false;
std::int32_t g_effect = -1;
char g_shaderDir[512];
std::size_t g_shaderDirLength = 0;

// Decodes blob `index` of the packed table and hands it to `create`; -1 when it cannot be unpacked.
template <typename Create>
std::int32_t CreatePacked(int index, Create create)
{
    std::size_t offset = 0;
    for (int i = 0; i < index; ++i)
        offset += kBuiltinShaderPackedSizes[i];
    const std::size_t size = kBuiltinShaderPackedSizes[index];
    if (offset + size > kBuiltinShaderPackedBytes)
        return -1;
    FileImage* decoded = Sllz_DecodeAlloc(kBuiltinShaderPacked + offset, size);
    if (decoded == nullptr)
        return -1;
    const std::int32_t result = create(decoded->data, decoded->dataSize);
    FileImage_Release(decoded);
    return result;
}

} // namespace

HRESULT Shaders_LoadBuiltIn()
{
    ShaderDir_Init();
    if (g_loaded)
        return S_OK;
    g_loaded = true;
    HRESULT result = S_OK;
    for (int i = 0; i < kBuiltinShaderVertexCount; ++i)
    {
        const std::int32_t slot = kBuiltinVertexFirst + i;
        if (CreatePacked(i, [&](const std::uint8_t* b, std::size_t n) { return VertexShader_FromBlob(b, n, slot); }) !=
            slot)
            result = E_FAIL;
    }
    for (int i = 0; i < kBuiltinShaderPixelCount; ++i)
    {
        const std::int32_t slot = kBuiltinPixelFirst + i;
        if (CreatePacked(kBuiltinShaderVertexCount + i, [&](const std::uint8_t* b, std::size_t n)
                         { return PixelShader_FromBlob(b, n, slot); }) != slot << 16)
            result = E_FAIL;
    }
    g_effect = CreatePacked(kBuiltinShaderCount - 1,
                            [](const std::uint8_t* b, std::size_t n) { return Effect_FromBlob(b, n); });
    if (g_effect == -1)
        result = E_FAIL;
    if (FAILED(result))
        Diag_Print("graphics device: a built-in shader could not be created\n");
    return result;
}

void Shaders_ReleaseBuiltIn()
{
    if (!g_loaded)
        return;
    for (int i = 0; i < kBuiltinShaderPixelCount; ++i)
        PixelShader_Release((kBuiltinPixelFirst + i) << 16);
    for (int i = 0; i < kBuiltinShaderVertexCount; ++i)
        VertexShader_Release(kBuiltinVertexFirst + i);
    if (g_effect != -1)
        Effect_Release(g_effect);
    g_effect = -1;
    g_loaded = false;
}

std::int32_t Shaders_BuiltInEffect()
{
    return g_effect;
}

bool Shaders_BuiltInLoaded()
{
    return g_loaded;
}

void ShaderDir_Init()
{
    char cwd[400];
    if (getcwd(cwd, sizeof cwd) == nullptr)
        cwd[0] = '\0';
    const int n = Format_BoundedArgs(g_shaderDir, sizeof g_shaderDir, "%s/shader/%s/", cwd, "w32");
    g_shaderDirLength = n < 0 ? 0 : static_cast<std::size_t>(n);
    if (n < 0)
        g_shaderDir[0] = '\0';
}

char* ShaderDir_Format(char* out, std::size_t size, const char* format, ...)
{
    if (out == nullptr || size <= g_shaderDirLength)
        return nullptr;
    std::memcpy(out, g_shaderDir, g_shaderDirLength);
    va_list args;
    va_start(args, format);
    const int n = Format_Bounded(out + g_shaderDirLength, size - g_shaderDirLength, format, args);
    va_end(args);
    return n < 0 ? nullptr : out;
}
