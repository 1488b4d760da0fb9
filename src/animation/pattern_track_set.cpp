#include "animation/pattern_track_set.h"

#include "animation/chunk_reader.h"
#include "animation/motion_set.h"
#include "animation/motion_track_fixup.h"
#include "core/diagnostics.h"
#include "core/heap.h"

#include <cstring>

namespace pattern_track_set
{

constexpr std::uint32_t kTagMPT0 = ChunkTag("MPT0");
constexpr std::uint32_t kTagHED0 = ChunkTag("HED0");
constexpr std::uint32_t kTagKEY0 = ChunkTag("KEY0");
constexpr std::uint32_t kTagTRK2 = ChunkTag("TRK2");

// Opens the next chunk, which must carry the tag and lie whole inside its parent.
bool OpenExactly(ChunkReader* r, std::uint32_t tag)
{
    if (ChunkReader_BeginChunk(r, tag) == 1)
        return true;
    ChunkReader_Fail(r, "the pattern chunks are not \"HED0\", \"KEY0\", \"TRK2\" back to back");
    return false;
}

struct PatternParse
{
    std::uint16_t value = 0;
    std::uint32_t count = 0;
    std::uint32_t* tracks = nullptr;
    const char** names = nullptr;
};

void ReadPattern(ChunkReader* r, PatternParse* out)
{
    if (!OpenExactly(r, kTagMPT0) || !OpenExactly(r, kTagHED0))
        return;
    ChunkReader_SwapU16(r);
    out->value = ChunkReader_SwapU16(r);
    ChunkReader_SwapU16(r);
    out->count = ChunkReader_SwapU16(r);
    ChunkReader_EndChunk(r);
    if (r->error != nullptr || !OpenExactly(r, kTagKEY0))
        return;
    out->tracks = static_cast<std::uint32_t*>(Mem_Alloc(sizeof(std::uint32_t) * (out->count + 1)));
    out->names = static_cast<const char**>(Mem_Alloc(sizeof(const char*) * (out->count + 1)));
    if (out->tracks == nullptr || out->names == nullptr)
    {
        ChunkReader_Fail(r, "no memory for the pattern tracks");
        return;
    }
    for (std::uint32_t i = 0; i < out->count && r->error == nullptr; ++i)
    {
        std::uint16_t length = 0;
        const std::uint8_t* name = ChunkReader_ReadBlob(r, &length);
        if (name != nullptr && !ChunkBlob_IsName(name, length))
            ChunkReader_Fail(r, "a pattern track name lacks its terminating zero");
        out->names[i] = reinterpret_cast<const char*>(name);
    }
    ChunkReader_EndChunk(r);
    if (r->error != nullptr || !OpenExactly(r, kTagTRK2))
        return;
    ChunkReader_ReadU32(r); // the count of "HED0" is the one used
    for (std::uint32_t i = 0; i < out->count && r->error == nullptr; ++i)
    {
        out->tracks[i] = static_cast<std::uint32_t>(r->position);
        MotionTrack_Fixup(r);
    }
    ChunkReader_EndChunk(r);
    ChunkReader_EndChunk(r);
}

} // namespace pattern_track_set

using namespace pattern_track_set;

PatternTrackSet* PatternTrackSet_Init(const std::uint8_t* image, std::uint32_t imageSize, std::uint16_t value,
                                      std::int32_t n, const std::uint32_t* tracks, const char* const* names)
{
    auto* set = static_cast<PatternTrackSet*>(Mem_Alloc(sizeof(PatternTrackSet)));
    if (set == nullptr)
        return nullptr;
    const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
    set->key = image;
    set->imageSize = imageSize;
    set->patternValue = value;
    set->trackCount = static_cast<std::int32_t>(count);
    set->trackAddresses = static_cast<std::uint32_t*>(Mem_Alloc(sizeof(std::uint32_t) * (count + 1)));
    set->trackNames = static_cast<const char**>(Mem_Alloc(sizeof(const char*) * (count + 1)));
    if (set->trackAddresses == nullptr || set->trackNames == nullptr)
    {
        PatternTrackSet_Delete(set);
        return nullptr;
    }
    if (count != 0)
    {
        std::memcpy(set->trackAddresses, tracks, sizeof(std::uint32_t) * count);
        std::memcpy(static_cast<void*>(set->trackNames), names, sizeof(const char*) * count);
    }
    return set;
}

void PatternTrackSet_Delete(PatternTrackSet* set)
{
    if (set == nullptr)
        return;
    Mem_Free(set->trackAddresses);
    Mem_Free(set->trackNames);
    Mem_Free(set);
}

MotionTrackView PatternTrackSet_GetTrack(const PatternTrackSet* set, std::int32_t index)
{
    if (set == nullptr || index < 0 || index >= set->trackCount || set->trackAddresses == nullptr)
        return MotionTrackView{nullptr, 0};
    const std::uint32_t offset = set->trackAddresses[index];
    if (offset >= set->imageSize)
        return MotionTrackView{nullptr, 0};
    return MotionTrackView{set->key + offset, set->imageSize - offset};
}

std::int32_t MotionSet_AddPatternSet(MotionSet* set, std::uint8_t* image, std::int32_t size)
{
    if (set == nullptr || image == nullptr)
        return -1;
    // The probe learns where "MPT0" ends; the read is bounded by that end.
    ChunkReader probe;
    ChunkReader_Construct(&probe, image, size);
    probe.position = kMotionImageHeaderBytes;
    if (ChunkReader_BeginChunk(&probe, kTagMPT0) != 1)
    {
        Diag_Print("pattern set refused: no whole \"MPT0\" chunk at offset 16 of the %d-byte image\n", size);
        return -1;
    }
    const std::int32_t end = probe.currentEnd;
    ChunkReader reader;
    ChunkReader_Construct(&reader, image, end);
    reader.position = kMotionImageHeaderBytes;
    PatternParse parse;
    ReadPattern(&reader, &parse);
    PatternTrackSet* created = nullptr;
    if (reader.error == nullptr)
        created = PatternTrackSet_Init(image, static_cast<std::uint32_t>(end), parse.value,
                                       static_cast<std::int32_t>(parse.count), parse.tracks, parse.names);
    const char* fault = reader.error != nullptr ? reader.error : (created == nullptr ? "no memory" : nullptr);
    Mem_Free(parse.tracks);
    Mem_Free(parse.names);
    if (fault != nullptr)
    {
        Diag_Print("pattern set refused: %s\n", fault);
        return -1;
    }

    RecursiveLock_Acquire(&set->lock);
    std::uint32_t slot = 0;
    while (slot < set->patternSlots.count && set->patternSlots.data[slot] != nullptr)
        ++slot;
    const bool stored =
        Array_ResizeFill(&set->patternSets, set->patternSets.count + 1, created) &&
        Array_ResizeFill(&set->patternSlots, slot + 1 > set->patternSlots.count ? slot + 1 : set->patternSlots.count,
                         nullptr);
    if (stored)
        set->patternSlots.data[slot] = created;
    else if (set->patternSets.count != 0 && set->patternSets.data[set->patternSets.count - 1] == created)
        --set->patternSets.count;
    RecursiveLock_Release(&set->lock);
    if (!stored)
    {
        PatternTrackSet_Delete(created);
        Diag_Print("pattern set refused: no memory for its slot\n");
        return -1;
    }
    return static_cast<std::int32_t>(slot);
}

void MotionSet_RemovePatternSet(MotionSet* set, const std::uint8_t* key)
{
    if (set == nullptr || key == nullptr)
        return;
    RecursiveLock_Acquire(&set->lock);
    bool anyLeft = false;
    for (std::uint32_t i = 0; i < set->patternSets.count; ++i)
    {
        PatternTrackSet* p = set->patternSets.data[i];
        if (p == nullptr)
            continue;
        if (p->key != key)
        {
            anyLeft = true;
            continue;
        }
        for (std::uint32_t slot = 0; slot < set->patternSlots.count; ++slot)
        {
            if (set->patternSlots.data[slot] != p)
                continue;
            set->patternSlots.data[slot] = nullptr;
            if (slot + 1 == set->patternSlots.count)
                --set->patternSlots.count;
        }
        PatternTrackSet_Delete(p);
        set->patternSets.data[i] = nullptr;
    }
    if (!anyLeft)
    {
        set->patternSets.count = 0;
        set->patternSlots.count = 0;
    }
    RecursiveLock_Release(&set->lock);
}

void MotionSet_RemovePatternSetAt(MotionSet* set, std::int32_t slot)
{
    if (set == nullptr || slot < 0 || static_cast<std::uint32_t>(slot) >= set->patternSlots.count)
        return;
    if (const PatternTrackSet* p = set->patternSlots.data[slot])
        MotionSet_RemovePatternSet(set, p->key);
}

float MotionSet_EvaluatePatternTrack(std::int32_t slot, std::int32_t track, Vec4 time, MotionSet* set)
{
    if (set == nullptr || slot < 0 || static_cast<std::uint32_t>(slot) >= set->patternSlots.count)
        return 0.0f;
    const PatternTrackSet* p = set->patternSlots.data[slot];
    const MotionTrackView view = PatternTrackSet_GetTrack(p, track);
    if (view.data == nullptr)
        return 0.0f;
    return MotionTrack_SampleScalar(view, time.x * 30.0f);
}
