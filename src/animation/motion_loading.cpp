#include "animation/motion_loading.h"

#include "animation/chunk_reader.h"
#include "animation/motion_set.h"
#include "animation/motion_track_fixup.h"
#include "core/diagnostics.h"
#include "core/heap.h"

#include <cmath>
#include <cstring>

// The test preset poisons the part of a motion file's private image not yet copied, so a read of it
// is caught.
#if defined(HALVANE_ASAN_POISON) && defined(__SANITIZE_ADDRESS__)
#define MOTION_LOADING_POISONING 1
#elif defined(HALVANE_ASAN_POISON) && defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MOTION_LOADING_POISONING 1
#endif
#endif
#if defined(MOTION_LOADING_POISONING)
#include <sanitizer/asan_interface.h>
#define MOTION_LOADING_POISON(address, size) ASAN_POISON_MEMORY_REGION((address), (size))
#define MOTION_LOADING_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION((address), (size))
#else
#define MOTION_LOADING_POISON(address, size) ((void)(address), (void)(size))
#define MOTION_LOADING_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace motion_loading
{

constexpr std::uint32_t kTagMTS0 = ChunkTag("MTS0");
constexpr std::uint32_t kTagRAW0 = ChunkTag("RAW0");
constexpr std::uint32_t kTagHED0 = ChunkTag("HED0");
constexpr std::uint32_t kTagHED1 = ChunkTag("HED1");
constexpr std::uint32_t kTagPRG0 = ChunkTag("PRG0");
constexpr std::uint32_t kTagPRG1 = ChunkTag("PRG1");
constexpr std::uint32_t kTagPRG2 = ChunkTag("PRG2");
constexpr std::uint32_t kTagEXT0 = ChunkTag("EXT0");
constexpr std::uint32_t kTagEXP0 = ChunkTag("EXP0");
constexpr std::uint32_t kTagTRK2 = ChunkTag("TRK2");
// 65536 / (2 pi): radians to 16-bit angle units.
constexpr float kRadiansToAngle16 = 10430.378f;
// The low byte of "HED0"'s flags joins the record's flags, but never over its state bits.
constexpr std::uint16_t kHeaderFlagBits = 0xE3;

struct MotionParse
{
    MotionSet* set;
    MotionBank* bank;
    MotionFileEntry* entry;
    bool raw;
    // The track offsets of the motion being read, kept for the whole load: one block instead of a
    // plain table per motion that its compact table then replaces.
    std::uint32_t* offsets = nullptr;
    std::uint32_t offsetCapacity = 0;
    // A motion file's private image is copied as the load reads it rather than before: the track
    // fix-up carries the copy of what follows in its steps. Nothing is read past `copy.at`.
    MotionImageCopy copy = {};
    bool copying = false;
};

// The image copied up to `upTo` (at most its end).
void CopyUpTo(MotionParse* p, std::int64_t upTo)
{
    if (!p->copying || upTo <= 0)
        return;
    const std::uint64_t to =
        static_cast<std::uint64_t>(upTo) < p->copy.end ? static_cast<std::uint64_t>(upTo) : p->copy.end;
    if (to <= p->copy.at)
        return;
    MOTION_LOADING_UNPOISON(p->copy.target + p->copy.at, to - p->copy.at);
    std::memcpy(p->copy.target + p->copy.at, p->copy.source + p->copy.at, to - p->copy.at);
    p->copy.at = to;
}

std::uint32_t* TrackOffsets(MotionParse* p, std::uint32_t n)
{
    if (n > p->offsetCapacity)
    {
        const std::uint32_t capacity = n > 2 * p->offsetCapacity ? n : 2 * p->offsetCapacity;
        Mem_Free(p->offsets);
        p->offsets = static_cast<std::uint32_t*>(Mem_Alloc(sizeof(std::uint32_t) * capacity));
        p->offsetCapacity = p->offsets != nullptr ? capacity : 0;
    }
    return p->offsets;
}

std::int16_t SaturateS16(float v)
{
    if (!(v == v))
        return 0;
    if (v >= 32767.0f)
        return 32767;
    if (v <= -32768.0f)
        return -32768;
    return static_cast<std::int16_t>(v); // truncation toward zero
}

float LoadF32(const std::uint8_t* p)
{
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Reads n floats, converted in place; false (zeros) past the chunk.
bool ReadFloats(ChunkReader* r, float* out, std::uint32_t n)
{
    const std::uint8_t* p = ChunkReader_SwapU32Array(r, n);
    if (p == nullptr)
    {
        std::memset(out, 0, sizeof(float) * n);
        return false;
    }
    for (std::uint32_t i = 0; i < n; ++i)
        out[i] = LoadF32(p + 4 * i);
    return true;
}

// Euler angles about X, Y, Z (applied X first) of a normalised quaternion, in radians.
void EulerFromQuat(Quat q, float out[3])
{
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!(length > 0.0f) || !std::isfinite(length))
    {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    const float x = q.x / length, y = q.y / length, z = q.z / length, w = q.w / length;
    const float norm = x * x + y * y + z * z + w * w;
    out[0] = std::atan2(2.0f * (y * z + w * x), w * w - x * x - y * y + z * z);
    float s = -2.0f * (x * z - w * y) / norm;
    s = s < -1.0f ? -1.0f : (s > 1.0f ? 1.0f : s);
    out[1] = std::asin(s);
    out[2] = std::atan2(2.0f * (x * y + w * z), w * w + x * x - y * y - z * z);
}

Quat QuatFromEuler(const float angles[3])
{
    return Quat_FromHalfAnglesXYZ(angles[0] * 0.5f, angles[1] * 0.5f, angles[2] * 0.5f);
}

void SetRootOffset(MotionRecord* record, const float* v)
{
    for (int i = 0; i < 3; ++i)
        record->rootOffset[i] = SaturateS16(200.0f * v[i]);
}

void SetRootRotation(MotionRecord* record, Quat q)
{
    float angles[3];
    EulerFromQuat(q, angles);
    for (int i = 0; i < 3; ++i)
        record->rootRotation[i] = SaturateS16(angles[i] * kRadiansToAngle16);
}

// "EXT0" / "EXP0" items: a blob and `tail` bytes each; the contents stay big-endian.
const std::uint8_t* SkipItems(ChunkReader* r, std::uint32_t tail, std::uint32_t* size)
{
    const std::uint8_t* table = r->image + r->position;
    const std::int32_t start = r->position;
    const std::uint32_t count = ChunkReader_ReadU16(r);
    for (std::uint32_t i = 0; i < count && r->error == nullptr; ++i)
    {
        ChunkReader_ReadBlob(r);
        ChunkReader_SkipBytes(r, tail);
    }
    *size = r->error == nullptr ? static_cast<std::uint32_t>(r->position - start) : 0;
    return r->error == nullptr ? table : nullptr;
}

struct RawState
{
    MotionRecord* record = nullptr;
    AddedMotionExtra* extra = nullptr;
    std::uint32_t length = 0; // L, source frames
    std::uint32_t rate = 30;  // R, source frames per second
    std::uint32_t headerFlags = 0;
    std::uint32_t nameOffset = 0; // 0: no name
};

void ReadMotionHeader(MotionParse* p, ChunkReader* r, RawState* s)
{
    const std::uint32_t id = ChunkReader_SwapU16(r);
    ChunkReader_SwapU16(r);
    s->length = ChunkReader_SwapU16(r);
    s->rate = ChunkReader_SwapU16(r);
    float words[2];
    ReadFloats(r, words, 2);
    std::uint32_t flags;
    std::memcpy(&flags, &words[0], 4);
    const float t = words[1];
    s->headerFlags = flags;
    s->record = nullptr;
    s->extra = nullptr;
    if (r->error != nullptr)
        return;
    if (p->raw)
    {
        const std::int32_t added = p->entry->motionIds[0];
        s->record = MotionBank_TouchMotion(added, p->bank);
        s->extra = MotionBank_TouchAddedExtra(added, p->bank);
        if (s->extra != nullptr)
        {
            s->extra->nodeTracks = nullptr;
            s->extra->expressions = nullptr;
            s->extra->nodeTracksSize = 0;
            s->extra->expressionsSize = 0;
            if (std::fabs(t) > 1.1920929e-7f)
                s->extra->timeScale = 1.0f / t;
        }
        return;
    }
    if (id >= kMotionIdCount)
    {
        Diag_Print("motion file %d: motion id %u is past 34526; that motion is skipped\n", p->entry->fileId, id);
        return;
    }
    if (p->entry->idCount >= p->entry->idCapacity)
    {
        Diag_Print("motion file %d: \"RAW0\" of motion %u is beyond the \"MTS0\" count %d; skipped\n", p->entry->fileId,
                   id, p->entry->idCapacity);
        return;
    }
    s->record = MotionBank_TouchMotion(static_cast<std::int32_t>(id), p->bank);
    if (s->record != nullptr)
        p->entry->motionIds[p->entry->idCount++] = static_cast<std::int32_t>(id);
}

void ReadTracks(MotionParse* p, ChunkReader* r, RawState* s)
{
    const std::uint8_t* countField = ChunkReader_SwapU32Array(r, 1);
    if (countField == nullptr || s->record == nullptr)
        return; // no motion selected: the tracks are skipped with the chunk
    std::uint32_t n;
    std::memcpy(&n, countField, 4);
    const std::int32_t left = ChunkReader_Limit(r) - r->position;
    if (n > 0xFFFF || std::int64_t{n} * 2 > left)
    {
        ChunkReader_Fail(r, "the \"TRK2\" track count runs past its chunk");
        return;
    }
    MotionRecord* record = s->record;
    const auto first = static_cast<std::uint32_t>(r->position);
    MotionRecord_SetBackToBackTracks(record, nullptr, 0, nullptr, 0); // the old table goes first
    std::uint32_t* offsets = TrackOffsets(p, n);
    if (offsets == nullptr && n != 0)
    {
        ChunkReader_Fail(r, "no memory for a track table");
        return;
    }
    if (s->rate == 0)
    {
        Diag_Print("motion file %d: a motion with frame rate 0 gets no frames\n", p->entry->fileId);
        record->frameCount = 0;
    }
    else
    {
        const double frames = std::nearbyint(static_cast<double>(s->length) * 30.0 / s->rate);
        record->frameCount = static_cast<std::uint16_t>(frames > 65535.0 ? 65535.0 : frames);
    }
    record->flags |= static_cast<std::uint16_t>(s->headerFlags & kHeaderFlagBits);
    record->nameDistance = static_cast<std::uint16_t>((first - s->nameOffset) & 0xFFFF);
    // The copy carried by the walk lies past the chunk being read (CopyUpTo covered it and 8 bytes more).
    const std::uint64_t copiedBefore = p->copy.at;
    if (p->copying)
        MOTION_LOADING_UNPOISON(p->copy.target + copiedBefore, (p->copy.end - copiedBefore) / 32 * 32);
    const bool fixed = MotionTrack_FixupTracks(r, n, offsets, p->copying ? &p->copy : nullptr);
    if (p->copying)
        MOTION_LOADING_POISON(p->copy.target + p->copy.at, p->copy.end - p->copy.at);
    if (fixed && !MotionRecord_SetBackToBackTracks(record, p->entry->image,
                                                   static_cast<std::uint32_t>(p->entry->imageSize), offsets, n))
        ChunkReader_Fail(r, "no memory for a track table");
}

void ReadMotion(MotionParse* p, ChunkReader* r)
{
    ChunkReader_BeginChunk(r, kTagRAW0);
    const std::int32_t end = r->currentEnd;
    RawState s;
    ChunkHeader h;
    while (ChunkReader_NextChunk(r, end, &h))
    {
        const bool known = h.tag == kTagHED0 || h.tag == kTagHED1 || h.tag == kTagPRG0 || h.tag == kTagPRG1 ||
                           h.tag == kTagPRG2 || h.tag == kTagTRK2 ||
                           (p->raw && (h.tag == kTagEXT0 || h.tag == kTagEXP0));
        if (!known)
        {
            ChunkReader_SkipChunk(r, h); // "CVF0", "EFD0", "EFT0", "TRK0" and the rest: nothing to keep
            continue;
        }
        const std::int32_t depth = r->depth;
        ChunkReader_BeginChunk(r, h.tag);
        if (r->depth == depth)
            break;
        float v[12];
        switch (h.tag)
        {
        case kTagHED0:
            ReadMotionHeader(p, r, &s);
            break;
        case kTagHED1:
        {
            std::uint16_t length = 0;
            const std::uint8_t* name = ChunkReader_ReadBlob(r, &length);
            if (name != nullptr && ChunkBlob_IsName(name, length))
                s.nameOffset = static_cast<std::uint32_t>(name - r->image);
            else if (name != nullptr)
                Diag_Print("motion file %d: a motion name lacks its terminating zero; the motion has no name\n",
                           p->entry->fileId);
            break;
        }
        case kTagPRG0:
            if (ReadFloats(r, v, 8) && s.record != nullptr)
            {
                SetRootOffset(s.record, v);
                SetRootRotation(s.record, Quat{v[4], v[5], v[6], v[7]});
            }
            break;
        case kTagPRG1:
            if (ReadFloats(r, v, 12) && s.record != nullptr)
            {
                if (s.extra != nullptr)
                {
                    std::memcpy(s.extra->translation, v, sizeof(float) * 3);
                    EulerFromQuat(QuatFromEuler(v + 3), s.extra->rotation);
                }
                SetRootOffset(s.record, v + 6);
                SetRootRotation(s.record, QuatFromEuler(v + 9));
            }
            break;
        case kTagPRG2:
            if (ReadFloats(r, v, 6) && s.record != nullptr)
            {
                SetRootOffset(s.record, v);
                SetRootRotation(s.record, QuatFromEuler(v + 3));
            }
            break;
        case kTagEXT0:
        case kTagEXP0:
        {
            std::uint32_t size = 0;
            const std::uint8_t* table = SkipItems(r, h.tag == kTagEXT0 ? 10 : 4, &size);
            if (s.extra != nullptr)
            {
                (h.tag == kTagEXT0 ? s.extra->nodeTracks : s.extra->expressions) = table;
                (h.tag == kTagEXT0 ? s.extra->nodeTracksSize : s.extra->expressionsSize) = size;
            }
            break;
        }
        case kTagTRK2:
            ReadTracks(p, r, &s);
            break;
        default:
            break;
        }
        if (r->currentTag == h.tag)
            ChunkReader_EndChunk(r);
    }
    if (r->currentTag == kTagRAW0)
        ChunkReader_EndChunk(r);
    if (s.record != nullptr && r->error == nullptr)
        s.record->flags |= kMotionFlagResident;
}

void ReadMotionSetHeader(MotionParse* p, ChunkReader* r)
{
    ChunkReader_BeginChunk(r, kTagMTS0);
    ChunkReader_ReadBlob(r);
    ChunkReader_ReadBlob(r);
    const std::uint32_t n = ChunkReader_ReadU32(r);
    // The highest added id is there only when the chunk holds it (not merely the image).
    if (r->error == nullptr && ChunkReader_Limit(r) - r->position >= 4)
    {
        const std::uint32_t highest = ChunkReader_ReadU32(r);
        if (highest >= static_cast<std::uint32_t>(kAddedMotionIdBase))
            MotionSet_GrowAddedRecords(p->set, highest > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<std::int32_t>(highest));
    }
    if (r->currentTag == kTagMTS0)
        ChunkReader_EndChunk(r);
    if (r->error != nullptr)
        return;
    if (p->entry->motionIds != nullptr)
    {
        ChunkReader_Fail(r, "a second \"MTS0\"");
        return;
    }
    // Every "RAW0" takes at least 8 bytes, so no file defines more motions than that.
    const std::uint32_t room = static_cast<std::uint32_t>(r->imageSize) / 8;
    const std::uint32_t capacity = n < room ? n : room;
    p->entry->motionIds = static_cast<std::int32_t*>(Mem_Alloc(sizeof(std::int32_t) * (capacity + 1)));
    if (p->entry->motionIds == nullptr)
    {
        ChunkReader_Fail(r, "no memory for the motion ids");
        return;
    }
    p->entry->idCapacity = static_cast<std::int32_t>(capacity);
}

void DestroyEntry(MotionBank* bank, MotionFileEntry* entry)
{
    Array<MotionFileEntry*>& list = entry->fileId >= kRawMotionFileId ? bank->addedEntries : bank->fileEntries;
    const std::uint32_t slot = static_cast<std::uint32_t>(
        entry->fileId >= kRawMotionFileId ? entry->fileId - kRawMotionFileId : entry->fileId);
    if (slot < list.count && list.data[slot] == entry)
        list.data[slot] = nullptr;
    MotionFileEntry_Delete(entry);
    bool any = false;
    for (std::uint32_t i = 0; i < list.count; ++i)
        any = any || list.data[i] != nullptr;
    if (!any)
        list.count = 0;
}

} // namespace motion_loading

using namespace motion_loading;

int MotionSet_LoadMotionFile(MotionSet* set, std::int32_t bank, std::int32_t fileId, const std::uint8_t* image,
                             std::int32_t size)
{
    if (set == nullptr)
        return 0;
    RecursiveLock_Acquire(&set->lock);
    ChunkReader reader;
    ChunkReader_Construct(&reader, const_cast<std::uint8_t*>(image), size);
    const int result = MotionBank_LoadMotionFile(bank, set, &reader, fileId);
    RecursiveLock_Release(&set->lock);
    return result;
}

int MotionBank_LoadMotionFile(std::int32_t bankIndex, MotionSet* set, ChunkReader* reader, std::int32_t fileId,
                              const std::uint8_t* key)
{
    MotionBank* bank = MotionSet_Bank(set, bankIndex);
    if (bank == nullptr)
        return 0;
    const bool raw = fileId == kRawMotionFileId;
    if (!raw && (fileId < 0 || fileId >= kMotionFileIdLimit))
    {
        Diag_Print("motion file id %d outside 0..65535\n", fileId);
        return -1;
    }
    MotionFileEntry* entry = nullptr;
    if (raw)
    {
        entry = MotionBank_CreateAddedEntry(key, bank);
        if (entry == nullptr)
            return -1;
        entry->flags |= kMotionFileEntryBorrowed;
        ++entry->refCount;
        entry->image = reader->image;
        entry->imageSize = reader->imageSize;
        entry->key = key;
        const std::int32_t id = MotionSet_NextAddedId(set);
        if (id >= kAddedMotionIdBase)
            MotionSet_GrowAddedRecords(set, id);
        entry->motionIds = static_cast<std::int32_t*>(Mem_Alloc(sizeof(std::int32_t)));
        if (entry->motionIds == nullptr || MotionSet_GetOrAddMotion(id, set) == nullptr)
        {
            Diag_Print("raw motion refused: no added motion record is free\n");
            DestroyEntry(bank, entry);
            return -1;
        }
        entry->motionIds[0] = id;
        entry->idCount = 1;
        entry->idCapacity = 1;
    }
    else
    {
        if (MotionBank_HasFileEntry(fileId, bank) != 0)
        {
            ++bank->fileEntries.data[fileId]->refCount;
            return 1;
        }
        entry = MotionBank_GetOrCreateFileEntry(bank, fileId);
        if (entry == nullptr || !MotionFileEntry_AllocImage(entry, reader->imageSize))
        {
            Diag_Print("motion file %d refused: no memory for its image\n", fileId);
            if (entry != nullptr)
                DestroyEntry(bank, entry);
            return -1;
        }
        ++entry->refCount;
    }

    MotionParse parse{set, bank, entry, raw};
    if (!raw)
    {
        parse.copy = MotionImageCopy{reader->image, entry->image, 0, static_cast<std::uint64_t>(entry->imageSize)};
        parse.copying = true;
        MOTION_LOADING_POISON(entry->image, static_cast<std::size_t>(entry->imageSize));
        ChunkReader_Construct(reader, entry->image, entry->imageSize);
    }
    reader->position = kMotionImageHeaderBytes;
    ChunkHeader h;
    // Each chunk at the top is copied whole before it is read, with the 8 bytes after it (a walk of its
    // inner chunks reads a header's 8 bytes from inside it).
    CopyUpTo(&parse, std::int64_t{reader->position} + 8);
    while (ChunkReader_NextChunk(reader, reader->imageSize, &h))
    {
        CopyUpTo(&parse, std::int64_t{reader->position} + h.size + 8);
        if (h.tag == kTagMTS0 && !raw)
            ReadMotionSetHeader(&parse, reader);
        else if (h.tag == kTagRAW0)
            ReadMotion(&parse, reader);
        else
            ChunkReader_SkipChunk(reader, h);
        CopyUpTo(&parse, std::int64_t{reader->position} + 8);
    }
    CopyUpTo(&parse, entry->imageSize); // the rest, whatever the load came to
    Mem_Free(parse.offsets);
    if (reader->error != nullptr)
    {
        Diag_Print("motion file %d refused: %s\n", entry->fileId, reader->error);
        MotionBank_UnloadEntryMotions(bank, entry);
        DestroyEntry(bank, entry);
        ChunkReader_Reset(reader);
        return -1;
    }
    ChunkReader_Reset(reader);
    return 0;
}

std::int32_t MotionSet_AddRawMotion(MotionSet* set, std::int32_t bankIndex, std::uint8_t* image, std::int32_t size)
{
    MotionBank* bank = MotionSet_Bank(set, bankIndex);
    if (bank == nullptr || image == nullptr)
        return 0;
    RecursiveLock_Acquire(&set->lock);
    if (MotionFileEntry* entry = MotionBank_FindEntryByImage(bank, image))
    {
        ++entry->refCount;
        const std::int32_t id = entry->idCount > 0 ? entry->motionIds[0] : 0;
        RecursiveLock_Release(&set->lock);
        return id;
    }
    ChunkReader probe;
    ChunkReader_Construct(&probe, image, size);
    probe.position = kMotionImageHeaderBytes;
    if (ChunkReader_BeginChunk(&probe, kTagRAW0) != 1)
    {
        RecursiveLock_Release(&set->lock);
        Diag_Print("raw motion refused: no whole \"RAW0\" chunk at offset 16 of the %d-byte image\n", size);
        return 0;
    }
    ChunkReader reader;
    ChunkReader_Construct(&reader, image, probe.currentEnd);
    std::int32_t id = 0;
    if (MotionBank_LoadMotionFile(bankIndex, set, &reader, kRawMotionFileId, image) == 0)
    {
        const MotionFileEntry* entry = MotionBank_FindEntryByImage(bank, image);
        id = entry != nullptr && entry->idCount > 0 ? entry->motionIds[0] : 0;
    }
    RecursiveLock_Release(&set->lock);
    return id;
}

int MotionSet_ReleaseAddedMotion(const std::uint8_t* image, MotionSet* set, std::int32_t bankIndex)
{
    if (set == nullptr)
        return 0;
    RecursiveLock_Acquire(&set->lock);
    MotionBank* bank = MotionSet_Bank(set, bankIndex);
    if (bank != nullptr)
        MotionBank_ReleaseAddedEntry(bank, image);
    RecursiveLock_Release(&set->lock);
    return bank != nullptr ? 1 : 0;
}

int MotionSet_ReleaseAddedMotionOfBank(MotionSet* set, std::int32_t bank, const std::uint8_t* image)
{
    return MotionSet_ReleaseAddedMotion(image, set, bank);
}

int MotionSet_ReleaseMotionFile(std::int32_t bankIndex, MotionSet* set, std::int32_t fileId)
{
    if (set == nullptr)
        return 0;
    RecursiveLock_Acquire(&set->lock);
    MotionBank* bank = MotionSet_Bank(set, bankIndex);
    if (bank != nullptr)
        MotionBank_ReleaseFileEntry(bank, fileId);
    RecursiveLock_Release(&set->lock);
    return bank != nullptr ? 1 : 0;
}

int MotionBank_HasFileEntry(std::int32_t fileId, MotionBank* bank)
{
    if (bank == nullptr || fileId == -1)
        return 0;
    MotionSet* set = bank->motionSet;
    if (set != nullptr)
        RecursiveLock_Acquire(&set->lock);
    const int has = MotionBank_GetFileEntry(fileId, bank) != nullptr ? 1 : 0;
    if (set != nullptr)
        RecursiveLock_Release(&set->lock);
    return has;
}

MotionFileEntry* MotionBank_GetOrCreateFileEntry(MotionBank* bank, std::int32_t fileId)
{
    if (fileId < 0 || fileId >= kMotionFileIdLimit)
        return nullptr;
    if (MotionFileEntry* entry = MotionBank_GetFileEntry(fileId, bank))
        return entry;
    const auto slot = static_cast<std::uint32_t>(fileId);
    if (slot >= bank->fileEntries.count)
    {
        ScopedHeap relocatable(kHeapRelocatable);
        if (!Array_ResizeFill(&bank->fileEntries, slot + 1, nullptr))
            return nullptr;
    }
    MotionFileEntry* entry = MotionFileEntry_New();
    if (entry == nullptr)
        return nullptr;
    entry->fileId = fileId;
    entry->bankIndex = bank->bankIndex;
    bank->fileEntries.data[slot] = entry;
    return entry;
}

MotionFileEntry* MotionBank_CreateAddedEntry(const std::uint8_t* image, MotionBank* bank)
{
    if (MotionFileEntry* entry = MotionBank_FindEntryByImage(bank, image))
        return entry;
    std::uint32_t slot = 0;
    while (slot < bank->addedEntries.count && bank->addedEntries.data[slot] != nullptr)
        ++slot;
    if (slot >= static_cast<std::uint32_t>(kMotionFileIdLimit))
        return nullptr;
    if (slot == bank->addedEntries.count && !Array_ResizeFill(&bank->addedEntries, slot + 1, nullptr))
        return nullptr;
    MotionFileEntry* entry = MotionFileEntry_New();
    if (entry == nullptr)
        return nullptr;
    entry->fileId = kRawMotionFileId + static_cast<std::int32_t>(slot);
    entry->bankIndex = bank->bankIndex;
    entry->key = image;
    bank->addedEntries.data[slot] = entry;
    return entry;
}

void MotionBank_ReleaseFileEntry(MotionBank* bank, std::int32_t fileId)
{
    MotionFileEntry* entry = MotionBank_GetFileEntry(fileId, bank);
    if (entry == nullptr || entry->fileId == -1)
        return;
    if (entry->refCount > 0)
        --entry->refCount;
    if (entry->refCount != 0)
        return;
    MotionBank_UnloadEntryMotions(bank, entry);
    DestroyEntry(bank, entry);
}

void MotionBank_ReleaseAddedEntry(MotionBank* bank, const std::uint8_t* image)
{
    if (bank == nullptr || image == nullptr)
        return;
    MotionFileEntry* entry = nullptr;
    for (std::uint32_t i = bank->addedEntries.count; i-- > 0 && entry == nullptr;)
    {
        if (bank->addedEntries.data[i] != nullptr && bank->addedEntries.data[i]->key == image)
            entry = bank->addedEntries.data[i];
    }
    if (entry == nullptr || entry->fileId == -1)
        return;
    if (entry->refCount > 0)
        --entry->refCount;
    if (entry->refCount != 0)
        return;
    MotionBank_UnloadEntryMotions(bank, entry);
    DestroyEntry(bank, entry);
}

void MotionBank_UnloadEntryMotions(MotionBank* bank, MotionFileEntry* entry)
{
    MotionSet* set = bank->motionSet;
    bool defaultGone = false;
    for (std::int32_t i = 0; i < entry->idCount; ++i)
    {
        const std::int32_t id = entry->motionIds[i];
        if (id == bank->defaultMotionId)
        {
            bank->defaultMotionId = kNoMotion;
            defaultGone = true;
        }
        // Players keep no query cache on the bank yet: `players` stays empty until they do.
        if (id == -1)
            continue;
        MotionRecord* record = MotionSet_GetOrAddMotion(id, set);
        if (record != nullptr && (record->flags & kMotionFlagResident) != 0)
            MotionRecord_ResetKeepFlags(record);
    }
    if (defaultGone)
    {
        for (std::uint32_t slot = 0; slot < bank->fileEntries.count; ++slot)
        {
            const MotionFileEntry* other = bank->fileEntries.data[slot];
            if (other != nullptr && other != entry && other->idCount > 0)
            {
                bank->defaultMotionId = other->motionIds[0];
                break;
            }
        }
    }
    if (set != nullptr)
        MotionSet_PurgeAddedRecords(set);
}
