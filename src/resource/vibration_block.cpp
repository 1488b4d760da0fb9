#include "resource/vibration_block.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "resource/resource_loader.h"

HRESULT Vibp_Fixup(void* block, std::uint32_t size)
{
    if (block == nullptr || size < sizeof(BinHeader) || static_cast<const BinHeader*>(block)->magic != kVibpMagic)
        return E_FAIL;
    auto* vibp = static_cast<VibpBlock*>(block);
    if (vibp->header.fixedUp != 0)
        return S_FALSE;
    if (size < sizeof(VibpBlock))
    {
        Diag_Print("VIBP: %u bytes cannot hold the header\n", size);
        return E_FAIL;
    }
    const bool bigEndian = Bin_IsBigEndian(block);
    if (bigEndian)
        Bin_Swap32(&vibp->header.version, 6);
    const FixUpImage image = Bin_Image(block, size);
    const std::uint32_t n = vibp->patternCount;
    const std::uint32_t version = vibp->header.version;
    if (FAILED(Bin_Relocate(image, vibp->names, n, RelPtrNull::Never)) ||
        FAILED(Bin_Relocate(image, vibp->patterns, n, RelPtrNull::Never)))
        return E_FAIL;
    // Every table is taken right after its check: a later swap of a hostile block may run over the
    // field it came from.
    NameKey* names = vibp->names.Get();
    RelPtr<VibPattern>* table = vibp->patterns.Get();
    if (bigEndian)
        Bin_Swap32(table, n);
    // Current big-endian files and old little-endian files store the name's first field swapped.
    if (bigEndian == (version >= kVibpCurrentVersion))
        for (std::uint32_t i = 0; i < n; ++i)
            Bin_Swap16(&names[i].sum, 1);
    for (std::uint32_t i = 0; i < n; ++i)
    {
        if (FAILED(Bin_Relocate(image, table[i], 1, RelPtrNull::Never)))
            return E_FAIL;
        VibPattern* pattern = table[i].Get();
        if (bigEndian)
            Bin_Swap32(pattern, 8);
        const std::uint32_t counts[2] = {pattern->countA, pattern->countB};
        if (FAILED(Bin_Relocate(image, pattern->stepsA, counts[0], RelPtrNull::Never)))
            return E_FAIL;
        RelPtr<VibStep>* const stepsA = pattern->stepsA.Get();
        if (FAILED(Bin_Relocate(image, pattern->stepsB, counts[1], RelPtrNull::Never)))
            return E_FAIL;
        RelPtr<VibStep>* const stepsB = pattern->stepsB.Get();
        RelPtr<VibStep>* const tables[2] = {stepsA, stepsB};
        for (int t = 0; t < 2; ++t)
        {
            RelPtr<VibStep>* steps = tables[t];
            if (bigEndian)
                Bin_Swap32(steps, counts[t]);
            for (std::uint32_t s = 0; s < counts[t]; ++s)
            {
                if (FAILED(Bin_Relocate(image, steps[s], 1, RelPtrNull::Never)))
                    return E_FAIL;
                if (bigEndian)
                    Bin_Swap32(steps[s].Get(), 4);
            }
        }
    }
    // The flag is cleared first: a hostile block may lay a table over the header, and the check below
    // must see the bytes as they will stay. Swapped steps or tables may lie over records read earlier.
    vibp->header.bigEndian = 0;
    if (vibp->patternCount != n || !Bin_Holds(image, vibp->names, n) || !Bin_Holds(image, vibp->patterns, n))
        return E_FAIL;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const RelPtr<VibPattern>& entry = vibp->patterns[i];
        if (!entry || !Bin_Holds(image, entry, 1))
            return E_FAIL;
        const VibPattern* pattern = entry.Get();
        if (!Bin_Holds(image, pattern->stepsA, pattern->countA) || !Bin_Holds(image, pattern->stepsB, pattern->countB))
            return E_FAIL;
        const RelPtr<RelPtr<VibStep>>* tables[2] = {&pattern->stepsA, &pattern->stepsB};
        const std::uint32_t counts[2] = {pattern->countA, pattern->countB};
        for (int t = 0; t < 2; ++t)
        {
            const RelPtr<VibStep>* steps = tables[t]->Get();
            if (counts[t] != 0 && steps == nullptr)
                return E_FAIL;
            for (std::uint32_t s = 0; s < counts[t]; ++s)
                if (!steps[s] || !Bin_Holds(image, steps[s], 1))
                    return E_FAIL;
        }
    }
    return S_OK;
}

VibParamRequest::VibParamRequest(const char* path)
{
    FileResource_Init(0, this, path, kHeapGlobal);
}

HRESULT VibParamRequest::Parse(void* image, std::uint32_t size)
{
    if (image == nullptr || size < sizeof(BinHeader) || static_cast<const BinHeader*>(image)->magic != kVibpMagic)
        return E_FAIL;
    // A block that says it is fixed up already is accepted as it is; its offsets were never checked
    // here, so no pattern is read from it.
    const HRESULT result = Vibp_Fixup(image, size);
    block = result == S_OK ? static_cast<VibpBlock*>(image) : nullptr;
    return FAILED(result) ? result : S_OK;
}

VibParamRequest* VibParamRequest_Create(const char* path)
{
    auto* request = Request_New<VibParamRequest>(path);
    if (request != nullptr)
        ResourceLoader_EnqueueGlobal(request);
    return request;
}

const VibPattern* VibParam_Pattern(const VibParamRequest* request, std::uint32_t index)
{
    if (request == nullptr || request->block == nullptr || index >= kVibServicePatterns ||
        index >= request->block->patternCount)
        return nullptr;
    return request->block->patterns[index].Get();
}
