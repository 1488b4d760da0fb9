// The pad vibration patterns "vib_param.vp" ("VIBP"): up to N named patterns, each with two lists of
// 16-byte steps (small and large motor) and a word the vibration service copies into a channel.
//
//   VibParamRequest* r = VibParamRequest_Create("vib_param.vp");       // GLOBAL heap
//   ... once parsed:
//   if (const VibPattern* p = VibParam_Pattern(r, 3)) channel.word = p->channelWord;
//
// The fix-up runs only while byte 7 of the block is 0 and never sets it; it relocates every offset
// without a test for 0 (an offset of 0 designates the block start) and clears the byte-order flag.
// Name records keep a 16-bit first field that old little-endian files (version below 0x10002) store
// in the other byte order. Every table and step is checked against the image before it is used.
// Thread contract: the parse runs on the loader's thread; readers use the block once the request is done.
#pragma once

#include "core/name_key.h"
#include "core/rel_ptr.h"
#include "resource/bin_header.h"
#include "resource/file_request.h"

#include <cstdint>

struct VibStep
{
    std::uint32_t words[4];
};

struct VibPattern
{
    std::uint32_t countA;
    RelPtr<RelPtr<VibStep>> stepsA;
    std::uint32_t countB;
    RelPtr<RelPtr<VibStep>> stepsB;
    std::uint32_t channelWord;
    std::uint32_t more[3];
};
static_assert(sizeof(VibPattern) == 32, "a pattern record is eight words");

struct VibpBlock
{
    BinHeader header;
    std::uint32_t patternCount;
    RelPtr<NameKey> names;
    RelPtr<RelPtr<VibPattern>> patterns;
    std::uint32_t unused28;
};
static_assert(sizeof(VibpBlock) == 32, "the VIBP header is 32 bytes");

inline constexpr std::uint32_t kVibpMagic = Bin_Magic("VIBP");
inline constexpr std::uint32_t kVibpCurrentVersion = 0x10002;
inline constexpr std::uint32_t kVibServicePatterns = 16; // the vibration service plays patterns 0..15

// Fixes the block up in place: E_FAIL for a wrong magic or a table outside the image; 1 for a block
// whose byte 7 is set (left as it is); else 0.
HRESULT Vibp_Fixup(void* block, std::uint32_t size);

class VibParamRequest : public FileRequest
{
public:
    explicit VibParamRequest(const char* path);
    // Vibp_Parse: E_FAIL for a wrong magic (or a table outside the image); otherwise 0. The patterns
    // are readable only when this parse fixed the block up (not for a block whose byte 7 was set).
    HRESULT Parse(void* image, std::uint32_t size) override;

    VibpBlock* block = nullptr;
};

VibParamRequest* VibParamRequest_Create(const char* path);
// Pattern i of a parsed request as the vibration service addresses it (0..15), or null.
const VibPattern* VibParam_Pattern(const VibParamRequest* request, std::uint32_t index);
