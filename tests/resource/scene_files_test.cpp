// The authored scene files: the big-endian swap of the scene area and the relocation walk.
#include "block_test_support.h"
#include "block_writer.h"
#include "core/heap.h"
#include "resource/scene_files.h"

#include <functional>
#include <gtest/gtest.h>

using btest::AlignedImage;

namespace
{

// Resource.bin: records of 128 bytes whose words +24 and +28 are offsets.
std::vector<std::uint8_t> ResourceFile(std::uint32_t recordCount, bool withRecords)
{
    BlockWriter w(true);
    w.Zeros(16);
    const std::size_t area = w.U32(0);
    const std::size_t recordsAt = w.U32(0);
    w.U32(recordCount);
    w.Align(16);
    const std::size_t records = w.Size();
    for (std::uint32_t i = 0; i < recordCount; ++i)
    {
        const std::size_t r = w.Zeros(128);
        w.PatchU32(r, 0xAB000000u + i);
        w.PatchU32(r + 24, static_cast<std::uint32_t>(r)); // points at the record itself
        w.PatchU32(r + 28, 0);
    }
    if (withRecords)
        w.PatchU32(recordsAt, static_cast<std::uint32_t>(records));
    w.PatchU32(area, static_cast<std::uint32_t>(w.Size() - 16));
    return w.Take();
}

TEST(SceneResourceFile, RecordsAreRelocatedAndAZeroRecordOffsetTouchesNone)
{
    AlignedImage image(ResourceFile(2, true));
    ASSERT_EQ(SceneResource_Fixup(image.data(), image.size()), S_OK);
    const auto* area = reinterpret_cast<const SceneResourceArea*>(image.data() + 16);
    ASSERT_NE(area->records.Get(), nullptr);
    EXPECT_EQ(area->recordCount, 2u);
    EXPECT_EQ(area->records[1].words[0], 0xAB000001u);
    EXPECT_EQ(reinterpret_cast<const void*>(area->records[1].first.Get()), &area->records[1]);
    EXPECT_EQ(area->records[1].second.Get(), nullptr);

    AlignedImage none(ResourceFile(2, false));
    ASSERT_EQ(SceneResource_Fixup(none.data(), none.size()), S_OK);
    const auto* empty = reinterpret_cast<const SceneResourceArea*>(none.data() + 16);
    EXPECT_EQ(empty->records.Get(), nullptr);
    // Swapped all the same: the record's first word reads in machine order.
    std::uint32_t first;
    std::memcpy(&first, none.data() + 32, 4);
    EXPECT_EQ(first, 0xAB000000u);
}

// Auth.bin: root node R with child C (whose sibling is D) and next sibling S.
struct AuthLayout
{
    std::vector<std::uint8_t> bytes;
    std::size_t root, child, grandSibling, sibling, table, tail, marker;
};

std::size_t Node(BlockWriter& w, std::uint32_t kind)
{
    w.Align(16);
    const std::size_t at = w.Zeros(116);
    w.PatchU32(at, kind);
    return at;
}

AuthLayout AuthFile()
{
    AuthLayout l;
    BlockWriter w(true);
    w.Zeros(16);
    const std::size_t area = w.Zeros(60);
    l.marker = w.U32(0x4D41524B); // some target bytes
    l.root = Node(w, 1);
    l.child = Node(w, 2);
    l.grandSibling = Node(w, 3);
    l.sibling = Node(w, 4);
    // The root's record table and entry list.
    w.Align(16);
    const std::size_t records = w.Zeros(128);
    w.PatchU32(records + 32, static_cast<std::uint32_t>(l.marker));
    w.PatchU32(records + 120, static_cast<std::uint32_t>(l.marker));
    const std::size_t entries = w.Zeros(48);
    w.PatchU32(entries + 4, static_cast<std::uint32_t>(l.marker));
    w.PatchU32(entries + 20, static_cast<std::uint32_t>(l.sibling));
    w.PatchU32(l.root + 96, static_cast<std::uint32_t>(records));
    w.PatchU32(l.root + 100, 1);
    w.PatchU32(l.root + 104, static_cast<std::uint32_t>(entries));
    w.PatchU32(l.root + 24, static_cast<std::uint32_t>(l.marker));
    w.PatchU32(l.root + 108, static_cast<std::uint32_t>(l.child));
    w.PatchU32(l.root + 112, static_cast<std::uint32_t>(l.sibling));
    w.PatchU32(l.child + 112, static_cast<std::uint32_t>(l.grandSibling));
    w.PatchU32(l.grandSibling + 28, static_cast<std::uint32_t>(l.marker));
    // The table of 16-byte records at +48 and the record at +56.
    w.Align(16);
    l.table = w.Zeros(32);
    w.PatchU32(l.table + 4, static_cast<std::uint32_t>(l.marker));
    w.PatchU32(l.table + 16 + 8, static_cast<std::uint32_t>(l.root));
    l.tail = w.Zeros(24);
    w.PatchU32(area + 12, static_cast<std::uint32_t>(l.root));
    w.PatchU32(area + 4, static_cast<std::uint32_t>(l.marker));
    w.PatchU32(area + 48, static_cast<std::uint32_t>(l.table));
    w.PatchU32(area + 52, 2);
    w.PatchU32(area + 56, static_cast<std::uint32_t>(l.tail));
    w.PatchU32(area, static_cast<std::uint32_t>(w.Size() - 16));
    l.bytes = w.Take();
    return l;
}

TEST(SceneAuthFile, TheNodeTreeIsWalkedChildrenBeforeSiblings)
{
    AuthLayout layout = AuthFile();
    layout.bytes[5] = 0; // the byte-order flag is not read
    AlignedImage image(layout.bytes);
    ASSERT_EQ(SceneAuth_Fixup(image.data(), image.size()), S_OK);
    const std::uint8_t* base = image.data();
    const auto* area = reinterpret_cast<const SceneAuthArea*>(base + 16);
    const auto at = [&](const void* p) { return static_cast<std::size_t>(static_cast<const std::uint8_t*>(p) - base); };
    const AuthoredSceneNode* root = area->root.Get();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(at(root), layout.root);
    EXPECT_EQ(root->kind, 1u);
    EXPECT_EQ(at(root->child.Get()), layout.child);
    EXPECT_EQ(at(root->child->sibling.Get()), layout.grandSibling);
    EXPECT_EQ(at(root->child->sibling->at28.Get()), layout.marker);
    EXPECT_EQ(root->child->sibling->sibling.Get(), nullptr);
    EXPECT_EQ(at(root->sibling.Get()), layout.sibling);
    EXPECT_EQ(root->sibling->kind, 4u);
    EXPECT_EQ(at(root->records[0].at32.Get()), layout.marker);
    EXPECT_EQ(at(root->records[0].at120.Get()), layout.marker);
    EXPECT_EQ(root->records[0].at36.Get(), nullptr);
    EXPECT_EQ(at(root->entries[0].target.Get()), layout.marker);
    EXPECT_EQ(at(root->entries[1].target.Get()), layout.sibling);
    EXPECT_EQ(at(area->at4.Get()), layout.marker);
    EXPECT_EQ(at(area->table[1].at8.Get()), layout.root);
    EXPECT_EQ(area->table[1].at4.Get(), nullptr);
    // The word at +20 of the record at +56 is relocated even when it is 0: the file start.
    EXPECT_EQ(at(area->tail->at20.Get()), 0u);
    std::uint32_t marker;
    std::memcpy(&marker, base + layout.marker, 4);
    EXPECT_EQ(marker, 0x4D41524Bu);
}

TEST(SceneAuthFile, ANodeWhoseEntryListStopsAtOnceRelocatesOnlyTheListPointer)
{
    AuthLayout layout = AuthFile();
    std::vector<std::uint8_t> bytes = layout.bytes;
    std::uint32_t entries;
    std::memcpy(&entries, bytes.data() + layout.root + 104, 4);
    entries = __builtin_bswap32(entries);
    btest::PutU32(bytes, entries + 4, 0, true);
    AlignedImage image(bytes);
    ASSERT_EQ(SceneAuth_Fixup(image.data(), image.size()), S_OK);
    const auto* area = reinterpret_cast<const SceneAuthArea*>(image.data() + 16);
    const SceneNodeEntry* list = area->root->entries.Get();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0].target.RawOffset(), 0);
    EXPECT_EQ(list[1].target.RawOffset(), static_cast<std::int32_t>(layout.sibling)); // left as the swapped offset
}

TEST(SceneAuthFile, BadFilesFailInsteadOfBeingWalkedPastTheirEnd)
{
    struct Case
    {
        const char* name;
        std::function<void(AuthLayout&)> damage;
    };
    const Case cases[] = {
        {"area larger than the file", [](AuthLayout& l) { btest::PutU32(l.bytes, 16, 0x100000, true); }},
        {"root outside", [](AuthLayout& l) { btest::PutU32(l.bytes, 16 + 12, 0x7FFFFFF0, true); }},
        {"sibling loops to itself",
         [](AuthLayout& l) { btest::PutU32(l.bytes, l.sibling + 112, static_cast<std::uint32_t>(l.sibling), true); }},
        {"two parents share a child",
         [](AuthLayout& l) { btest::PutU32(l.bytes, l.sibling + 108, static_cast<std::uint32_t>(l.child), true); }},
        {"child loops to the root",
         [](AuthLayout& l) { btest::PutU32(l.bytes, l.child + 108, static_cast<std::uint32_t>(l.root), true); }},
        {"record count too large", [](AuthLayout& l) { btest::PutU32(l.bytes, l.root + 100, 0x01000000, true); }},
        {"table count too large", [](AuthLayout& l) { btest::PutU32(l.bytes, 16 + 52, 0x10000000, true); }},
        {"tiny file", [](AuthLayout& l) { l.bytes.resize(18); }},
        {"entry list without an end",
         [](AuthLayout& l)
         {
             const auto last = static_cast<std::uint32_t>(l.bytes.size() - 16);
             btest::PutU32(l.bytes, l.root + 104, last, true);
             btest::PutU32(l.bytes, last + 4, static_cast<std::uint32_t>(l.marker), true);
         }},
    };
    for (const Case& c : cases)
    {
        AuthLayout layout = AuthFile();
        c.damage(layout);
        AlignedImage image(layout.bytes);
        EXPECT_EQ(SceneAuth_Fixup(image.data(), image.size()), E_FAIL) << c.name;
    }
}

// A hostile Auth.bin: a chain of sibling nodes that all name one record table and one entry list, and
// a second table that starts in the middle of the first. Each record and entry is treated once (the
// walk's cost is linear in the file), and each is relocated exactly once.
TEST(SceneAuthFile, NodesSharingOneTableTreatEachRecordOnce)
{
    constexpr std::uint32_t kNodes = 3000;
    constexpr std::uint32_t kRecords = 2000;
    constexpr std::uint32_t kEntries = 40;
    BlockWriter w(true);
    w.Zeros(16);
    const std::size_t area = w.Zeros(60);
    const std::size_t marker = w.U32(0x4D41524B);
    w.Align(16);
    const std::size_t records = w.Size();
    for (std::uint32_t i = 0; i < kRecords; ++i)
    {
        const std::size_t r = w.Zeros(128);
        w.PatchU32(r + 32, static_cast<std::uint32_t>(marker));
        w.PatchU32(r + 120, static_cast<std::uint32_t>(r)); // the record itself
    }
    const std::size_t entries = w.Size();
    for (std::uint32_t i = 0; i < kEntries; ++i)
        w.PatchU32(w.Zeros(16) + 4, static_cast<std::uint32_t>(marker));
    w.Zeros(16); // closes the list
    std::size_t previous = 0;
    for (std::uint32_t i = 0; i < kNodes; ++i)
    {
        const std::size_t n = Node(w, i);
        // Every other node names the second half of the table, or the list's tail.
        const std::uint32_t skip = i % 2 == 0 ? 0 : kRecords / 2;
        w.PatchU32(n + 96, static_cast<std::uint32_t>(records + 128 * skip));
        w.PatchU32(n + 100, kRecords - skip);
        w.PatchU32(n + 104, static_cast<std::uint32_t>(entries + (i % 2 == 0 ? 0 : 16 * (kEntries / 2))));
        if (previous == 0)
            w.PatchU32(area + 12, static_cast<std::uint32_t>(n));
        else
            w.PatchU32(previous + 112, static_cast<std::uint32_t>(n));
        previous = n;
    }
    w.PatchU32(area, static_cast<std::uint32_t>(w.Size() - 16));
    AlignedImage image(w.Take());

    SceneFixupCounts counts{};
    ASSERT_EQ(SceneAuth_Fixup(image.data(), image.size(), &counts), S_OK);
    EXPECT_EQ(counts.nodes, kNodes);
    EXPECT_EQ(counts.nodeRecords, kRecords);
    EXPECT_EQ(counts.entries, kEntries);
    const std::uint8_t* base = image.data();
    const auto* root = reinterpret_cast<const SceneAuthArea*>(base + 16)->root.Get();
    ASSERT_NE(root, nullptr);
    const SceneNodeRecord* table = root->records.Get();
    for (std::uint32_t i = 0; i < kRecords; ++i)
    {
        ASSERT_EQ(static_cast<const void*>(table[i].at32.Get()), base + marker) << i;
        ASSERT_EQ(static_cast<const void*>(table[i].at120.Get()), &table[i]) << i;
    }
    const SceneNodeEntry* list = root->sibling->entries.Get();
    EXPECT_EQ(list, root->entries.Get() + kEntries / 2);
    for (std::uint32_t i = 0; i < kEntries / 2; ++i)
        EXPECT_EQ(static_cast<const void*>(list[i].target.Get()), base + marker) << i;
}

TEST(SceneFileRequests, TheKeyIsTheLowerCasedBaseNameAndTheAreaIsSetByTheParse)
{
    SceneAuthRequest auth("event/EV0102/Auth.bin");
    NameKey key;
    NameKey_FromString("auth", &key);
    EXPECT_TRUE(NameKey_Equal(auth.key, key));
    EXPECT_EQ(auth.heapId, kHeapStream);
    EXPECT_NE(auth.createFlags & kCreateAllocHigh, 0u);
    AuthLayout layout = AuthFile();
    AlignedImage image(layout.bytes);
    EXPECT_EQ(auth.Parse(image.data(), image.size()), S_OK);
    EXPECT_EQ(auth.Area(), reinterpret_cast<const SceneAuthArea*>(image.data() + 16));
    auth.Destroy(0);

    SceneResourceRequest resource("event/ev0102/Resource.bin");
    std::uint8_t junk[8] = {};
    EXPECT_EQ(resource.Parse(junk, sizeof junk), E_FAIL);
    EXPECT_EQ(resource.Area(), nullptr);
    resource.Destroy(0);
}

} // namespace
