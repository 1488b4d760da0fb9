#include "animation/motion_bank.h"

#include "animation/motion_file_entry.h"
#include "animation/motion_loading.h"
#include "core/diagnostics.h"
#include "core/heap.h"

#include <cmath>
#include <cstring>

namespace motion_bank
{

constexpr std::uint32_t kTagMAP1 = ChunkTag("MAP1");
constexpr std::uint32_t kTagHED0 = ChunkTag("HED0");
constexpr std::uint32_t kTagNOD3 = ChunkTag("NOD3");
constexpr std::uint32_t kTagNDT0 = ChunkTag("NDT0");
constexpr std::uint32_t kTagMIR0 = ChunkTag("MIR0");
constexpr std::uint32_t kTagMIR1 = ChunkTag("MIR1");
constexpr std::uint32_t kTagRMN0 = ChunkTag("RMN0");
constexpr std::uint32_t kTagOPE0 = ChunkTag("OPE0");
constexpr std::uint32_t kOpenedOnly[] = {ChunkTag("ADJ0"), ChunkTag("COL0"), ChunkTag("EYE0"),
                                         ChunkTag("FCE0"), ChunkTag("NDM0"), ChunkTag("RGD0")};
// Parents are int16 and name a bone before the child, so bone counts stay below 0x8000.
constexpr std::uint32_t kMaxBones = 0x7FFF;
constexpr std::uint32_t kOpeRecordBytes = 32;

// Opens a known chunk; true when it is open (and must be closed), whatever its size.
bool OpenChunk(ChunkReader* r, std::uint32_t tag)
{
    const std::int32_t depth = r->depth;
    ChunkReader_BeginChunk(r, tag);
    return r->depth > depth;
}

void CloseChunk(ChunkReader* r, std::uint32_t tag)
{
    if (r->currentTag == tag)
        ChunkReader_EndChunk(r);
}

// Bytes left to read in the open chunk.
std::uint32_t BytesLeft(const ChunkReader* r)
{
    const std::int32_t left = ChunkReader_Limit(r) - r->position;
    return left > 0 ? static_cast<std::uint32_t>(left) : 0;
}

void ReadNodes(MotionBank* bank, ChunkReader* r, const std::uint8_t* headerBlob)
{
    const std::uint32_t n = ChunkReader_ReadU32(r);
    const std::uint32_t m = ChunkReader_ReadU32(r);
    if (n > kMaxBones)
    {
        ChunkReader_Fail(r, "\"NOD3\" bone count past 32767");
        return;
    }
    if (std::uint64_t{n} * 8 + std::uint64_t{m} * 2 > BytesLeft(r))
    {
        ChunkReader_Fail(r, "\"NOD3\" tables run past their chunk");
        return;
    }
    bank->boneFlags = reinterpret_cast<const UnalignedU32*>(ChunkReader_SwapU32Array(r, n));
    bank->parents = reinterpret_cast<const UnalignedS16*>(ChunkReader_SwapU16Array(r, n));
    bank->boneValues2 = reinterpret_cast<const UnalignedU16*>(ChunkReader_SwapU16Array(r, n));
    bank->extraTable = reinterpret_cast<const UnalignedU16*>(ChunkReader_SwapU16Array(r, m));
    MotionBank_SetBoneCount(n, bank);
    bank->extraCount = static_cast<std::int32_t>(m);
    bank->headerBlob = headerBlob;
    bank->nodeCount = n;
}

void ReadRestOffsets(MotionBank* bank, ChunkReader* r)
{
    const std::uint32_t k = ChunkReader_ReadU32(r);
    const float s = ChunkReader_ReadF32(r);
    ChunkReader_SkipBytes(r, 8);
    if (r->error != nullptr)
        return;
    if (std::uint64_t{k} * 16 > BytesLeft(r))
    {
        ChunkReader_Fail(r, "\"NDT0\" entries run past their chunk");
        return;
    }
    bank->restOffsets = reinterpret_cast<const UnalignedS16*>(ChunkReader_SwapU16Array(r, 8 * k));
    bank->restOffsetCount = k;
    // A scale of 0 (or one whose inverse is not a number) keeps the default rather than infinity.
    const float inverse = 1.0f / s;
    bank->restOffsetScale = s != 0.0f && std::isfinite(inverse) ? inverse : kRestOffsetScaleDefault;
}

void ReadMirror(MotionBank* bank, ChunkReader* r, bool withCodes)
{
    const std::uint32_t c = ChunkReader_ReadU32(r);
    if (r->error != nullptr)
        return;
    if (c > bank->boneCount)
    {
        ChunkReader_Fail(r, "mirror entries past the bone count");
        return;
    }
    for (std::uint32_t i = 0; i < c && r->error == nullptr; ++i)
    {
        bank->mirrorBone.data[i] = static_cast<std::int16_t>(ChunkReader_ReadU16(r));
        bank->mirrorCode.data[i] = withCodes ? static_cast<std::int16_t>(ChunkReader_ReadU16(r)) : 0;
    }
}

void ReadNames(MotionBank* bank, ChunkReader* r)
{
    const std::uint32_t c = ChunkReader_ReadU32(r);
    const std::uint8_t* names = r->image + r->position;
    const std::uint8_t* end = r->image + ChunkReader_Limit(r);
    if (r->error != nullptr)
        return;
    if (c > kMaxBones)
    {
        ChunkReader_Fail(r, "\"RMN0\" name count past 32767");
        return;
    }
    CloseChunk(r, kTagRMN0);
    MotionBank_SetBoneCount(c, bank);
    if (MotionBank_IndexBoneNames(names, end, bank, c) != c)
        ChunkReader_Fail(r, "a bone name runs past \"RMN0\" or lacks its terminating zero");
}

void ReadConstraints(MotionBank* bank, ChunkReader* r)
{
    const std::uint32_t c = ChunkReader_ReadU32(r);
    ChunkReader_SkipBytes(r, 4);
    if (r->error != nullptr)
        return;
    if (std::uint64_t{c} * kOpeRecordBytes > BytesLeft(r))
    {
        ChunkReader_Fail(r, "\"OPE0\" records run past their chunk");
        return;
    }
    if (!ConstraintArray_Resize(&bank->constraints, c))
    {
        ChunkReader_Fail(r, "no memory for the constraint records");
        return;
    }
    for (std::uint32_t i = 0; i < c; ++i)
    {
        ConstraintRecord& record = bank->constraints.data[i];
        record.type = ChunkReader_ReadU16(r);
        record.bone0 = static_cast<std::int16_t>(ChunkReader_ReadU16(r));
        std::int16_t* inputs[4] = {&record.bone1, &record.bone2, &record.bone3, &record.bone4};
        for (std::int16_t* bone : inputs)
        {
            const auto value = static_cast<std::int16_t>(ChunkReader_ReadU16(r));
            *bone = value < 0 ? 0 : value; // bone 0 in an input field means unused
        }
        record.reserved = 0;
        ChunkReader_SkipBytes(r, 20);
        // The constraint types have no load work of their own; their hooks are the player's.
    }
}

// Once parsed, every per-bone table must cover every bone and every bone reference name one.
const char* CheckBank(const MotionBank* bank)
{
    const std::uint32_t n = bank->boneCount;
    if (n != 0 && bank->nodeCount < n)
        return "the bone tables of \"NOD3\" miss bones";
    if (bank->restOffsets != nullptr && bank->restOffsetCount < n)
        return "the rest offsets of \"NDT0\" miss bones";
    if (bank->boneNames != nullptr && bank->boneNameCount < n)
        return "the names of \"RMN0\" miss bones";
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const std::int32_t parent = bank->parents[i];
        if (parent != -1 && (parent < 0 || static_cast<std::uint32_t>(parent) >= i))
            return "a parent bone is out of range or not before its child";
        const std::int32_t mirror = bank->mirrorBone.data[i];
        if (mirror != -1 && (mirror < 0 || static_cast<std::uint32_t>(mirror) >= n))
            return "a mirror bone is out of range";
    }
    for (std::uint32_t i = 0; i < bank->constraints.count; ++i)
    {
        const ConstraintRecord& c = bank->constraints.data[i];
        const std::int32_t bones[5] = {static_cast<std::uint16_t>(c.bone0), c.bone1, c.bone2, c.bone3, c.bone4};
        for (int b = 0; b < 5; ++b)
        {
            // An unused input reads 0, which a bank without bones still accepts.
            if (bones[b] >= static_cast<std::int64_t>(n) && !(b > 0 && bones[b] == 0))
                return "a constraint names a bone out of range";
        }
    }
    return nullptr;
}

void ReadMap(MotionBank* bank, ChunkReader* r, int* result)
{
    if (!OpenChunk(r, kTagMAP1))
        return;
    const std::int32_t end = r->currentEnd;
    const std::uint8_t* headerBlob = nullptr;
    ChunkHeader h;
    while (ChunkReader_NextChunk(r, end, &h))
    {
        bool known = true;
        switch (h.tag)
        {
        case kTagHED0:
        case kTagNOD3:
        case kTagNDT0:
        case kTagMIR0:
        case kTagMIR1:
        case kTagRMN0:
        case kTagOPE0:
            break;
        default:
            known = false;
            for (std::uint32_t tag : kOpenedOnly)
                known = known || tag == h.tag;
        }
        if (!known)
        {
            ChunkReader_SkipChunk(r, h);
            continue;
        }
        if (!OpenChunk(r, h.tag))
            break;
        switch (h.tag)
        {
        case kTagHED0:
            headerBlob = ChunkReader_ReadBlob(r);
            ChunkReader_ReadU16(r);
            break;
        case kTagNOD3:
            ReadNodes(bank, r, headerBlob);
            *result = 1;
            break;
        case kTagNDT0:
            ReadRestOffsets(bank, r);
            break;
        case kTagMIR0:
        case kTagMIR1:
            ReadMirror(bank, r, h.tag == kTagMIR0);
            break;
        case kTagRMN0:
            ReadNames(bank, r);
            break;
        case kTagOPE0:
            ReadConstraints(bank, r);
            break;
        default:
            break;
        }
        CloseChunk(r, h.tag);
    }
    CloseChunk(r, kTagMAP1);
}

} // namespace motion_bank

using namespace motion_bank;

void MotionBank_Construct(MotionBank* bank)
{
    std::memset(static_cast<void*>(bank), 0, sizeof *bank);
    MotionBank_Reset(bank);
}

void MotionBank_Reset(MotionBank* bank)
{
    // Motions resident from the bank's files stop being resident before their images go.
    if (bank->motionSet != nullptr)
    {
        for (std::uint32_t i = 0; i < bank->fileEntries.count; ++i)
            if (bank->fileEntries.data[i] != nullptr)
                MotionBank_UnloadEntryMotions(bank, bank->fileEntries.data[i]);
        for (std::uint32_t i = 0; i < bank->addedEntries.count; ++i)
            if (bank->addedEntries.data[i] != nullptr)
                MotionBank_UnloadEntryMotions(bank, bank->addedEntries.data[i]);
    }
    Mem_Free(bank->image);
    bank->image = nullptr;
    bank->motionSet = nullptr;
    bank->refCount = 0;
    bank->imageSize = 0;
    for (std::uint32_t i = 0; i < bank->fileEntries.count; ++i)
        MotionFileEntry_Delete(bank->fileEntries.data[i]);
    for (std::uint32_t i = 0; i < bank->addedEntries.count; ++i)
        MotionFileEntry_Delete(bank->addedEntries.data[i]);
    bank->fileEntries.count = 0;
    bank->addedEntries.count = 0;
    bank->players.count = 0;
    for (std::uint32_t i = 0; i < bank->constraints.count; ++i)
        ConstraintRecord_Init(&bank->constraints.data[i]);
    bank->constraints.count = 0;
    bank->loaded = 0;
    bank->bankIndex = -1;
    bank->boneCount = 0;
    bank->boneValues2 = nullptr;
    bank->extraTable = nullptr;
    bank->extraCount = 0;
    bank->headerBlob = nullptr;
    bank->boneFlags = nullptr;
    bank->restOffsets = nullptr;
    bank->parents = nullptr;
    bank->mirrorBone.count = 0;
    bank->mirrorCode.count = 0;
    bank->restOffsetScale = kRestOffsetScaleDefault;
    bank->defaultMotionId = kNoMotion;
    Mem_Free(bank->boneNames);
    bank->boneNames = nullptr;
    bank->nodeCount = 0;
    bank->restOffsetCount = 0;
    bank->boneNameCount = 0;
}

void MotionBank_Destruct(MotionBank* bank)
{
    MotionBank_Reset(bank);
    Array_Release(&bank->fileEntries);
    Array_Release(&bank->addedEntries);
    Array_Release(&bank->players);
    Int16Array_Release(&bank->mirrorBone);
    Int16Array_Release(&bank->mirrorCode);
    ConstraintArray_Release(&bank->constraints);
}

void MotionBank_SetBoneCount(std::uint32_t count, MotionBank* bank)
{
    if (count == bank->boneCount)
        return;
    const std::int16_t noBone = -1;
    const std::int16_t noCode = 0;
    // The mirror tables follow the bone count down as well as up.
    if (bank->mirrorBone.count > count)
        bank->mirrorBone.count = count;
    if (bank->mirrorCode.count > count)
        bank->mirrorCode.count = count;
    if (Int16Array_ResizeFill(count, &bank->mirrorBone, &noBone) == 0 ||
        Int16Array_ResizeFill(count, &bank->mirrorCode, &noCode) == 0)
    {
        Diag_Print("MotionBank_SetBoneCount: no memory for %u mirror entries\n", count);
        count = bank->mirrorBone.count < bank->mirrorCode.count ? bank->mirrorBone.count : bank->mirrorCode.count;
    }
    bank->boneCount = count;
}

std::uint32_t MotionBank_IndexBoneNames(const std::uint8_t* blob, const std::uint8_t* end, MotionBank* bank,
                                        std::uint32_t count)
{
    if (count != bank->boneCount)
        return 0;
    Mem_Free(bank->boneNames);
    bank->boneNames = nullptr;
    bank->boneNameCount = 0;
    if (count == 0)
        return 0;
    bank->boneNames = static_cast<const char**>(Mem_Alloc(sizeof(const char*) * count));
    if (bank->boneNames == nullptr)
        return 0;
    const std::uint8_t* p = blob;
    std::uint32_t i = 0;
    for (; i < count; ++i)
    {
        if (end - p < 2)
            break;
        const std::uint32_t length = static_cast<std::uint32_t>(p[0] << 8 | p[1]);
        const std::uint32_t padded = length + (length & 1);
        if (length == 0)
        {
            bank->boneNames[i] = ""; // an absent name: the bone has none
            p += 2;
            continue;
        }
        if (static_cast<std::uint64_t>(end - p) < 2ull + padded ||
            !ChunkBlob_IsName(p + 2, static_cast<std::uint16_t>(length)))
            break;
        bank->boneNames[i] = reinterpret_cast<const char*>(p + 2);
        p += 2 + padded;
    }
    bank->boneNameCount = i;
    return i;
}

int MotionBank_LoadBankFile(MotionBank* bank, ChunkReader* reader)
{
    const std::int32_t size = reader->imageSize;
    bank->image = static_cast<std::uint8_t*>(Mem_Alloc(static_cast<std::size_t>(size > 0 ? size : 1)));
    if (bank->image == nullptr)
    {
        Diag_Print("MotionBank_LoadBankFile: no memory for a %d-byte bank image\n", size);
        return -1;
    }
    if (size > 0)
        std::memcpy(bank->image, reader->image, static_cast<std::size_t>(size));
    bank->imageSize = size;
    ChunkReader_Construct(reader, bank->image, size);
    reader->position = kMotionImageHeaderBytes;

    int result = 0;
    ChunkHeader h;
    while (ChunkReader_NextChunk(reader, reader->imageSize, &h))
    {
        if (h.tag == kTagMAP1)
            ReadMap(bank, reader, &result);
        else
            ChunkReader_SkipChunk(reader, h);
    }
    const char* fault = reader->error != nullptr ? reader->error : CheckBank(bank);
    ChunkReader_Reset(reader);
    if (fault != nullptr)
    {
        Diag_Print("motion bank %d refused: %s\n", bank->bankIndex, fault);
        MotionSet* set = bank->motionSet;
        const std::int32_t index = bank->bankIndex;
        MotionBank_Reset(bank);
        bank->motionSet = set;
        bank->bankIndex = index;
        return -1;
    }
    bank->loaded = 1;
    return result;
}

MotionFileEntry* MotionBank_GetFileEntry(std::int32_t fileId, MotionBank* bank)
{
    if (bank == nullptr || fileId < 0 || static_cast<std::uint32_t>(fileId) >= bank->fileEntries.count)
        return nullptr;
    return bank->fileEntries.data[fileId];
}

MotionFileEntry* MotionBank_FindEntryByImage(MotionBank* bank, const std::uint8_t* image)
{
    if (bank == nullptr || image == nullptr)
        return nullptr;
    for (std::uint32_t i = 0; i < bank->addedEntries.count; ++i)
    {
        MotionFileEntry* entry = bank->addedEntries.data[i];
        if (entry != nullptr && entry->key == image)
            return entry;
    }
    return nullptr;
}

bool MotionBank_HasEntryForImage(MotionBank* bank, const std::uint8_t* image)
{
    return MotionBank_FindEntryByImage(bank, image) != nullptr;
}
