// The parameter tables under "db/": one request class per table file, parsed once into records and an
// id index that stay in memory, read-only, for the life of the program.
//
//   CharacterParamDb* chars = CharacterParamDb_Register();        // enqueued; one reference is ours
//   ... once chars->Succeeded():
//   auto* c = static_cast<const CharacterParam*>(UIntMap_Find(&chars->index, 12));
//   ResourceLoader_Release(chars);                                 // at teardown
//
// Table file: +5 byte-order flag (nonzero = big-endian), +8 and +12 two header words, +16 the record
// count, records from +20, back to back, with no alignment. A string is its characters and a NUL; a
// string whose first byte is NUL reads as null. Fixed-size tables are used in place (the record
// array is the image from +20 on, swapped in place); tables with strings are unpacked field by field
// into an owned array of fixed in-memory records whose strings point into the image. A big-endian
// image keeps its flag after the parse, so an image is parsed exactly once.
//
// Every count and string is checked against the image: a table that does not fit fails its request
// (E_FAIL) with a diagnostic, and nothing is read past the image.
//
// Word index: UIntMapNode over a u32 field, inserted after the nodes of an equal key, so a lookup
// returns the first record of a key in file order. Byte index: ByteMapNode over one byte, only the
// first record of each key is indexed.
//
// Thread contract: Parse runs once on the loader's thread; afterwards the tables are immutable (the
// weapon and force runtime arrays excepted, written by their one user) and read without a lock.
#pragma once

#include "core/heap.h"
#include "core/intrusive_tree.h"
#include "core/keyed_map.h"
#include "core/name_key.h"
#include "core/result.h"
#include "resource/file_request.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline constexpr std::uint32_t kParamTableHeaderSize = 20;
inline constexpr std::uint32_t kParamTableFlagOffset = 5;
inline constexpr std::uint32_t kParamTableCountOffset = 16;

// Reads of possibly unaligned fields of a loaded image.
inline std::uint32_t ParamLoad32(const void* at)
{
    std::uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}
inline std::uint16_t ParamLoad16(const void* at)
{
    std::uint16_t value;
    std::memcpy(&value, at, 2);
    return value;
}
inline float ParamLoadF32(const void* at)
{
    float value;
    std::memcpy(&value, at, 4);
    return value;
}

// A table image after its header was read: bytes, size, byte order and record count.
struct ParamImage
{
    std::uint8_t* bytes;
    std::uint32_t size;
    std::uint32_t count;
    bool bigEndian;
};

// Reads the header: E_FAIL for an image shorter than the header. A big-endian image has its words at
// +8, +12 and +16 swapped in place (its flag stays set).
HRESULT ParamImage_Open(void* image, std::uint32_t size, const char* what, ParamImage* out);
// ParamImage_Open, then E_FAIL for a record count the image cannot hold: every file record takes at
// least one byte, which bounds the count before anything is allocated for it.
HRESULT ParamImage_OpenRecords(void* image, std::uint32_t size, const char* what, ParamImage* out);

// Field kinds of a file record and where each lands in the in-memory record.
enum class ParamField : std::uint8_t
{
    Byte,  // one byte
    Half,  // u16, swapped when big-endian
    Word,  // u32/s32/f32, swapped when big-endian
    Words, // `length` words in a row, each swapped when big-endian
    Text,  // const char* into the image, null when the first byte is NUL
    Bytes, // `length` bytes copied unchanged
    Skip,  // `length` bytes not kept
    SkipText,
};

struct ParamFieldSpec
{
    ParamField kind;
    std::uint16_t offset; // in the in-memory record
    std::uint16_t length; // Bytes and Skip: bytes; Words: words
};

// A table's own unpacker (param_unpack.h), generated from the same field list.
using ParamUnpackFn = bool (*)(const ParamImage& image, void* out, const char* what);

struct ParamLayout
{
    const ParamFieldSpec* fields;
    std::uint32_t fieldCount;
    std::uint32_t recordSize;       // in-memory
    ParamUnpackFn unpack = nullptr; // null: the field list is interpreted
};

template <std::size_t N>
constexpr ParamLayout ParamLayout_Of(const ParamFieldSpec (&fields)[N], std::uint32_t recordSize)
{
    return ParamLayout{fields, static_cast<std::uint32_t>(N), recordSize};
}

// Unpacks `image.count` file records from +20 into `out` (count × recordSize bytes), in the image's
// byte order; every record byte that no field writes is zeroed. False (reported) when a record or a
// string runs past the image. A table of kParamUnpackPlanRecords records or more has its layout
// compiled first: fixed fields that follow each other in the file and in the record are copied as one,
// and a run of fixed fields has one room check; a shorter one is read field by field.
// A layout with its own unpacker (ParamLayout_Compiled) runs that instead, with the same result.
inline constexpr std::uint32_t kParamUnpackPlanRecords = 8;
bool ParamRecords_Unpack(const ParamImage& image, const ParamLayout& layout, void* out, const char* what);
// Makes every layout go through the field-list interpreter (true) or its own unpacker where it has one
// (false, the default): the tests and the fuzz target compare the two on the same images.
void ParamRecords_SetInterpreted(bool interpreted);
// Whether the field-list interpreter was asked for (ParamRecords_SetInterpreted).
bool ParamRecords_Interpreted();

// Swap list of an in-place record: `repeat` fields of `size` (2 or 4) bytes from `offset` on.
struct ParamSwap
{
    std::uint16_t offset;
    std::uint8_t size;
    std::uint8_t repeat;
};

// A fixed-size table used in place: its record size and swap list, and the swap code generated from
// that list (param_unpack.h; null: the list is walked).
using ParamSwapRecordsFn = void (*)(std::uint8_t* records, std::uint32_t count);
struct ParamInPlaceLayout
{
    std::uint32_t recordSize;
    const ParamSwap* swaps;
    std::uint32_t swapCount;
    ParamSwapRecordsFn swapRecords = nullptr;
};

// Count × size with the 32-bit overflow rule of the node and record arrays: an overflowing product
// asks for 0xFFFFFFFF bytes (which no heap gives).
std::uint32_t ParamArray_Bytes(std::uint32_t count, std::uint32_t elementSize);

// A zeroed array of count elements from the current heap (ParamArray_Bytes sizes it, so an
// overflowing count gets no block); null for a count of 0, a count above 32 bits, or no memory.
// Freed with Mem_DeleteArray.
template <typename T>
T* ParamArray_NewZeroed(std::uint64_t count)
{
    if (count == 0 || count > 0xFFFFFFFFu)
        return nullptr;
    const std::uint32_t bytes = ParamArray_Bytes(static_cast<std::uint32_t>(count), sizeof(T));
    void* block = Mem_NewArray(bytes);
    if (block != nullptr)
        std::memset(block, 0, bytes);
    return static_cast<T*>(block);
}

// The same array not zeroed, for builders that write every member of every element.
template <typename T>
T* ParamArray_New(std::uint64_t count)
{
    if (count == 0 || count > 0xFFFFFFFFu)
        return nullptr;
    return static_cast<T*>(Mem_NewArray(ParamArray_Bytes(static_cast<std::uint32_t>(count), sizeof(T))));
}

// One array of several that a table keeps in one block (ParamBlock_New).
template <typename T>
struct ParamBlockPart
{
    T** out;
    std::uint64_t count;
};
template <typename T>
ParamBlockPart<T> ParamBlock_Part(T*& out, std::uint64_t count)
{
    return ParamBlockPart<T>{&out, count};
}

// The arrays of a table made and freed together, in one block from the current heap instead of one
// each: every array starts at a multiple of 16 bytes, not zeroed; an array of count 0 is null. False
// (every array null, nothing allocated) when the block cannot be had: no memory, or a total past 32
// bits. `*block` is what Mem_DeleteArray frees (null when every count is 0).
template <typename... T>
bool ParamBlock_New(void** block, ParamBlockPart<T>... parts)
{
    constexpr std::size_t kParts = sizeof...(T);
    const std::uint64_t bytes[kParts] = {((parts.count * sizeof(T) + 15) / 16 * 16)...};
    std::uint64_t offsets[kParts];
    std::uint64_t total = 0;
    for (std::size_t k = 0; k < kParts; ++k)
    {
        offsets[k] = total;
        total += bytes[k] < (std::uint64_t{1} << 40) ? bytes[k] : (std::uint64_t{1} << 40);
    }
    *block = nullptr;
    if (total != 0 && total <= 0xFFFFFFFFu)
        *block = Mem_NewArray(static_cast<std::size_t>(total));
    std::size_t k = 0;
    auto* base = static_cast<std::uint8_t*>(*block);
    ((*parts.out = base != nullptr && parts.count != 0 ? reinterpret_cast<T*>(base + offsets[k]) : nullptr, ++k), ...);
    return total == 0 || base != nullptr;
}

namespace param_table_text
{

#if defined(__SSE2__)
// 32 bytes of 0xFF, then 32 of zero: loaded from 32 - n on, the keep-mask of a name of n bytes.
alignas(64) inline constexpr std::uint8_t kKeepBytes[64] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// 'A'..'Z' lower-cased in bytes that are all below 0x80: moved so that 'A' lands on -128, the
// upper-case letters are the 26 smallest signed values.
inline __m128i FoldUpper(__m128i bytes)
{
    const __m128i moved = _mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(0x80 - 'A')));
    const __m128i upper = _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(-128 + 26)));
    return _mm_add_epi8(bytes, _mm_and_si128(upper, _mm_set1_epi8(0x20)));
}

// NameKey_FromString of a plain ASCII name from the 32 bytes at `text` (all inside the image): its
// first NUL or 30 bytes end it, the bytes past the end are the key's zero padding, A..Z fold to
// a..z and one sum of absolute differences adds the name up. A name that ends in its first 16
// bytes keys that half alone. False (nothing written) when a byte of 0x80 or above is in the name:
// two-byte characters take the byte-by-byte rule.
inline bool AsciiKey(const char* text, NameKey* out)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const auto lowNuls = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, zero)));
    const auto lowHighBits = static_cast<std::uint32_t>(_mm_movemask_epi8(low));
    auto* bytes = reinterpret_cast<unsigned char*>(out);
    if (lowNuls != 0)
    {
        // Most names: 15 bytes or fewer, the second half of the key all padding.
        const auto length = static_cast<std::uint32_t>(__builtin_ctz(lowNuls));
        if ((lowHighBits & ((1u << length) - 1)) != 0)
            return false;
        const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeepBytes + 32 - length));
        const __m128i name = FoldUpper(_mm_and_si128(low, keep));
        const __m128i sums = _mm_sad_epu8(name, zero);
        const int sum = _mm_cvtsi128_si32(_mm_add_epi32(sums, _mm_srli_si128(sums, 8)));
        // The key is the sum and then name bytes 0..29: the name moves up two bytes.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), _mm_insert_epi16(_mm_slli_si128(name, 2), sum & 0xFFFF, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 16), _mm_srli_si128(name, 14));
        return true;
    }
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16));
    const std::uint32_t nuls =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, zero))) << 16 | 1u << 30;
    const std::uint32_t highBits = lowHighBits | static_cast<std::uint32_t>(_mm_movemask_epi8(high)) << 16;
    const auto length = static_cast<std::uint32_t>(__builtin_ctz(nuls)); // 16 to 30
    if ((highBits & ((1u << length) - 1)) != 0)
        return false;
    const __m128i first = FoldUpper(low);
    const __m128i second =
        FoldUpper(_mm_and_si128(high, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeepBytes + 48 - length))));
    const __m128i sums = _mm_add_epi64(_mm_sad_epu8(first, zero), _mm_sad_epu8(second, zero));
    const int sum = _mm_cvtsi128_si32(_mm_add_epi32(sums, _mm_srli_si128(sums, 8)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), _mm_insert_epi16(_mm_slli_si128(first, 2), sum & 0xFFFF, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 16),
                     _mm_or_si128(_mm_srli_si128(first, 14), _mm_slli_si128(second, 2)));
    return true;
}
#endif

} // namespace param_table_text

// The key of a row's text; a null text keys as "". With the end of the image the text lies in, a
// plain ASCII name is keyed 16 or 32 bytes at a time where 32 bytes remain before that end.
inline void ParamText_Key(const char* text, NameKey* out, const void* imageEnd = nullptr)
{
    if (text == nullptr)
    {
        *out = NameKey{0, {}};
        return;
    }
#if defined(__SSE2__)
    if (imageEnd != nullptr && static_cast<const char*>(imageEnd) - text >= 32 && param_table_text::AsciiKey(text, out))
        return;
#endif
    NameKey_FromString(text, out);
}

// Empties a map whose nodes the table owns (in arrays it frees, or rewrites before linking them again).
void ParamMap_Reset(RBTreeHeader* map);

// An insert-equal into a map whose keys mostly come in order (tables are usually stored sorted): a key
// not below the largest in the tree links straight after it, which is where the descent would put it
// (after the nodes of an equal key); any other key takes `insert`.
template <typename Node, typename Insert>
void ParamMap_InsertEqualInOrder(Node* node, RBTreeHeader* map, Insert insert)
{
    RBTreeLinks* last = map->links.right;
    if (last != &map->links && !(node->key < reinterpret_cast<const Node*>(last)->key))
        RBTree_LinkAt(map, last, false, &node->links);
    else
        insert(node, map);
}

namespace param_table
{

// Links the nodes i in [lo, hi) of `nodeAt` (already in key order) as a balanced subtree under
// `parent`: the middle node on top, black down to the one incomplete bottom level `redDepth`, whose
// nodes are red, so every path has the same number of black nodes.
// A subtree of one node is linked without a call of its own (half the nodes are such leaves).
template <typename NodeAt>
RBTreeLinks* LinkBalanced(NodeAt nodeAt, std::uint32_t lo, std::uint32_t hi, RBTreeLinks* parent, std::uint32_t depth,
                          std::uint32_t redDepth)
{
    if (lo >= hi)
        return nullptr;
    const std::uint32_t mid = lo + (hi - lo) / 2;
    RBTreeLinks* node = nodeAt(mid);
    node->parent = parent;
    node->colour = depth == redDepth ? kRBRed : kRBBlack;
    if (hi - lo <= 3)
    {
        // mid - lo and hi - mid - 1 are 0 or 1: the children, if any, are leaves one level down.
        const auto leaf = [&](std::uint32_t i)
        {
            RBTreeLinks* child = nodeAt(i);
            child->parent = node;
            child->left = nullptr;
            child->right = nullptr;
            child->colour = depth + 1 == redDepth ? kRBRed : kRBBlack;
            return child;
        };
        node->left = mid > lo ? leaf(lo) : nullptr;
        node->right = mid + 1 < hi ? leaf(mid + 1) : nullptr;
        return node;
    }
    node->left = LinkBalanced(nodeAt, lo, mid, node, depth + 1, redDepth);
    node->right = LinkBalanced(nodeAt, mid + 1, hi, node, depth + 1, redDepth);
    return node;
}

} // namespace param_table

// An empty map made of `count` nodes in key order (equal keys in the order given, `nodeAt(i)` the
// links of node i): the same in-order sequence the insertions would give, without a descent or a
// rebalance per node.
template <typename NodeAt>
void ParamMap_LinkSorted(RBTreeHeader* map, NodeAt nodeAt, std::uint32_t count)
{
    if (count == 0)
        return;
    // Levels above the bottom one that are full: floor(log2(count + 1)).
    std::uint32_t fullLevels = 0;
    while ((std::uint64_t{1} << (fullLevels + 1)) <= std::uint64_t{count} + 1)
        ++fullLevels;
    RBTreeLinks* root = param_table::LinkBalanced(nodeAt, 0, count, &map->links, 0, fullLevels);
    map->links.parent = root;
    map->links.left = nodeAt(0);
    map->links.right = nodeAt(count - 1);
    map->count = static_cast<std::int32_t>(count);
}

// Field-list entries from an in-memory record's members: one field, or a run of `n` (Words, Bytes).
#define PARAM_FIELD(kind, Row, member)                                                                                 \
    ParamFieldSpec                                                                                                     \
    {                                                                                                                  \
        ParamField::kind, offsetof(Row, member), 0                                                                     \
    }
#define PARAM_RUN(kind, Row, member, n)                                                                                \
    ParamFieldSpec                                                                                                     \
    {                                                                                                                  \
        ParamField::kind, offsetof(Row, member), n                                                                     \
    }

// Byte index node and its operations.
struct ByteMapNode
{
    RBTreeLinks links;
    std::uint8_t key;
    void* value;
};
// Insert-unique on the key byte (unsigned): the existing node and false when the key is present.
MapInsertResult<ByteMapNode> ByteMap_InsertUnique(RBTreeHeader* index, ByteMapNode* node);
// The record of the key, or null.
void* ByteMap_Find(const RBTreeHeader* index, std::uint8_t key);
// The shared link of the unique and equal insertions (RBTree_LinkAt).
ByteMapNode* IntrusiveTree_LinkNode(RBTreeLinks* parent, ByteMapNode* node, RBTreeHeader* index, bool goLeft);

// The id indexes over a record array (stride bytes apart): one node array of count nodes (`*nodes`,
// freed with Mem_DeleteArray) and the tree. Word keys are u32 or u16 (keyBytes 4 or 2); keys in
// order are laid out as a balanced tree at once, keys out of order are sorted first (equal keys
// keeping file order), so the word index's nodes are in key order. E_OUTOFMEMORY when the node
// array cannot be had (the index stays empty).
HRESULT ParamIndex_BuildWord(RBTreeHeader* index, void** nodes, void* records, std::uint32_t count,
                             std::uint32_t stride, std::uint32_t keyOffset, std::uint32_t keyBytes);
HRESULT ParamIndex_BuildByte(RBTreeHeader* index, void** nodes, void* records, std::uint32_t count,
                             std::uint32_t stride, std::uint32_t keyOffset);
// Unlinks every node, resets the header and frees the node array.
void ParamIndex_Free(RBTreeHeader* index, void** nodes);
// Fills a word index's nodes a record at a time, in file order: node i gets record i's `Key` (u32 or
// u16) at `keyOffset` and the record; `inOrder` stays true while no key is below the one before.
template <typename Key>
struct ParamWordNodeFill
{
    UIntMapNode* nodes;
    std::uint32_t keyOffset;
    std::uint32_t previous = 0;
    bool inOrder = true;

    void Fill(std::uint8_t* record, std::uint32_t i)
    {
        Key key;
        std::memcpy(&key, record + keyOffset, sizeof key);
        nodes[i].key = key;
        nodes[i].value = record;
        inOrder &= previous <= key;
        previous = key;
    }
};
// The tree of ParamIndex_BuildWord over an empty `index` from its `count` nodes already filled (key
// and record, in file order, as ParamWordNodeFill fills them), `inOrder` when no key is below the one
// before: laid out at once, or sorted first, or inserted node by node, as ParamIndex_BuildWord does.
void ParamIndex_LinkWordNodes(RBTreeHeader* index, UIntMapNode* array, void* records, std::uint32_t count,
                              std::uint32_t stride, bool inOrder);

struct PackedTable;
using PackedTableDecoder = HRESULT (*)(void* image, std::uint32_t size, PackedTable* table);

// The base of every table request: the image, the record array (into the image, or owned), the
// record count and the index with its node array.
class ParamTableRequest : public FileRequest
{
public:
    ParamTableRequest(const char* path, std::int32_t imageHeap);
    // Frees what the parse made (ReleaseTable, the index, the node and record arrays), then the common
    // destruction, which frees the image.
    void Destroy(std::uint32_t deleteFlag) override;

    void* image = nullptr;
    void* records = nullptr;      // first record
    void* ownedRecords = nullptr; // unpacked tables: the array `records` points at
    std::uint32_t count = 0;
    std::uint32_t recordSize = 0; // stride of `records`
    RBTreeHeader index{};
    void* nodes = nullptr;

    template <typename T>
    const T* Record(std::uint32_t i) const
    {
        return i < count
                   ? reinterpret_cast<const T*>(static_cast<const std::uint8_t*>(records) + std::size_t{i} * recordSize)
                   : nullptr;
    }

protected:
    // Family-specific arrays; called by Destroy and before a second parse.
    virtual void ReleaseTable() {}

    // In place: records = image + 20 (count × size must fit), the swap list applied when big-endian.
    HRESULT ParseInPlace(void* image, std::uint32_t size, const ParamInPlaceLayout& layout, const char* what);
    // Unpacked: one owned array of count in-memory records.
    HRESULT ParseUnpacked(void* image, std::uint32_t size, const ParamLayout& layout, const char* what);
    // ParseUnpacked and then BuildWordIndex over the `Key` (u32 or u16) at `keyOffset`, with one
    // result: S_OK, or E_FAIL when either failed (the same records, index and diagnostics as the two
    // calls). The nodes are filled as each record is unpacked rather than in a pass of their own over
    // the records (param_unpack.h); the field-list interpreter takes the two calls.
    template <typename Row, const auto& Fields, typename Key>
    HRESULT ParseUnpackedIndexed(void* image, std::uint32_t size, std::uint32_t keyOffset, const char* what);
    // ParseUnpacked after the header was read (`table`).
    HRESULT AdoptUnpacked(void* image, const ParamImage& table, const ParamLayout& layout, const char* what);
    // The unpacked records `array` (null when `count` is 0) of `image` replace the table's own.
    void TakeRecords(void* image, void* array, std::uint32_t count, std::uint32_t recordSize);
    // The index over the records (UIntMap_InsertEqual or ByteMap_InsertUnique), one node array.
    HRESULT BuildWordIndex(std::uint32_t keyOffset, std::uint32_t keyBytes = 4);
    HRESULT BuildByteIndex(std::uint32_t keyOffset);
    void FreeIndex();
    // The parse of the tables built from packed rows (packed_table.h): under `heap`, the old table
    // released, the rows decoded (E_FAIL when they do not fit), the table made by `build` (rows →
    // HRESULT), then the rows and the image freed. count is the row count; a failed build releases
    // what it made.
    template <typename Build>
    HRESULT ParsePacked(void* imageBytes, std::uint32_t size, int heap, PackedTableDecoder decode, Build build);
    // The same parse with the structures built a row at a time as the rows are decoded (packed_table.h):
    // `begin(texts)` once the row count is known, `perRow(row, i, texts)` for each row (or
    // `perRow(row, i, texts, recordEnd)`, with the end of the row's record in the image), then `finish()`.
    template <typename Row, const auto& Fields, typename Begin, typename PerRow, typename Finish>
    HRESULT ParsePackedEach(void* imageBytes, std::uint32_t size, int heap, const char* what, Begin begin,
                            PerRow perRow, Finish finish);
};

// Releases the request (when there is one), nulls the pointer; the release result, 0 when none.
std::int32_t Request_ReleaseAndClear(FileRequest** request);

// The common register steps: the path from the current folder, the request from the current heap (or
// ENTITY for the weapon and force tables), enqueued on the loader. Null (reported) when the path does
// not fit or the request cannot be allocated.
void* ParamTable_AllocateForPath(const char* relativePath, std::size_t bytes, bool entityScope, char* pathOut);
void ParamTable_Enqueue(FileRequest* request);

template <typename T>
T* ParamTable_Register(const char* relativePath, std::int32_t imageHeap, bool entityScope = false)
{
    char path[kRequestPathCapacity];
    void* block = ParamTable_AllocateForPath(relativePath, sizeof(T), entityScope, path);
    if (block == nullptr)
        return nullptr;
    T* request = new (block) T(path, imageHeap);
    ParamTable_Enqueue(request);
    return request;
}
