// The sound and voice data files: sound definitions "sound/sounddef.bin", the squad reaction table
// "reaction/reaction.bin", the voice-command words and the conversation data ("daodata") per
// language, and the audio kit's cue sheets "sound/se/%s.csb".
//
//   SoundDefRequest* defs = SoundDef_Request("sound/sounddef.bin");      // SOUND heap
//   ... once parsed:
//   if (const SoundDefEntry* e = SoundDef_Find(defs, 1042)) Play(e->name.Get());
//   DaoDataRequest* dao = DaoDataRequest_Create("voice_command/voice_command/daodata_en.bin");
//   DaoRecord record;
//   if (DaoData_Find(dao, 3, 7, &record)) ...                            // key 307
//
// Sound definitions are always big-endian (the flag is not read): version 1 {id, name offset},
// version 2 {id, value, name offset}, any other version 20-byte entries used in place with their
// sub-records, each sub-record swapped once however many entries share it. The other tables follow the byte-order flag
// at +5. Every count is checked against the image before an array is touched; a file whose arrays do not fit fails its
// request. Thread contract: parses run on the loader's thread; owners read once the request is done.
#pragma once

#include "core/rel_ptr.h"
#include "resource/file_request.h"

#include <cstdint>

struct SoundSubRecord
{
    std::uint16_t values[4];
};

struct SoundDefEntry
{
    std::uint32_t id;
    std::uint32_t value;
    RelPtr<const char> name;
    RelPtr<SoundSubRecord> subRecords; // null in versions 1 and 2
    std::uint16_t subRecordCount;
    std::uint16_t last; // 0xFFFF in versions 1 and 2
};
static_assert(sizeof(SoundDefEntry) == 20, "sound entries are 20 bytes");

class SoundDefRequest : public FileRequest
{
public:
    explicit SoundDefRequest(const char* path);
    HRESULT Parse(void* image, std::uint32_t size) override; // SoundDef_Parse
    // Frees the entries the parse built (versions 1 and 2), then the common destruction.
    void Destroy(std::uint32_t deleteFlag) override;

    SoundDefEntry* entries = nullptr;
    std::uint32_t version = 0;
    std::uint32_t count = 0;
    bool ownsEntries = false;
    std::uint32_t subRecordsSwapped = 0; // distinct sub-records the parse swapped (current layout)
};

SoundDefRequest* SoundDef_Request(const char* path);
// The entry with that id (binary search over ascending ids), or null while there are no entries.
const SoundDefEntry* SoundDef_Find(const SoundDefRequest* request, std::uint32_t soundId);

class ReactionTableRequest : public FileRequest
{
public:
    explicit ReactionTableRequest(const char* path);
    HRESULT Parse(void* image, std::uint32_t size) override; // ReactionTable_Parse

    std::uint32_t count = 0;
    std::uint32_t header[16] = {};
    const std::uint16_t* halves = nullptr;
    const std::uint8_t* bytesA = nullptr;
    const std::uint8_t* bytesB = nullptr;
    const std::uint8_t* rest = nullptr;
    const std::uint32_t* words = nullptr;
    bool loaded = false;
};

class VoiceWordRequest : public FileRequest
{
public:
    explicit VoiceWordRequest(const char* path);
    HRESULT Parse(void* image, std::uint32_t size) override; // VoiceWord_Parse

    std::uint32_t count = 0;
    const std::uint32_t* arrays[3] = {};
    const std::uint8_t* rest = nullptr;
    bool loaded = false;
};

inline constexpr int kDaoPairLists = 5;
inline constexpr int kDaoPairsPerList = 15;

struct DaoRecord
{
    std::int32_t group;
    std::int32_t index;
    std::uint32_t byteB; // entry of the second N-byte array
    std::uint32_t wordB; // entry of the second u32 array
    std::uint32_t record[4];
    std::uint32_t wordC;  // entry of the third u32 array
    std::uint8_t byteA;   // entry of the first N-byte array
    std::uint8_t quad[4]; // the entry's four bytes
    std::uint8_t pairs[kDaoPairLists][kDaoPairsPerList * 2];
};

class DaoDataRequest : public FileRequest
{
public:
    explicit DaoDataRequest(const char* path);
    HRESULT Parse(void* image, std::uint32_t size) override; // DaoData_Parse

    bool loaded = false;
    std::uint32_t count = 0;
    const std::uint32_t* keys = nullptr;
    const std::uint32_t* wordsB = nullptr;
    const std::uint32_t* records = nullptr; // 4 per entry
    const std::uint32_t* wordsC = nullptr;
    const std::uint32_t* pairStarts = nullptr;
    const std::uint8_t* bytesA = nullptr;
    const std::uint8_t* quads = nullptr; // 4 per entry
    const std::uint8_t* bytesB = nullptr;
    const std::uint8_t* pairCounts = nullptr; // 5 per entry
    const std::uint8_t* pairs = nullptr;
    std::uint32_t pairBytes = 0; // bytes of the pair area
};

ReactionTableRequest* ReactionTableRequest_Create(const char* path);
VoiceWordRequest* VoiceWordRequest_Create(const char* path);
DaoDataRequest* DaoDataRequest_Create(const char* path);
// 1 and the record when the key group x 100 + index is present; 0 otherwise or while not loaded.
int DaoData_Find(const DaoDataRequest* request, std::int32_t group, std::int32_t index, DaoRecord* record);
// 1 and the record of a position; 0 when not loaded, past the end, or its pairs lie outside the file.
// A list longer than 15 pairs keeps its first 15 (the others still count towards the next list).
int DaoData_Get(const DaoDataRequest* request, std::uint32_t position, DaoRecord* record);

class CueSheetRequest : public FileRequest
{
public:
    explicit CueSheetRequest(const char* path);
    // Hands the image to the kit's cue sheet object; E_FAIL when the kit made none.
    HRESULT Parse(void* image, std::uint32_t size) override;
    void Destroy(std::uint32_t deleteFlag) override;

    void* cueSheet = nullptr;
};

// The sound heap allocator: SOUND heap, from the top, its pool first when the block fits.
ImageAllocator* SoundHeapAllocator_Get();
// With SOUND as the current heap: the request (creation flag 8, the sound heap allocator), the kit's
// cue sheet object, priority 0x4000 unless the loader's raised-budget state holds; enqueued.
CueSheetRequest* CueSheetRequest_Create(const char* path);
