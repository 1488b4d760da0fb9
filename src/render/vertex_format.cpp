#include "render/vertex_format.h"

#include "host/d3d9/d3d9_states.h"

namespace
{

constexpr std::uint32_t Element(std::uint32_t usage, std::uint32_t index)
{
    return usage | (index << 8);
}

constexpr std::uint32_t TypeWord(std::uint32_t type)
{
    return type | (D3DDeclTypeSize(type) << 16);
}

struct Builder
{
    VertexElement* out;
    int count = 0;
    std::uint32_t offset = 0;

    void Add(std::uint32_t usage, std::uint32_t type)
    {
        if (out != nullptr && count < kVertexElementsMax)
            out[count] = {usage, TypeWord(type), offset, 0};
        ++count;
        offset += D3DDeclTypeSize(type);
    }
};

std::uint32_t Field(std::uint64_t code, int shift, std::uint32_t mask)
{
    return static_cast<std::uint32_t>(code >> shift) & mask;
}

// Declaration type of a normal or tangent type field.
std::uint32_t NormalType(std::uint32_t type)
{
    static constexpr std::uint32_t kTypes[4] = {D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT16_4, D3DDECLTYPE_UBYTE4,
                                                D3DDECLTYPE_UBYTE4N};
    return kTypes[type & 3];
}

// Declaration type of a colour type field; D3DDECLTYPE_UNUSED for the invalid type 2.
std::uint32_t ColourType(std::uint32_t type)
{
    static constexpr std::uint32_t kTypes[4] = {D3DDECLTYPE_FLOAT4, D3DDECLTYPE_FLOAT16_4, D3DDECLTYPE_UNUSED,
                                                D3DDECLTYPE_UBYTE4N};
    return kTypes[type & 3];
}

// Declaration type of a texture-set descriptor, or D3DDECLTYPE_UNUSED.
std::uint32_t TexType(std::uint32_t descriptor)
{
    static constexpr std::uint32_t kComponents[4] = {2, 3, 4, 1};
    const std::uint32_t components = kComponents[descriptor & 3];
    switch ((descriptor >> 2) & 3)
    {
    case 0:
        return D3DDECLTYPE_FLOAT1 + components - 1;
    case 1:
        return components == 2 ? D3DDECLTYPE_FLOAT16_2 : components == 4 ? D3DDECLTYPE_FLOAT16_4 : D3DDECLTYPE_UNUSED;
    case 2:
        return D3DDECLTYPE_UBYTE4;
    default:
        return D3DDECLTYPE_UBYTE4N;
    }
}

// Walks the code in layout order; false for an invalid combination.
bool Build(std::uint64_t code, Builder& b)
{
    const std::uint32_t positions = Field(code, 0, 7);
    if (positions > 4)
        return false;
    if (positions != 0)
    {
        if ((code & kVfPositionHalf) != 0)
        {
            if (positions != 2 && positions != 4)
                return false;
            b.Add(Element(D3DDECLUSAGE_POSITION, 0), positions == 2 ? D3DDECLTYPE_FLOAT16_2 : D3DDECLTYPE_FLOAT16_4);
        }
        else
        {
            b.Add(Element(D3DDECLUSAGE_POSITION, 0), D3DDECLTYPE_FLOAT1 + positions - 1);
        }
    }
    const std::uint32_t weights = Field(code, kVfWeightCountShift, 7);
    if (weights != 0)
    {
        if (weights > 4)
            return false;
        switch (Field(code, kVfWeightTypeShift, 3))
        {
        case 0:
            b.Add(Element(D3DDECLUSAGE_BLENDWEIGHT, 0), D3DDECLTYPE_FLOAT1 + weights - 1);
            break;
        case 1:
            if (weights != 2 && weights != 4)
                return false;
            b.Add(Element(D3DDECLUSAGE_BLENDWEIGHT, 0), weights == 2 ? D3DDECLTYPE_FLOAT16_2 : D3DDECLTYPE_FLOAT16_4);
            break;
        case 3:
            b.Add(Element(D3DDECLUSAGE_BLENDWEIGHT, 0), D3DDECLTYPE_UBYTE4N);
            break;
        default:
            return false;
        }
    }
    if ((code & kVfBlendIndices) != 0)
        b.Add(Element(D3DDECLUSAGE_BLENDINDICES, 0), D3DDECLTYPE_UBYTE4);
    if ((code & kVfNormal) != 0)
        b.Add(Element(D3DDECLUSAGE_NORMAL, 0), NormalType(Field(code, kVfNormalTypeShift, 3)));
    if ((code & kVfTangent) != 0)
        b.Add(Element(D3DDECLUSAGE_TANGENT, 0), NormalType(Field(code, kVfTangentTypeShift, 3)));
    if ((code & kVfBinormal) != 0)
        b.Add(Element(D3DDECLUSAGE_BINORMAL, 0),
              (code & kVfBinormalHalf) != 0 ? D3DDECLTYPE_FLOAT16_4 : D3DDECLTYPE_FLOAT3);
    if ((code & kVfPointSize) != 0)
        b.Add(Element(D3DDECLUSAGE_PSIZE, 0), D3DDECLTYPE_FLOAT1);
    if ((code & kVfTessFactor) != 0)
        b.Add(Element(D3DDECLUSAGE_TESSFACTOR, 0), D3DDECLTYPE_FLOAT1);
    if ((code & kVfDiffuse) != 0)
    {
        const std::uint32_t type = ColourType(Field(code, kVfDiffuseTypeShift, 3));
        if (type == D3DDECLTYPE_UNUSED)
            return false;
        b.Add(Element(D3DDECLUSAGE_COLOR, 0), type);
    }
    if ((code & kVfSpecular) != 0)
    {
        const std::uint32_t type = ColourType(Field(code, kVfSpecularTypeShift, 3));
        if (type == D3DDECLTYPE_UNUSED)
            return false;
        b.Add(Element(D3DDECLUSAGE_COLOR, 1), type);
    }
    const std::uint32_t sets = Field(code, kVfTexCountShift, 0xF);
    if (sets > static_cast<std::uint32_t>(kVfTexPositions))
        return false;
    if ((code & kVfTexDescriptors) == 0)
    {
        for (std::uint32_t k = 0; k < sets; ++k)
            b.Add(Element(D3DDECLUSAGE_TEXCOORD, k), D3DDECLTYPE_FLOAT2);
        return true;
    }
    std::uint32_t written = 0;
    for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(kVfTexPositions) && written < sets; ++k)
    {
        const std::uint32_t descriptor = Field(code, kVfTexDescriptorShift + 4 * static_cast<int>(k), 0xF);
        if (descriptor == 0xF)
            continue;
        const std::uint32_t type = TexType(descriptor);
        if (type == D3DDECLTYPE_UNUSED)
            return false;
        b.Add(Element(D3DDECLUSAGE_TEXCOORD, k), type);
        ++written;
    }
    return written == sets;
}

// ---- name parsing ----

struct Cursor
{
    const char* p;
    bool Take(char c)
    {
        if (*p != c)
            return false;
        ++p;
        return true;
    }
    bool Take(const char* text)
    {
        const char* q = p;
        for (; *text != '\0'; ++text, ++q)
        {
            if (*q != *text)
                return false;
        }
        p = q;
        return true;
    }
};

// Normal, tangent: N, Nh, Nu, Ns -> present with type 0, 1, 2, 3.
bool ParseNormalLike(Cursor& c, char letter, std::uint64_t present, int typeShift, std::uint64_t& code)
{
    if (!c.Take(letter))
        return false;
    std::uint64_t type = 0;
    if (c.Take('h'))
        type = 1;
    else if (c.Take('u'))
        type = 2;
    else if (c.Take('s'))
        type = 3;
    code |= present | (type << typeShift);
    return true;
}

// Diffuse, specular: Df, Dh, D -> type 0, 1, 3.
void ParseColour(Cursor& c, char letter, std::uint64_t present, int typeShift, std::uint64_t& code)
{
    if (!c.Take(letter))
        return;
    std::uint64_t type = 3;
    if (c.Take('f'))
        type = 0;
    else if (c.Take('h'))
        type = 1;
    code |= present | (type << typeShift);
}

// One layout after its "GS"; false when it is malformed.
bool ParseLayout(Cursor& c, std::uint64_t& code)
{
    code = 0;
    // Position: P0..P4, P2h, P4h; P followed by anything else, or no P, is three floats.
    std::uint64_t positions = 3;
    if (c.Take('P'))
    {
        const char d = *c.p;
        if (d >= '0' && d <= '4')
        {
            ++c.p;
            positions = static_cast<std::uint64_t>(d - '0');
            if ((d == '2' || d == '4') && c.Take('h'))
                code |= kVfPositionHalf;
        }
    }
    code |= positions;
    // Weights: W1..W4, W2h, W4h, W4n; W followed by anything else is one float.
    if (c.Take('W'))
    {
        const char d = *c.p;
        std::uint64_t count = 1;
        std::uint64_t type = 0;
        if (d >= '1' && d <= '4')
        {
            ++c.p;
            count = static_cast<std::uint64_t>(d - '0');
            if ((d == '2' || d == '4') && c.Take('h'))
                type = 1;
            else if (d == '4' && c.Take('n'))
                type = 3;
        }
        code |= (count << kVfWeightCountShift) | (type << kVfWeightTypeShift);
    }
    if (c.Take('I'))
        code |= kVfBlendIndices;
    ParseNormalLike(c, 'N', kVfNormal, kVfNormalTypeShift, code);
    ParseNormalLike(c, 'T', kVfTangent, kVfTangentTypeShift, code);
    if (c.Take('B'))
    {
        if (c.Take('h'))
            code |= 0x30000;
        else if (c.Take('u'))
            code |= 0x50000;
        else if (c.Take('s'))
            code |= 0x70000;
        else
            code |= 0x10000;
    }
    if (c.Take('Z'))
        code |= kVfPointSize;
    if (c.Take('F'))
        code |= kVfTessFactor;
    ParseColour(c, 'D', kVfDiffuse, kVfDiffuseTypeShift, code);
    ParseColour(c, 'S', kVfSpecular, kVfSpecularTypeShift, code);
    if (!c.Take("VTX"))
        return false;
    std::uint64_t sets = 1;
    if (*c.p >= '0' && *c.p <= '8')
        sets = static_cast<std::uint64_t>(*c.p++ - '0');
    code |= sets << kVfTexCountShift;
    if (*c.p != '_')
        return true;
    if (c.p[1] == 'G' || sets == 0)
    {
        ++c.p; // ends the layout without descriptors
        return true;
    }
    ++c.p;
    // One descriptor per used set; '0' marks an unused position.
    std::uint64_t high = 0xFFFFFFFFull;
    std::uint64_t used = 0;
    int position = 0;
    while (used < sets)
    {
        if (position >= kVfTexPositions)
            return false;
        const char d = *c.p;
        if (d < '0' || d > '4')
            return false;
        ++c.p;
        std::uint64_t descriptor = 0xF;
        if (d != '0')
        {
            static constexpr std::uint64_t kComponentCode[5] = {0, 3, 0, 1, 2};
            std::uint64_t type = 0;
            if ((d == '2' || d == '4') && c.Take('h'))
                type = 1;
            else if (d == '4' && c.Take('u'))
                type = 2;
            else if (d == '4' && c.Take('n'))
                type = 3;
            descriptor = kComponentCode[d - '0'] | (type << 2);
            ++used;
        }
        const int shift = 4 * position;
        high = (high & ~(0xFull << shift)) | (descriptor << shift);
        ++position;
    }
    code |= kVfTexDescriptors | (high << kVfTexDescriptorShift);
    c.Take('_'); // a trailing underscore
    return true;
}

} // namespace

int VertexFormat_ParseName(const char* text, std::uint64_t* codes, int capacity)
{
    if (text == nullptr || codes == nullptr)
        return 0;
    Cursor c{text};
    int count = 0;
    while (true)
    {
        if (!c.Take("GS"))
            return 0;
        std::uint64_t code = 0;
        if (!ParseLayout(c, code) || count >= capacity)
            return 0;
        codes[count++] = code;
        if (*c.p != 'G')
            return count;
    }
}

std::uint32_t VertexFormat_Stride(std::uint64_t code)
{
    Builder b{nullptr};
    return Build(code, b) ? b.offset : 0;
}

int VertexFormat_BuildElements(std::uint64_t code, VertexElement* elements, std::uint32_t* stride)
{
    Builder b{elements};
    if (!Build(code, b) || b.count > kVertexElementsMax)
    {
        if (stride != nullptr)
            *stride = 0;
        if (elements != nullptr)
            elements[0] = {kVertexElementEnd, 0, 0, 0};
        return 0;
    }
    if (elements != nullptr)
        elements[b.count] = {kVertexElementEnd, 0, 0, 0};
    if (stride != nullptr)
        *stride = b.offset;
    return b.count;
}
