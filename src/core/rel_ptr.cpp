#include "core/rel_ptr.h"

#include "core/diagnostics.h"

#include <cstring>

bool Image_RangeValid(const FixUpImage& image, std::uint64_t offset, std::uint64_t count, std::uint64_t elementSize)
{
    if (image.base == nullptr || image.size > kFixUpImageMaxSize || offset > image.size)
        return false;
    std::uint64_t room = image.size - offset;
    // count * elementSize <= room, without forming a product that could overflow.
    return elementSize == 0 || count <= room / elementSize;
}

HRESULT RelPtr_FixUpField(const FixUpImage& image, void* field, std::uint32_t count, std::uint32_t elementSize,
                          std::uint32_t elementAlign, const RelPtrRule& rule)
{
    auto fieldAddress = reinterpret_cast<std::uintptr_t>(field);
    auto baseAddress = reinterpret_cast<std::uintptr_t>(image.base);
    if (image.base == nullptr || image.size > kFixUpImageMaxSize || image.size < 4u || fieldAddress < baseAddress ||
        fieldAddress - baseAddress > image.size - 4u || fieldAddress % 4 != 0)
    {
        Diag_Print("fix-up: offset field lies outside the image\n");
        return E_INVALIDARG;
    }
    std::uint32_t fieldOffset = static_cast<std::uint32_t>(fieldAddress - baseAddress);

    std::uint32_t stored;
    std::memcpy(&stored, field, sizeof stored);
    if ((rule.null == RelPtrNull::Zero && stored == 0) || (rule.null == RelPtrNull::AllOnes && stored == 0xFFFFFFFFu))
    {
        std::int32_t none = 0;
        std::memcpy(field, &none, sizeof none);
        return S_OK;
    }

    std::uint64_t target = std::uint64_t{rule.origin} + stored;
    if (!Image_RangeValid(image, target, count, elementSize))
    {
        Diag_Print("fix-up: field at 0x%X: offset 0x%X + 0x%X (%u x %u bytes) lies outside the %u-byte image\n",
                   fieldOffset, rule.origin, stored, count, elementSize, image.size);
        return E_FAIL;
    }
    if (elementAlign > 1 && (baseAddress + target) % elementAlign != 0)
    {
        Diag_Print("fix-up: field at 0x%X: target 0x%llX is not %u-byte aligned\n", fieldOffset,
                   static_cast<unsigned long long>(target), elementAlign);
        return E_FAIL;
    }
    if (target == fieldOffset)
    {
        Diag_Print("fix-up: field at 0x%X designates itself\n", fieldOffset);
        return E_FAIL;
    }
    // Both ends lie inside an image of at most 2 GiB, so the distance fits 32 bits.
    auto relative = static_cast<std::int32_t>(static_cast<std::int64_t>(target) - fieldOffset);
    std::memcpy(field, &relative, sizeof relative);
    return S_OK;
}
