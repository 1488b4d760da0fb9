#include "fs_test_support.h"
#include "platform/archive_device.h"
#include "platform/async_file.h"
#include "platform/file_backend.h"
#include "sllz_encoder.h"

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using fstest::Bytes;

// Data that SLLZ shrinks only a little: noise with runs of zeros.
std::vector<std::uint8_t> HardData(std::size_t noise, std::size_t zeros, std::uint32_t seed)
{
    std::vector<std::uint8_t> data = fstest::NoiseData(noise, seed);
    data.insert(data.end(), zeros, 0);
    return data;
}

struct Member
{
    std::string name;
    std::vector<std::uint8_t> data;
    bool compress;
};

std::vector<Member> Members()
{
    return {
        {"small.bin", fstest::BinaryData(1000, 7), false},     // sector cache
        {"small_packed.bin", fstest::TextData(1900, 8), true}, // sector cache, decoded
        {"tiny_a.bin", Bytes("neighbour a"), false},
        {"tiny_b.bin", Bytes("neighbour b"), false},
        {"mid_packed.bin", fstest::TextData(600000, 9), true},  // ~200 KB stored: one read
        {"big_packed.bin", HardData(240000, 200000, 10), true}, // > 256 KB stored: two quarters
        {"big_stored.bin", fstest::NoiseData(700000, 11), false},
    };
}

class ArchiveReadTest : public fstest::FileSystemTest
{
protected:
    void WriteArchive(const char* path, bool bigEndian)
    {
        std::vector<ParWriterFile> files;
        for (const Member& m : Members())
            files.push_back({"pack/" + m.name, m.data, m.compress});
        archive_ = fstest::BuildArchive(files, bigEndian);
        fstest::WriteFile(path, archive_);
    }

    // Opens the archive file and mounts its head as a streamed archive (compact or with names).
    DeviceId MountStreamed(const char* path, bool compact)
    {
        backing_ = File_Open(path);
        EXPECT_NE(backing_, kInvalidFileHandle);
        std::uint8_t header[32];
        EXPECT_EQ(File_Read(backing_, header, 32), 32);
        const std::int64_t headSize = ParHead_Size(header);
        EXPECT_GT(headSize, 32);
        head_.assign(static_cast<std::size_t>(headSize), 0);
        std::memcpy(head_.data(), header, 32);
        EXPECT_EQ(File_Read(backing_, head_.data() + 32, static_cast<std::uint32_t>(headSize - 32)), headSize - 32);
        if (!compact)
            return ParArchive_Mount(path, head_.data(), head_.size(), backing_);
        std::size_t used = 0;
        const DeviceId id = ParArchive_MountStreamedCompact(&used, path, head_.data(), head_.size(), backing_);
        if (id != kInvalidDeviceId)
        {
            EXPECT_GT(used, 0u);
            EXPECT_LT(used, head_.size());
        }
        return id;
    }

    std::vector<std::uint8_t> ReadWhole(const std::string& path, int* kind = nullptr)
    {
        const FileHandle h = File_Open(path.c_str());
        EXPECT_NE(h, kInvalidFileHandle) << path;
        if (kind != nullptr)
            *kind = File_GetKind(h);
        const std::int64_t size = FileDevice_FileSize(h);
        std::vector<std::uint8_t> out(static_cast<std::size_t>(size > 0 ? size : 0), 0xEE);
        EXPECT_EQ(File_Read(h, out.data(), static_cast<std::uint32_t>(out.size())), size) << path;
        EXPECT_EQ(FileDevice_Close(h), S_OK);
        return out;
    }

    std::vector<std::uint8_t> archive_;
    std::vector<std::uint8_t> head_;
    FileHandle backing_ = kInvalidFileHandle;
};

TEST_F(ArchiveReadTest, EveryMemberReadsBackFromEveryArchiveKind)
{
    struct Kind
    {
        const char* name;
        bool bigEndian;
        int mount; // 0 memory, 1 streamed with names, 2 streamed compact
        int fileKind;
    };
    for (const Kind& k :
         {Kind{"memory", false, 0, kFileKindMemoryArchive}, Kind{"streamed", true, 1, kFileKindStreamedArchive},
          Kind{"compact", false, 2, kFileKindStreamedArchive}})
    {
        SCOPED_TRACE(k.name);
        WriteArchive("data/a.par", k.bigEndian);
        DeviceId id = kInvalidDeviceId;
        if (k.mount == 0)
            id = ParArchive_MountInMemory("data/a.par", archive_.data(), archive_.size());
        else
            id = MountStreamed("data/a.par", k.mount == 2);
        ASSERT_NE(id, kInvalidDeviceId);
        for (const Member& m : Members())
        {
            SCOPED_TRACE(m.name);
            int kind = 0;
            EXPECT_EQ(ReadWhole("data/a/pack/" + m.name, &kind), m.data);
            EXPECT_EQ(kind, k.fileKind);
        }
        FileSystem_Unmount(id);
        if (backing_ != kInvalidFileHandle)
            FileDevice_Close(backing_);
        backing_ = kInvalidFileHandle;
    }
}

// How a read into pieces ended, from its callback.
struct PieceReadEnd
{
    std::atomic<std::uint32_t> code{0};

    static void Done(FileHandle, std::uint32_t code, void* context)
    {
        static_cast<PieceReadEnd*>(context)->code.store(code);
    }
};

// Reads `size` bytes from `position` of the file into pieces of the given sizes (repeated until the
// size is covered) and returns their bytes joined; the callback's code goes to *code.
std::vector<std::uint8_t> ReadIntoPieces(const std::string& path, std::uint64_t position, std::size_t size,
                                         const std::vector<std::uint32_t>& pattern, std::uint32_t* code)
{
    std::vector<std::vector<std::uint8_t>> storage;
    std::vector<FileReadPiece> pieces;
    for (std::size_t covered = 0, i = 0; covered < size; ++i)
    {
        const std::size_t bytes = std::min<std::size_t>(pattern[i % pattern.size()], size - covered);
        storage.emplace_back(bytes, 0xEE);
        covered += bytes;
    }
    for (auto& s : storage)
        pieces.push_back({s.data(), static_cast<std::uint32_t>(s.size())});
    const FileHandle h = File_Open(path.c_str());
    EXPECT_NE(h, kInvalidFileHandle) << path;
    PieceReadEnd end;
    EXPECT_EQ(File_ReadAsyncPieces(h, position, pieces.data(), static_cast<std::int32_t>(pieces.size()), 2,
                                   &PieceReadEnd::Done, &end),
              S_OK);
    File_Wait(h);
    while (end.code.load() == 0)
        std::this_thread::yield();
    *code = end.code.load();
    EXPECT_EQ(FileDevice_Close(h), S_OK);
    std::vector<std::uint8_t> joined;
    for (const auto& s : storage)
        joined.insert(joined.end(), s.begin(), s.end());
    return joined;
}

TEST_F(ArchiveReadTest, ReadsIntoPiecesAndReadsOfBytesAtHandGiveTheFilesBytes)
{
    struct Kind
    {
        const char* name;
        int mount; // 0 memory, 1 streamed with names, 2 streamed compact, 3 a loose file
    };
    const std::vector<Member> members = Members();
    fstest::WriteFile("data/loose.bin", members[6].data);
    for (const Kind& k : {Kind{"memory", 0}, Kind{"streamed", 1}, Kind{"compact", 2}, Kind{"loose", 3}})
    {
        SCOPED_TRACE(k.name);
        WriteArchive("data/a.par", false);
        DeviceId id = kInvalidDeviceId;
        if (k.mount == 0)
            id = ParArchive_MountInMemory("data/a.par", archive_.data(), archive_.size());
        else if (k.mount != 3)
            id = MountStreamed("data/a.par", k.mount == 2);
        ASSERT_TRUE(k.mount == 3 || id != kInvalidDeviceId);
        // A small member (the sector cache) and a large one, from inside it, in pieces of uneven sizes;
        // the many small pieces take more than one scattered read of the backing file.
        for (std::size_t m : {std::size_t{0}, std::size_t{6}})
        {
            const std::string path = k.mount == 3 ? "data/loose.bin" : "data/a/pack/" + members[m].name;
            if (k.mount == 3 && m == 0)
                continue;
            const std::vector<std::uint8_t>& data = members[m].data;
            for (const std::vector<std::uint32_t>& pattern :
                 {std::vector<std::uint32_t>{1, 100, 4096, 333333}, std::vector<std::uint32_t>{7}})
            {
                const std::size_t size =
                    pattern.size() == 1 ? std::min<std::size_t>(7 * 70, data.size() - 37) : data.size() - 37;
                std::uint32_t code = 0;
                const std::vector<std::uint8_t> got = ReadIntoPieces(path, 37, size, pattern, &code);
                EXPECT_EQ(code, AsyncCode(kAsyncOk, kAsyncRead)) << path;
                EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin() + 37)) << path << " " << pattern.size();
            }
            // Bytes at hand: an archive in memory always, a cached file when the file system can tell.
            const FileHandle h = File_Open(path.c_str());
            std::uint8_t head[40] = {};
            const std::int64_t n = File_ReadAtHand(h, 5, head, sizeof head);
            if (k.mount == 0)
            {
                EXPECT_EQ(n, 40);
            }
            if (n >= 0)
            {
                EXPECT_EQ(n, 40);
                EXPECT_TRUE(std::equal(head, head + 40, data.begin() + 5));
            }
            EXPECT_LE(File_ReadAtHand(h, data.size(), head, sizeof head), 0) << "nothing past the end";
            EXPECT_EQ(FileDevice_Close(h), S_OK);
        }
        if (k.mount == 3)
            continue;
        // A compressed member is never read into pieces, nor its stored bytes handed out as its own.
        const std::string packed = "data/a/pack/" + members[4].name;
        std::uint32_t code = 0;
        ReadIntoPieces(packed, 0, 1000, {500}, &code);
        EXPECT_EQ(code, AsyncCode(kAsyncReadFailed, kAsyncRead));
        const FileHandle h = File_Open(packed.c_str());
        std::uint8_t head[16];
        EXPECT_EQ(File_ReadAtHand(h, 0, head, sizeof head), -1);
        EXPECT_EQ(FileDevice_Close(h), S_OK);
        FileSystem_Unmount(id);
        if (backing_ != kInvalidFileHandle)
            FileDevice_Close(backing_);
        backing_ = kInvalidFileHandle;
    }
    // Pieces that cannot take a read are refused through the callback.
    const FileHandle h = File_Open("data/loose.bin");
    std::uint8_t byte = 0;
    const FileReadPiece none[2] = {{&byte, 1}, {nullptr, 1}};
    PieceReadEnd end;
    EXPECT_EQ(File_ReadAsyncPieces(h, 0, none, 0, 2, &PieceReadEnd::Done, &end), E_INVALIDARG);
    EXPECT_EQ(end.code.load(), AsyncCode(kAsyncNotOpen, kAsyncRead));
    EXPECT_EQ(File_ReadAsyncPieces(h, 0, none, 2, 2, &PieceReadEnd::Done, &end), E_INVALIDARG) << "a null piece";
    EXPECT_EQ(FileDevice_Close(h), S_OK);
}

TEST_F(ArchiveReadTest, LargeCompressedMembersUseTheQuartersOnlyAbove256K)
{
    WriteArchive("data/a.par", false);
    const DeviceId id = MountStreamed("data/a.par", true);
    ASSERT_NE(id, kInvalidDeviceId);
    fstest::CountingOsBackend counting(FileBackend_Os());
    FileBackend_SetOs(&counting);
    const std::vector<Member> members = Members();
    EXPECT_EQ(ReadWhole("data/a/pack/mid_packed.bin"), members[4].data);
    EXPECT_EQ(counting.reads.load(), 0) << "a member of at most 256 KB is read in one piece";
    EXPECT_EQ(ReadWhole("data/a/pack/big_packed.bin"), members[5].data);
    EXPECT_GE(counting.reads.load(), 2) << "the rest after the first quarter is read ahead on the OS queue";
    FileBackend_SetOs(nullptr);
    FileDevice_Close(backing_);
}

TEST_F(ArchiveReadTest, StoredMembersReadInPiecesContinueWhereTheyStopped)
{
    WriteArchive("data/a.par", false);
    const DeviceId id = MountStreamed("data/a.par", false);
    ASSERT_NE(id, kInvalidDeviceId);
    const std::vector<std::uint8_t> expected = Members()[6].data;
    for (const char* path : {"data/a/pack/big_stored.bin", "data/a/pack/small.bin"})
    {
        SCOPED_TRACE(path);
        const FileHandle h = File_Open(path);
        ASSERT_NE(h, kInvalidFileHandle);
        const std::size_t size = static_cast<std::size_t>(FileDevice_FileSize(h));
        const std::uint32_t piece = static_cast<std::uint32_t>(size * 2 / 3);
        std::vector<std::uint8_t> got(size + 100, 0);
        EXPECT_EQ(File_Read(h, got.data(), piece), piece);
        EXPECT_EQ(File_Read(h, got.data() + piece, piece), static_cast<std::int64_t>(size - piece));
        EXPECT_EQ(File_Read(h, got.data() + size, piece), 0) << "nothing past the member's end";
        got.resize(size);
        if (size == expected.size())
            EXPECT_EQ(got, expected);
        else
            EXPECT_EQ(got, Members()[0].data);
        FileDevice_Close(h);
    }
    FileDevice_Close(backing_);
}

TEST_F(ArchiveReadTest, OffsetsAboveFourGigabytesReadFromThere)
{
    // A sparse archive file: the member's data lies at 4 GB + 2048 (offset bits 32..35 = 1).
    const std::vector<std::uint8_t> payload = fstest::BinaryData(5000, 12);
    std::vector<std::uint8_t> image = fstest::BuildArchive({{"far.bin", payload, false}});
    const std::size_t entry = ParWriter_FileEntryOffset(image, 0);
    const std::uint32_t low = 0x800;
    const std::uint32_t high = 1;
    std::memcpy(image.data() + entry + 12, &low, 4);
    std::memcpy(image.data() + entry + 20, &high, 4);
    const std::uint64_t far = (std::uint64_t{1} << 32) + 0x800;
    fstest::WriteFile("data/far.par", image);
    const int fd = ::open("data/far.par", O_WRONLY);
    ASSERT_GE(fd, 0);
    // Wrong bytes where the low 32 bits alone would point.
    const std::vector<std::uint8_t> decoy(payload.size(), 0xDD);
    ASSERT_EQ(pwrite(fd, decoy.data(), decoy.size(), 0x800), static_cast<ssize_t>(decoy.size()));
    ASSERT_EQ(pwrite(fd, payload.data(), payload.size(), static_cast<off_t>(far)),
              static_cast<ssize_t>(payload.size()));
    ::close(fd);

    const DeviceId id = MountStreamed("data/far.par", false);
    ASSERT_NE(id, kInvalidDeviceId);
    EXPECT_EQ(ReadWhole("data/far/far.bin"), payload);
    FileDevice_Close(backing_);
}

TEST_F(ArchiveReadTest, EntriesBeyondTheBackingFileAreRefusedAtMount)
{
    std::vector<std::uint8_t> image = fstest::BuildArchive({{"x.bin", fstest::BinaryData(3000), false}});
    image.resize(image.size() - 2048); // the file ends inside the member's data
    fstest::WriteFile("data/cut.par", image);
    EXPECT_EQ(MountStreamed("data/cut.par", true), kInvalidDeviceId);
    FileDevice_Close(backing_);
}

TEST_F(ArchiveReadTest, DamagedCompressedMemberFailsTheReadInsteadOfDeliveringGarbage)
{
    const std::vector<std::uint8_t> text = fstest::TextData(50000, 13);
    std::vector<std::uint8_t> image = fstest::BuildArchive({{"p.bin", text, true}});
    const std::size_t entry = ParWriter_FileEntryOffset(image, 0);
    std::uint32_t offset = 0;
    std::memcpy(&offset, image.data() + entry + 12, 4);
    image[offset + 16] = 0xFF; // every item of the first group a reference: before the output start
    image[offset + 17] = 0xFF;
    fstest::WriteFile("data/bad.par", image);
    std::vector<std::uint8_t> inMemory = image;
    const DeviceId memoryId = ParArchive_MountInMemory("mem/bad.par", inMemory.data(), inMemory.size());
    const DeviceId streamedId = MountStreamed("data/bad.par", true);
    ASSERT_NE(memoryId, kInvalidDeviceId);
    ASSERT_NE(streamedId, kInvalidDeviceId);
    for (const char* path : {"mem/bad/p.bin", "data/bad/p.bin"})
    {
        const FileHandle h = File_Open(path);
        std::vector<std::uint8_t> out(text.size());
        EXPECT_EQ(File_Read(h, out.data(), static_cast<std::uint32_t>(out.size())), 0) << path;
        FileDevice_Close(h);
        EXPECT_EQ(File_Load(path, 0), nullptr) << path;
    }
    FileDevice_Close(backing_);
}

TEST_F(ArchiveReadTest, CompressedMemberIntoABufferThatCannotHoldItDeliversNothing)
{
    const std::vector<std::uint8_t> text = fstest::TextData(4000, 14);
    std::vector<std::uint8_t> image = fstest::BuildArchive({{"p.bin", text, true}});
    ASSERT_NE(ParArchive_MountInMemory("mem/p.par", image.data(), image.size()), kInvalidDeviceId);
    const FileHandle h = File_Open("mem/p/p.bin");
    std::vector<std::uint8_t> small(text.size() - 1);
    EXPECT_EQ(File_Read(h, small.data(), static_cast<std::uint32_t>(small.size())), 0);
    FileDevice_Close(h);
}

TEST_F(ArchiveReadTest, ArchiveInsideAnArchiveReadsThroughTheOuterFile)
{
    const std::vector<std::uint8_t> inner = fstest::BuildArchive(
        {{"deep.bin", fstest::TextData(9000, 15), false}, {"deep_packed.bin", HardData(240000, 200000, 16), true}});
    fstest::WriteFile("data/outer.par", fstest::BuildArchive({{"inner.par", inner, false}}));
    const DeviceId outer = MountStreamed("data/outer.par", true);
    ASSERT_NE(outer, kInvalidDeviceId);
    const FileHandle innerFile = File_Open("data/outer/inner.par");
    ASSERT_NE(innerFile, kInvalidFileHandle);
    std::vector<std::uint8_t> innerHead(static_cast<std::size_t>(ParHead_Size(inner.data())));
    ASSERT_EQ(File_Read(innerFile, innerHead.data(), static_cast<std::uint32_t>(innerHead.size())),
              static_cast<std::int64_t>(innerHead.size()));
    const DeviceId id = ParArchive_Mount("data/outer/inner.par", innerHead.data(), innerHead.size(), innerFile);
    ASSERT_NE(id, kInvalidDeviceId);
    EXPECT_EQ(ReadWhole("data/outer/inner/deep.bin"), fstest::TextData(9000, 15));
    EXPECT_EQ(ReadWhole("data/outer/inner/deep_packed.bin"), HardData(240000, 200000, 16));
    FileSystem_Unmount(id);
    FileDevice_Close(innerFile);
    FileDevice_Close(backing_);
}

} // namespace

namespace
{

TEST_F(ArchiveReadTest, SmallMemberCrossingASectorBoundaryIsReadWhole)
{
    const std::vector<std::uint8_t> big = fstest::BinaryData(3000, 17);
    std::vector<std::uint8_t> image = fstest::BuildArchive({{"a.bin", big, false}, {"s.bin", Bytes("s"), false}});
    // Point s.bin at 100 bytes that straddle the boundary at 4096 (inside a.bin's data at 2048).
    const std::size_t entry = ParWriter_FileEntryOffset(image, 1);
    const std::uint32_t offset = 4090;
    const std::uint32_t size = 100;
    std::memcpy(image.data() + entry + 4, &size, 4);
    std::memcpy(image.data() + entry + 8, &size, 4);
    std::memcpy(image.data() + entry + 12, &offset, 4);
    fstest::WriteFile("data/cross.par", image);
    const DeviceId id = MountStreamed("data/cross.par", true);
    ASSERT_NE(id, kInvalidDeviceId);
    EXPECT_EQ(ReadWhole("data/cross/s.bin"),
              std::vector<std::uint8_t>(big.begin() + (4090 - 2048), big.begin() + (4190 - 2048)));
    FileDevice_Close(backing_);
}

} // namespace

namespace
{

TEST_F(ArchiveReadTest, TheReadAheadNeverMovesTheBackingFileUnderAnotherRequest)
{
    WriteArchive("data/a.par", false);
    const DeviceId id = MountStreamed("data/a.par", true);
    ASSERT_NE(id, kInvalidDeviceId);
    const std::vector<std::uint8_t> big = Members()[5].data;
    // The archive's owner reads its backing file at chosen places while members are read from it;
    // both go through the backing file's one request at a time.
    std::atomic<bool> membersDone{false};
    std::atomic<int> badMembers{0};
    std::thread members(
        [&]
        {
            for (int i = 0; i < 12; ++i)
                if (ReadWhole("data/a/pack/big_packed.bin") != big)
                    badMembers += 1;
            membersDone = true;
        });
    constexpr std::uint32_t kPiece = 4096;
    std::vector<std::uint8_t> piece(kPiece);
    int reads = 0;
    int badReads = 0;
    for (std::uint64_t i = 0; !membersDone.load() || reads == 0; ++i)
    {
        const std::uint64_t at = (i * 7919 * 13) % (archive_.size() - kPiece);
        std::fill(piece.begin(), piece.end(), 0xEE);
        HRESULT hr;
        while ((hr = File_ReadAsyncAt(backing_, at, kPiece, 0, piece.data(), nullptr, nullptr)) == E_PENDING)
            File_Wait(backing_);
        ASSERT_EQ(hr, S_OK);
        File_Wait(backing_);
        reads += 1;
        if (!std::equal(piece.begin(), piece.end(), archive_.begin() + static_cast<std::ptrdiff_t>(at)))
            badReads += 1;
    }
    members.join();
    EXPECT_EQ(badMembers.load(), 0);
    EXPECT_EQ(badReads, 0) << "of " << reads;
    FileSystem_Unmount(id);
    FileDevice_Close(backing_);
}

} // namespace
