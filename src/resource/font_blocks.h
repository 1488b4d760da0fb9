// The font blocks: proportional metrics "font/%s/%s_ascii_p.fpd" ("FNTP") and the font description
// table "font/font.fpf" ("FPRF", 176-byte records, read by the font service).
//
//   FontMetricsRequest* m = FontMetricsRequest_Create("font/gothic/gothic_ascii_p.fpd", font);
//   ... its parse makes the font ready (ResourceServiceHooks::fontSetReady) when the header is valid
//   FontDescRequest* d = FontDescRequest_Create("font/font.fpf");
//   const FprfRecord* gothic = FontDescRequest_Find(d, &key);
//
// FNTP: only version and size are swapped, the byte-order flag stays for the font code; a wrong magic
// or a version other than 1 does not fail the request (result 1), the font simply never becomes
// ready. FPRF: record count at +16, records from +24; a big-endian table swaps each record's key sum,
// its 32 block words and its 64-bit page mask, and keeps its flag (the swap runs exactly once).
// Thread contract: parses run on the loader's thread; readers use the blocks once the request is done.
#pragma once

#include "core/name_key.h"
#include "resource/bin_header.h"
#include "resource/file_request.h"

#include <cstdint>

inline constexpr std::uint32_t kFntpMagic = Bin_Magic("FNTP");
inline constexpr std::uint32_t kFprfMagic = Bin_Magic("FPRF");
inline constexpr std::uint32_t kFprfRecordsOffset = 24;

struct FprfRecord
{
    NameKey key;
    std::uint32_t blockWords[32];
    std::uint32_t pageMask[2]; // the 64-bit page mask, low word first once fixed up
    std::uint8_t blockCount;
    std::uint8_t hasFixedAscii;
    std::uint8_t hasProportionalAscii;
    std::uint8_t hasMetrics;
    std::uint32_t unused172;
};
static_assert(sizeof(FprfRecord) == 176, "font description records are 176 bytes");

// 1 for a wrong magic, an image too short for its count, else 0 (big-endian swapped, flag kept).
HRESULT Fprf_Fixup(void* block, std::uint32_t size);
// 1 for a wrong magic or a version other than 1; else 0. A big-endian header has version and size swapped.
HRESULT Fntp_Check(void* block, std::uint32_t size);

class FontMetricsRequest : public FileRequest
{
public:
    FontMetricsRequest(const char* path, void* font);
    HRESULT Parse(void* image, std::uint32_t size) override;

    void* image = nullptr;
    void* font = nullptr; // the font object that asked for the metrics
};

class FontDescRequest : public FileRequest
{
public:
    explicit FontDescRequest(const char* path);
    HRESULT Parse(void* image, std::uint32_t size) override;

    void* image = nullptr;
    std::uint32_t recordCount = 0; // records usable after the swap (0 when refused)
};

// Plain requests with their image in the 2D heap, enqueued; null when the allocation fails.
FontMetricsRequest* FontMetricsRequest_Create(const char* path, void* font);
FontDescRequest* FontDescRequest_Create(const char* path);
// The first record whose 32-byte key equals `key` (compared as eight words), or null.
const FprfRecord* FontDescRequest_Find(const FontDescRequest* request, const NameKey* key);
