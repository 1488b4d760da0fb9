// The authored scene files of a scene folder: "%s/Auth.bin" (the scene as a tree of nodes) and
// "%s/Resource.bin" (the resources the scene uses). Both are big-endian in every copy; the parse swaps
// the scene area (from +16, its first word the area's size) and turns every offset into a checked
// self-relative pointer.
//
//   SceneAuthRequest* auth = SceneAuthRequest_Create("event/ev0102/Auth.bin");
//   ... once parsed: const SceneAuthArea* area = auth->Area();   root node: area->root.Get()
//
// Node walk: each node's record table (+96, count +100), entry list (+104, until an entry's second
// word is 0), words +24 and +28, then its first child's whole sibling chain before its own next
// sibling. Nodes may share record tables and entry lists: each record and each entry is relocated once,
// so the parse stays linear in the file. A file whose offsets leave the image, whose entry list has no
// end inside it, or whose node tree is deeper than 256, loops or reaches one node twice, fails its
// request instead of being walked past the image.
// Thread contract: the parse runs on the loader's thread; the scene code reads the area once done.
#pragma once

#include "core/name_key.h"
#include "core/rel_ptr.h"
#include "resource/file_request.h"

#include <cstdint>

inline constexpr std::uint32_t kSceneAreaOffset = 16;
inline constexpr int kSceneNodeDepthMax = 256;

struct SceneResourceRecord
{
    std::uint32_t words[6];
    RelPtr<std::byte> first;  // +24
    RelPtr<std::byte> second; // +28
    std::uint32_t more[24];
};
static_assert(sizeof(SceneResourceRecord) == 128, "resource records are 128 bytes");

struct SceneResourceArea
{
    std::uint32_t areaSize;
    RelPtr<SceneResourceRecord> records;
    std::uint32_t recordCount;
};

struct SceneNodeRecord
{
    std::uint32_t words[8];
    RelPtr<std::byte> at32;
    RelPtr<std::byte> at36;
    std::uint32_t more[20];
    RelPtr<std::byte> at120;
    std::uint32_t last;
};
static_assert(sizeof(SceneNodeRecord) == 128, "node records are 128 bytes");

struct SceneNodeEntry
{
    std::uint32_t first;
    RelPtr<std::byte> target; // the list ends at an entry whose word is 0
    std::uint32_t more[2];
};
static_assert(sizeof(SceneNodeEntry) == 16, "node entries are 16 bytes");

struct AuthoredSceneNode
{
    std::uint32_t kind;
    std::uint32_t words[5];
    RelPtr<std::byte> at24;
    RelPtr<std::byte> at28;
    std::uint32_t more[16];
    RelPtr<SceneNodeRecord> records;   // +96
    std::uint32_t recordCount;         // +100
    RelPtr<SceneNodeEntry> entries;    // +104
    RelPtr<AuthoredSceneNode> child;   // +108
    RelPtr<AuthoredSceneNode> sibling; // +112
};
static_assert(sizeof(AuthoredSceneNode) == 116, "a scene node's fields end at +116");

struct SceneTableRecord
{
    std::uint32_t first;
    RelPtr<std::byte> at4;
    RelPtr<std::byte> at8;
    std::uint32_t last;
};
static_assert(sizeof(SceneTableRecord) == 16, "table records are 16 bytes");

struct SceneTailRecord
{
    std::uint32_t words[5];
    RelPtr<std::byte> at20; // relocated without the test for 0
};

struct SceneAuthArea
{
    std::uint32_t areaSize;         // +0
    RelPtr<std::byte> at4;          // +4
    std::uint32_t word8;            // +8
    RelPtr<AuthoredSceneNode> root; // +12
    RelPtr<std::byte> at16;         // +16
    std::uint32_t words20[3];       // +20
    RelPtr<std::byte> at32;         // +32
    std::uint32_t word36;           // +36
    RelPtr<std::byte> at40;         // +40
    std::uint32_t word44;           // +44
    RelPtr<SceneTableRecord> table; // +48
    std::uint32_t tableCount;       // +52
    RelPtr<SceneTailRecord> tail;   // +56
};
static_assert(sizeof(SceneAuthArea) == 60, "the Auth.bin area header is 60 bytes");

// What the relocation of an Auth.bin treated: nodes, distinct node records and distinct list entries.
struct SceneFixupCounts
{
    std::uint32_t nodes;
    std::uint32_t nodeRecords;
    std::uint32_t entries;
};

// Swap and relocation of a whole file (exposed for tests and the fuzz target): 0, or E_FAIL (also when
// the parse heap has no room for the walk's scratch, about a 32nd of the file).
HRESULT SceneResource_Fixup(void* image, std::uint32_t size);
HRESULT SceneAuth_Fixup(void* image, std::uint32_t size, SceneFixupCounts* counts = nullptr);

class SceneFileRequest : public FileRequest
{
public:
    SceneFileRequest(const char* path, bool auth);
    // With parseHeapId as the current heap: the file's fix-up; sceneArea set on success.
    HRESULT Parse(void* image, std::uint32_t size) override;

    std::int32_t parseHeapId = 0;
    void* sceneArea = nullptr; // file start + 16 once parsed
    NameKey key{};
    bool auth = false;
};

class SceneAuthRequest : public SceneFileRequest
{
public:
    explicit SceneAuthRequest(const char* path) : SceneFileRequest(path, true) {}
    const SceneAuthArea* Area() const { return static_cast<const SceneAuthArea*>(sceneArea); }
};

class SceneResourceRequest : public SceneFileRequest
{
public:
    explicit SceneResourceRequest(const char* path) : SceneFileRequest(path, false) {}
    const SceneResourceArea* Area() const { return static_cast<const SceneResourceArea*>(sceneArea); }
};

// Allocated from the calling thread's current heap (AllocHigh, image heap STREAM), enqueued.
SceneAuthRequest* SceneAuthRequest_Create(const char* path);
SceneResourceRequest* SceneResourceRequest_Create(const char* path);
