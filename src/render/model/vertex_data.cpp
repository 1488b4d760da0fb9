#include "render/model/vertex_data.h"

#include "core/half_float.h"
#include "host/d3d9/d3d9_states.h"
#include "render/vertex_format.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace vertex_data_cpp
{

// One working register per attribute; texture sets take the last eight.
enum Attribute : int
{
    kPosition,
    kWeights,
    kIndices,
    kNormal,
    kTangent,
    kBinormal,
    kPointSize,
    kTessFactor,
    kDiffuse,
    kSpecular,
    kTexture0,
    kAttributeCount = kTexture0 + kVfTexPositions
};

struct Register
{
    float v[4];
    std::uint32_t packed; // blend indices and colours travel as packed words
};

int AttributeOf(const VertexElement& e)
{
    const std::uint32_t usage = e.usage & 0xFF;
    const std::uint32_t index = (e.usage >> 8) & 0xFF;
    switch (usage)
    {
    case D3DDECLUSAGE_POSITION:
        return kPosition;
    case D3DDECLUSAGE_BLENDWEIGHT:
        return kWeights;
    case D3DDECLUSAGE_BLENDINDICES:
        return kIndices;
    case D3DDECLUSAGE_NORMAL:
        return kNormal;
    case D3DDECLUSAGE_TANGENT:
        return kTangent;
    case D3DDECLUSAGE_BINORMAL:
        return kBinormal;
    case D3DDECLUSAGE_PSIZE:
        return kPointSize;
    case D3DDECLUSAGE_TESSFACTOR:
        return kTessFactor;
    case D3DDECLUSAGE_COLOR:
        return index == 0 ? kDiffuse : kSpecular;
    default:
        return kTexture0 + static_cast<int>(index & 7);
    }
}

bool IsColour(int attribute)
{
    return attribute == kDiffuse || attribute == kSpecular;
}

bool IsDirection(int attribute)
{
    return attribute == kNormal || attribute == kTangent || attribute == kBinormal;
}

void SetDefaults(Register* r)
{
    for (int i = 0; i < kAttributeCount; ++i)
        r[i] = Register{{0.0f, 0.0f, 0.0f, 0.0f}, 0};
    r[kPosition].v[3] = 1.0f;
    r[kWeights].v[0] = 1.0f;
    r[kIndices].packed = 0x03020100u;
    r[kNormal].v[1] = 1.0f;
    r[kTangent].v[0] = 1.0f;
    r[kTangent].v[3] = 1.0f;
    r[kBinormal].v[2] = 1.0f;
    r[kDiffuse].packed = 0xFFFFFFFFu;
    r[kSpecular].packed = 0;
}

std::uint32_t ComponentCount(std::uint32_t type)
{
    switch (type)
    {
    case D3DDECLTYPE_FLOAT1:
        return 1;
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_FLOAT16_2:
        return 2;
    case D3DDECLTYPE_FLOAT3:
        return 3;
    default:
        return 4;
    }
}

std::uint8_t LowByte(float x)
{
    return static_cast<std::uint8_t>(static_cast<unsigned long>(std::lrintf(x)) & 0xFFu);
}

std::uint32_t PackColour(const float* c)
{
    std::uint32_t packed = 0;
    for (int k = 0; k < 4; ++k)
    {
        const long b = std::clamp(std::lrintf(c[k] * 255.0f), 0L, 255L);
        packed |= static_cast<std::uint32_t>(b) << (8 * k);
    }
    return packed;
}

void Decode(const std::uint8_t* at, std::uint32_t type, int attribute, Register& r)
{
    float components[4];
    const std::uint32_t n = ComponentCount(type);
    switch (type)
    {
    case D3DDECLTYPE_FLOAT1:
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_FLOAT3:
    case D3DDECLTYPE_FLOAT4:
        std::memcpy(components, at, n * 4);
        break;
    case D3DDECLTYPE_FLOAT16_2:
    case D3DDECLTYPE_FLOAT16_4:
        for (std::uint32_t k = 0; k < n; ++k)
        {
            std::uint16_t h;
            std::memcpy(&h, at + 2 * k, 2);
            components[k] = Float_FromHalf(h);
        }
        break;
    case D3DDECLTYPE_UBYTE4N:
        if (IsColour(attribute))
        {
            std::memcpy(&r.packed, at, 4);
            return;
        }
        for (int k = 0; k < 4; ++k)
            components[k] = IsDirection(attribute) ? at[k] * (1.0f / 127.0f) - 1.0f : at[k] / 255.0f;
        break;
    default: // UBYTE4: blend indices stay packed, other attributes read the byte values
        if (attribute == kIndices)
        {
            std::memcpy(&r.packed, at, 4);
            return;
        }
        for (int k = 0; k < 4; ++k)
            components[k] = static_cast<float>(at[k]);
        break;
    }
    if (IsColour(attribute))
    {
        r.packed = PackColour(components);
        return;
    }
    std::memcpy(r.v, components, n * 4);
}

void Encode(std::uint8_t* at, std::uint32_t type, int attribute, const Register& r)
{
    const std::uint32_t n = ComponentCount(type);
    float colour[4];
    const float* components = r.v;
    if (IsColour(attribute) && type != D3DDECLTYPE_UBYTE4N)
    {
        for (int k = 0; k < 4; ++k)
            colour[k] = static_cast<float>((r.packed >> (8 * k)) & 0xFF) / 255.0f;
        components = colour;
    }
    switch (type)
    {
    case D3DDECLTYPE_FLOAT1:
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_FLOAT3:
    case D3DDECLTYPE_FLOAT4:
        std::memcpy(at, components, n * 4);
        return;
    case D3DDECLTYPE_FLOAT16_2:
    case D3DDECLTYPE_FLOAT16_4:
        for (std::uint32_t k = 0; k < n; ++k)
        {
            const std::uint16_t h = FloatToHalf(components[k]);
            std::memcpy(at + 2 * k, &h, 2);
        }
        return;
    case D3DDECLTYPE_UBYTE4N:
        if (IsColour(attribute))
        {
            std::memcpy(at, &r.packed, 4);
            return;
        }
        for (int k = 0; k < 4; ++k)
            at[k] = IsDirection(attribute) ? LowByte((1.0f + components[k]) * 127.0f) : LowByte(components[k] * 255.0f);
        return;
    default:
        if (attribute == kIndices)
        {
            std::memcpy(at, &r.packed, 4);
            return;
        }
        for (int k = 0; k < 4; ++k)
            at[k] = LowByte(components[k]);
        return;
    }
}

// Words in one row of swap masks: a vertex is at most 64 words.
constexpr std::uint32_t kSwapRowMax = 256;

} // namespace vertex_data_cpp

std::uint32_t VertexData_ByteSwap(std::uint32_t mode, void* data, std::uint64_t code, std::uint32_t vertexCount)
{
    if (mode == 0)
        return 0;
    VertexElement elements[kVertexElementsMax + 1];
    std::uint32_t stride = 0;
    const int count = VertexFormat_BuildElements(code, elements, &stride);
    if (count == 0)
        return 0;
    if (mode == 4)
        return vertexCount;
    // Every element is a whole number of 32-bit words, so one vertex is a row of words, each either
    // swapped whole (floats), swapped by halves (half floats) or kept (bytes). A row of masks repeated
    // over a block of vertices lets the loop run without branches.
    const std::uint32_t words = stride / 4;
    std::uint32_t whole[vertex_data_cpp::kSwapRowMax];
    std::uint32_t halves[vertex_data_cpp::kSwapRowMax];
    std::uint32_t kept[vertex_data_cpp::kSwapRowMax];
    // Four vertices or more per block: the row is a whole number of 16-byte lanes.
    const std::uint32_t perBlock = std::max<std::uint32_t>(4, vertex_data_cpp::kSwapRowMax / 2 / words / 4 * 4);
    const std::uint32_t row = perBlock * words;
    for (std::uint32_t j = 0; j < words; ++j)
    {
        whole[j] = halves[j] = 0;
        kept[j] = ~0u;
    }
    for (int i = 0; i < count; ++i)
    {
        const std::uint32_t type = elements[i].type & 0xFFFF;
        const bool isHalf = type == D3DDECLTYPE_FLOAT16_2 || type == D3DDECLTYPE_FLOAT16_4;
        const bool isFloat = type <= D3DDECLTYPE_FLOAT4;
        if (!isHalf && !isFloat)
            continue; // byte types are the same in either order
        for (std::uint32_t j = elements[i].offset / 4; j < (elements[i].offset + D3DDeclTypeSize(type)) / 4; ++j)
        {
            whole[j] = isFloat ? ~0u : 0u;
            halves[j] = isHalf ? ~0u : 0u;
            kept[j] = 0;
        }
    }
    for (std::uint32_t j = words; j < row; ++j)
    {
        whole[j] = whole[j % words];
        halves[j] = halves[j % words];
        kept[j] = kept[j % words];
    }
    auto* bytes = static_cast<std::uint8_t*>(data);
    const std::size_t total = std::size_t{vertexCount} * words;
    std::size_t done = 0;
    // Whole rows four words at a time (SSE2 is part of every x86-64 processor); layouts of floats only
    // need no masks.
    const bool allWhole = std::all_of(whole, whole + words, [](std::uint32_t m) { return m != 0; });
    if (allWhole)
    {
        const __m128i byteMask = _mm_set1_epi32(0xFF00);
        for (; total - done >= 4; done += 4)
        {
            auto* at = reinterpret_cast<__m128i*>(bytes + done * 4);
            const __m128i w = _mm_loadu_si128(at);
            _mm_storeu_si128(at, _mm_or_si128(_mm_or_si128(_mm_srli_epi32(w, 24), _mm_slli_epi32(w, 24)),
                                              _mm_or_si128(_mm_and_si128(_mm_srli_epi32(w, 8), byteMask),
                                                           _mm_slli_epi32(_mm_and_si128(w, byteMask), 8))));
        }
    }
    for (; !allWhole && total - done >= row; done += row)
    {
        std::uint8_t* block = bytes + done * 4;
        for (std::uint32_t j = 0; j < row; j += 4)
        {
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 4 * j));
            const __m128i byteMask = _mm_set1_epi32(0xFF00);
            const __m128i swapped = _mm_or_si128(_mm_or_si128(_mm_srli_epi32(w, 24), _mm_slli_epi32(w, 24)),
                                                 _mm_or_si128(_mm_and_si128(_mm_srli_epi32(w, 8), byteMask),
                                                              _mm_slli_epi32(_mm_and_si128(w, byteMask), 8)));
            const __m128i halvesSwapped = _mm_or_si128(_mm_srli_epi16(w, 8), _mm_slli_epi16(w, 8));
            const __m128i result = _mm_or_si128(
                _mm_or_si128(
                    _mm_and_si128(swapped, _mm_loadu_si128(reinterpret_cast<const __m128i*>(whole + j))),
                    _mm_and_si128(halvesSwapped, _mm_loadu_si128(reinterpret_cast<const __m128i*>(halves + j)))),
                _mm_and_si128(w, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kept + j))));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 4 * j), result);
        }
    }
    // The last vertices, word by word.
    std::uint8_t* block = bytes + done * 4;
    for (std::size_t j = 0; j < total - done; ++j)
    {
        std::uint32_t w;
        std::memcpy(&w, block + 4 * j, 4);
        const std::uint32_t swapped = __builtin_bswap32(w);
        const std::uint32_t halvesSwapped = ((w >> 8) & 0x00FF00FFu) | ((w << 8) & 0xFF00FF00u);
        const std::size_t k = (done + j) % words;
        w = (swapped & whole[k]) | (halvesSwapped & halves[k]) | (w & kept[k]);
        std::memcpy(block + 4 * j, &w, 4);
    }
    return vertexCount;
}

bool VertexData_Convert(void* destination, std::uint64_t destinationCode, const void* source, std::uint64_t sourceCode,
                        std::uint32_t vertexCount)
{
    VertexElement from[kVertexElementsMax + 1];
    VertexElement to[kVertexElementsMax + 1];
    std::uint32_t fromStride = 0;
    std::uint32_t toStride = 0;
    const int fromCount = VertexFormat_BuildElements(sourceCode, from, &fromStride);
    const int toCount = VertexFormat_BuildElements(destinationCode, to, &toStride);
    if (fromCount == 0 || toCount == 0)
        return false;
    if (destinationCode == sourceCode)
    {
        std::memmove(destination, source, static_cast<std::size_t>(vertexCount) * fromStride);
        return true;
    }
    int fromAttribute[kVertexElementsMax];
    int toAttribute[kVertexElementsMax];
    for (int i = 0; i < fromCount; ++i)
        fromAttribute[i] = vertex_data_cpp::AttributeOf(from[i]);
    for (int i = 0; i < toCount; ++i)
        toAttribute[i] = vertex_data_cpp::AttributeOf(to[i]);
    vertex_data_cpp::Register registers[vertex_data_cpp::kAttributeCount];
    vertex_data_cpp::SetDefaults(registers);
    const auto* in = static_cast<const std::uint8_t*>(source);
    auto* out = static_cast<std::uint8_t*>(destination);
    for (std::uint32_t v = 0; v < vertexCount; ++v, in += fromStride, out += toStride)
    {
        for (int i = 0; i < fromCount; ++i)
            vertex_data_cpp::Decode(in + from[i].offset, from[i].type & 0xFFFF, fromAttribute[i],
                                    registers[fromAttribute[i]]);
        for (int i = 0; i < toCount; ++i)
            vertex_data_cpp::Encode(out + to[i].offset, to[i].type & 0xFFFF, toAttribute[i], registers[toAttribute[i]]);
    }
    return true;
}
