#include "physics/collision/gctd.h"

#include "core/diagnostics.h"

#include <memory>
#include <new>

namespace gctd
{

// The seven section offset fields, as file offsets.
inline constexpr std::uint32_t kNodesField = 0x10;
inline constexpr std::uint32_t kPrimitivesField = 0x18;
inline constexpr std::uint32_t kNodeBoundsField = 0x20;
inline constexpr std::uint32_t kPrimitiveBoundsField = 0x24;
inline constexpr std::uint32_t kVectorsField = 0x28;
inline constexpr std::uint32_t kPartNamesField = 0x64;
inline constexpr std::uint32_t kPartMatricesField = 0x68;
inline constexpr std::uint32_t kOffsetFields[] = {kNodesField,           kPrimitivesField, kNodeBoundsField,
                                                  kPrimitiveBoundsField, kVectorsField,    kPartNamesField,
                                                  kPartMatricesField};

// Reads an image in either state and order without writing to it.
struct Reader
{
    const std::uint8_t* base;
    std::uint32_t size; // the image's extent (its size field once that is checked)
    bool big;
    bool fixed;

    std::uint32_t Word(std::uint64_t offset) const
    {
        std::uint32_t v;
        std::memcpy(&v, base + offset, 4);
        return big ? __builtin_bswap32(v) : v;
    }
    // A section's file offset: the stored offset, or for a fixed-up image the field's self-relative
    // offset turned back. Returns false for a fixed-up field that points outside the image.
    bool Section(std::uint32_t field, std::uint32_t* offset) const
    {
        const std::uint32_t raw = Word(field);
        if (!fixed || raw == 0)
        {
            *offset = raw;
            return true;
        }
        const std::int64_t target = static_cast<std::int64_t>(field) + static_cast<std::int32_t>(raw);
        if (target <= 0 || target > static_cast<std::int64_t>(size))
            return false;
        *offset = static_cast<std::uint32_t>(target);
        return true;
    }
};

struct Layout
{
    std::uint32_t version, size, nodeCount, primitiveCount, stackSize, partCount;
    std::uint32_t nodes, primitives, nodeBounds, primitiveBounds, vectors, partNames, partMatrices;
    std::uint32_t wordsEnd; // sections of 32-bit words end here (the part names follow)
};

inline bool Fits(std::uint64_t offset, std::uint64_t count, std::uint64_t elementSize, std::uint64_t end)
{
    return offset <= end && count <= (end - offset) / elementSize;
}

// A section of `count` records: absent only when empty; otherwise inside the word area, aligned.
inline const char* CheckSection(std::uint32_t offset, std::uint64_t count, std::uint32_t elementSize,
                                std::uint32_t alignment, const Layout& l)
{
    if (count == 0)
        return nullptr;
    if (offset == 0)
        return "a section with records has no offset";
    if (offset < kGctdHeaderSize || !Fits(offset, count, elementSize, l.wordsEnd))
        return "a section runs past the end of the image";
    if (offset % alignment != 0)
        return "a section is misaligned";
    return nullptr;
}

// How many vector indices a primitive kind names, and in which fields.
inline int VectorFields(std::uint32_t kind, const int** fields)
{
    static constexpr int kTriangle[] = {0, 1, 2, 4};
    static constexpr int kQuad[] = {0, 1, 2, 3, 4};
    static constexpr int kBox[] = {0};
    static constexpr int kOriented[] = {0, 1, 2};
    switch (kind)
    {
    case 1:
        *fields = kTriangle;
        return 4;
    case 2:
        *fields = kQuad;
        return 5;
    case 3:
        *fields = kBox;
        return 1;
    case 4:
        *fields = kOriented;
        return 3;
    default:
        *fields = nullptr;
        return -1;
    }
}

const char* CheckHeader(const Reader& r, std::uint32_t given, Layout* l)
{
    l->version = r.Word(0x08);
    l->size = r.Word(0x0C);
    if (l->size < kGctdHeaderSize || l->size > given)
        return "the size field does not match the image";
    if (l->size % 4 != 0)
        return "the size field is not a whole number of words";
    l->nodeCount = r.Word(0x14);
    l->primitiveCount = r.Word(0x1C);
    l->stackSize = r.Word(0x34);
    l->partCount = r.Word(0x60);
    if (l->partCount > kGctdMaxParts)
        return "more than 64 parts";
    if (32 * l->partCount > l->size - kGctdHeaderSize)
        return "the part names run past the start of the data";
    l->wordsEnd = l->size - 32 * l->partCount;
    Reader extent = r;
    extent.size = l->size;
    std::uint32_t* offsets[] = {&l->nodes,   &l->primitives, &l->nodeBounds,  &l->primitiveBounds,
                                &l->vectors, &l->partNames,  &l->partMatrices};
    for (int i = 0; i < 7; ++i)
        if (!extent.Section(kOffsetFields[i], offsets[i]))
            return "a fixed-up offset points outside the image";
    if (const char* e = CheckSection(l->nodes, l->nodeCount, 16, 4, *l))
        return e;
    if (const char* e = CheckSection(l->primitives, l->primitiveCount, 32, 16, *l))
        return e;
    const std::uint64_t boundsCount = static_cast<std::uint64_t>(l->nodeCount) + l->primitiveCount;
    if (const char* e = CheckSection(l->nodeBounds, boundsCount, 32, 16, *l))
        return e;
    if (l->primitiveCount != 0 && static_cast<std::uint64_t>(l->primitiveBounds) !=
                                      static_cast<std::uint64_t>(l->nodeBounds) + 32ull * l->nodeCount)
        return "the primitive bounds do not follow the node bounds";
    if (l->partCount != 0)
    {
        if (l->partNames != l->wordsEnd)
            return "the part names are not the last bytes of the image";
        if (l->nodeCount == 0)
            return "parts without a tree";
    }
    else if (l->partNames > l->size)
    {
        return "the part names lie past the end of the image";
    }
    if (l->partMatrices != 0)
    {
        if (l->partMatrices < kGctdHeaderSize || !Fits(l->partMatrices, l->partCount, 64, l->wordsEnd))
            return "the part matrices run past the end of the image";
        if (l->partMatrices % 16 != 0)
            return "the part matrices are misaligned";
    }
    if (l->vectors != 0 && (l->vectors < kGctdHeaderSize || l->vectors > l->size || l->vectors % 4 != 0))
        return "the vector table lies outside the image or is misaligned";
    return nullptr;
}

const char* CheckPrimitives(const Reader& r, const Layout& l)
{
    for (std::uint32_t i = 0; i < l.primitiveCount; ++i)
    {
        const std::uint64_t at = l.primitives + 32ull * i;
        const std::uint32_t kind = r.Word(at) & 0xF;
        const int* fields;
        const int n = VectorFields(kind, &fields);
        if (n < 0)
            return "a primitive kind outside 1-4";
        for (int k = 0; k < n; ++k)
        {
            const std::uint32_t index = r.Word(at + 8 + 4 * fields[k]);
            // Readers load 16 bytes per 12-byte entry.
            if (l.vectors == 0 || !Fits(l.vectors, static_cast<std::uint64_t>(index) * 12 + 16, 1, l.size))
                return "a vector index out of range";
        }
    }
    return nullptr;
}

// Node links in range, a true tree below the root, part roots inside it and the walk's deepest stack
// within the stack size.
const char* CheckTree(const Reader& r, const Layout& l)
{
    if (l.nodeCount == 0)
        return nullptr;
    for (std::uint32_t i = 0; i < l.nodeCount; ++i)
    {
        const std::uint64_t at = l.nodes + 16ull * i;
        const std::uint64_t count = r.Word(at), first = r.Word(at + 4);
        if (first + count > l.primitiveCount)
            return "a node's primitives lie out of range";
        if (r.Word(at + 8) >= l.nodeCount || r.Word(at + 12) >= l.nodeCount)
            return "a child index out of range";
    }
    std::unique_ptr<std::uint8_t[]> visited(new (std::nothrow) std::uint8_t[l.nodeCount]());
    std::unique_ptr<std::uint32_t[]> stack(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(l.nodeCount) + 2]);
    if (!visited || !stack)
        return "no memory to check the tree";
    // The walk of the mesh queries: [end marker, root]; pop, push the child at +8, then the one at +12.
    std::uint32_t depth = 0;
    stack[depth++] = 0xFFFFFFFFu;
    stack[depth++] = 0;
    visited[0] = 1;
    std::uint32_t deepest = depth;
    while (stack[depth - 1] != 0xFFFFFFFFu)
    {
        const std::uint32_t node = stack[--depth];
        for (int c = 0; c < 2; ++c)
        {
            const std::uint32_t child = r.Word(l.nodes + 16ull * node + 8 + 4 * c);
            if (child == 0)
                continue;
            if (visited[child])
                return "child links loop or share a node";
            visited[child] = 1;
            stack[depth++] = child;
        }
        if (depth > deepest)
            deepest = depth;
    }
    if (deepest > l.stackSize)
        return "the stack size is too small for the tree";
    for (std::uint32_t p = 0; p < l.partCount; ++p)
    {
        const std::uint8_t root = r.base[0xA0 + p];
        if (root >= l.nodeCount || !visited[root])
            return "a part root names no node of the tree";
    }
    return nullptr;
}

} // namespace gctd

HRESULT Gctd_Check(const void* image, std::uint32_t size, const char** reason)
{
    const char* why = nullptr;
    const auto* bytes = static_cast<const std::uint8_t*>(image);
    gctd::Layout layout{};
    if (image == nullptr || size < kGctdHeaderSize)
        why = "shorter than the header";
    else if (reinterpret_cast<std::uintptr_t>(image) % 16 != 0)
        why = "the image is not 16-byte aligned";
    else
    {
        std::uint32_t magic;
        std::memcpy(&magic, bytes, 4);
        const bool fixed = bytes[7] == kGctdFixedUp;
        const gctd::Reader reader{bytes, size, !fixed && bytes[5] != 0, fixed};
        if (magic != kGctdMagic)
            why = "not a GCTD image";
        else if (fixed && bytes[5] != 0)
            why = "fixed up yet marked big-endian";
        else if (!(why = gctd::CheckHeader(reader, size, &layout)))
        {
            const gctd::Reader extent{bytes, layout.size, reader.big, fixed};
            if (!(why = gctd::CheckPrimitives(extent, layout)))
                why = gctd::CheckTree(extent, layout);
        }
    }
    if (reason != nullptr)
        *reason = why;
    return why == nullptr ? S_OK : E_FAIL;
}

namespace gctd
{

void SwapWords(std::uint8_t* at, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i, at += 4)
    {
        std::uint32_t v;
        std::memcpy(&v, at, 4);
        v = __builtin_bswap32(v);
        std::memcpy(at, &v, 4);
    }
}

void SwapHalf(std::uint8_t* at)
{
    std::uint16_t v;
    std::memcpy(&v, at, 2);
    v = __builtin_bswap16(v);
    std::memcpy(at, &v, 2);
}

} // namespace gctd

HRESULT Gctd_Fixup(void* image, std::uint32_t size)
{
    const char* reason = nullptr;
    if (FAILED(Gctd_Check(image, size, &reason)))
    {
        Diag_Print("gctd: rejected: %s\n", reason);
        return E_FAIL;
    }
    auto* bytes = static_cast<std::uint8_t*>(image);
    auto* header = static_cast<GctdHeader*>(image);
    if (header->fixedUp == kGctdFixedUp)
        return 1;
    if (header->bigEndian != 0)
    {
        std::uint32_t sizeField;
        std::memcpy(&sizeField, bytes + 0x0C, 4);
        const std::uint32_t data = __builtin_bswap32(sizeField) - kGctdHeaderSize;
        gctd::SwapWords(bytes + 0x08, 38);
        gctd::SwapHalf(bytes + 0xE0);
        const std::uint32_t n = header->partCount;
        for (std::uint32_t p = 0; p < n; ++p)
            gctd::SwapHalf(bytes + header->size - 32 * (n - p));
        gctd::SwapWords(bytes + kGctdHeaderSize, (data - 32 * n) / 4);
        header->bigEndian = 0;
    }
    // Offsets become self-relative: the image stays valid wherever it is moved to.
    for (std::uint32_t field : gctd::kOffsetFields)
    {
        std::uint32_t offset;
        std::memcpy(&offset, bytes + field, 4);
        const std::int32_t relative = offset == 0 ? 0 : static_cast<std::int32_t>(offset - field);
        std::memcpy(bytes + field, &relative, 4);
    }
    const std::uint32_t count = header->primitiveCount;
    if (header->version < kGctdVersionMaskInBounds)
    {
        // Older files hold the attribute and the type mask in each other's place.
        for (std::uint32_t i = 0; i < count; ++i)
        {
            GctdPrimitive& prim = header->primitives[i];
            GctdBounds& bounds = header->primitiveBounds[i];
            const std::uint32_t oldAttribute = prim.attribute;
            prim.attribute = GctdBounds_TypeMask(bounds) & 0x7FFFFFFFu;
            GctdBounds_SetTypeMask(bounds, oldAttribute | 0x80000000u);
        }
    }
    if (header->version < kGctdVersionIndexed)
    {
        for (std::uint32_t i = 0; i < count; ++i)
        {
            GctdPrimitive& prim = header->primitives[i];
            prim.descriptor = (prim.descriptor & ~0x3FFFF0u) | ((i << 4) & 0x3FFFF0u);
        }
    }
    header->fixedUp = kGctdFixedUp;
    return 0;
}

std::uint32_t Gctd_ConvertTypeMask(std::uint32_t mask, std::uint32_t version)
{
    if (version <= kGctdVersionOldMasks)
    {
        if (mask & 0x400)
            mask |= 0x140F;
        mask |= 0xFFF00000u;
    }
    if (mask & 0x400)
        mask |= 0x3000;
    else
        mask &= ~0x3000u;
    return mask;
}

void Gctd_ConvertTypeMasks(GctdHeader* image)
{
    image->typeMask = Gctd_ConvertTypeMask(image->typeMask, image->version);
    GctdBounds* bounds = image->nodeBounds.Get();
    if (bounds == nullptr)
        return;
    const std::uint32_t n = image->nodeCount + image->primitiveCount;
    for (std::uint32_t i = 0; i < n; ++i)
        GctdBounds_SetTypeMask(bounds[i], Gctd_ConvertTypeMask(GctdBounds_TypeMask(bounds[i]), image->version));
}
