#include "fs_test_support.h"
#include "platform/archive_device.h"
#include "platform/par_archive.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using fstest::Bytes;

const std::string kLongName(63, 'q');

std::vector<ParWriterFile> SampleFiles()
{
    return {
        {"models/pl.bin", Bytes("player model"), false},   {"models/en/e01.bin", Bytes("enemy one"), false},
        {"models/en/e02.bin", Bytes("enemy two"), false},  {"readme.txt", Bytes("hello"), false},
        {"sound/se.bin", fstest::BinaryData(3000), false}, {"sound/abcd", Bytes("four"), false},
        {"sound/" + kLongName, Bytes("long"), false},      {"x", Bytes("one letter"), false},
    };
}

PathComponents Split(const char* path)
{
    PathComponents parts;
    Path_SplitComponents(path, &parts);
    return parts;
}

int Find(const ParArchive& archive, const char* path, std::int32_t* index)
{
    const PathComponents parts = Split(path);
    return ParArchive_FindFile(&archive, parts.keys, parts.count, index);
}

std::vector<std::uint8_t> Tables(const ParArchive& a)
{
    const auto* dirs = reinterpret_cast<const std::uint8_t*>(a.dirs);
    const auto* files = reinterpret_cast<const std::uint8_t*>(a.files);
    std::vector<std::uint8_t> out(dirs, dirs + a.dirCount * kParEntrySize);
    out.insert(out.end(), files, files + a.fileCount * kParEntrySize);
    return out;
}

TEST(ParAttach, BigEndianArchiveAndItsLittleEndianTwinGiveTheSameTables)
{
    std::vector<std::uint8_t> le = fstest::BuildArchive(SampleFiles(), false);
    std::vector<std::uint8_t> be = fstest::BuildArchive(SampleFiles(), true);
    ASSERT_NE(le, be);
    EXPECT_EQ(be[5], 1);
    {
        // Compact: entries, packed tails and the size the head shrinks to are identical.
        CompactStreamedArchive a(kInvalidDeviceId, kInvalidFileHandle);
        CompactStreamedArchive b(kInvalidDeviceId, kInvalidFileHandle);
        std::vector<std::uint8_t> leCopy = le;
        std::vector<std::uint8_t> beCopy = be;
        ASSERT_EQ(ParArchive_Attach(&a, leCopy.data(), leCopy.size()), S_OK);
        ASSERT_EQ(ParArchive_Attach(&b, beCopy.data(), beCopy.size()), S_OK);
        EXPECT_EQ(beCopy[5], 0) << "the big-endian flag is cleared";
        EXPECT_EQ(Tables(a), Tables(b));
        EXPECT_EQ(a.compactHeadSize, b.compactHeadSize);
        EXPECT_EQ(std::vector<std::uint8_t>(leCopy.begin(), leCopy.begin() + a.compactHeadSize),
                  std::vector<std::uint8_t>(beCopy.begin(), beCopy.begin() + b.compactHeadSize));
        EXPECT_EQ(a.nameTable, nullptr);
        EXPECT_LT(a.compactHeadSize, static_cast<std::size_t>(ParHead_Size(le.data())))
            << "the compact head is smaller than the head with its name table";
    }
    {
        MemoryArchive a(kInvalidDeviceId);
        MemoryArchive b(kInvalidDeviceId);
        ASSERT_EQ(a.Attach(le.data(), le.size()), S_OK);
        ASSERT_EQ(b.Attach(be.data(), be.size()), S_OK);
        EXPECT_EQ(Tables(a), Tables(b));
        EXPECT_EQ(0, std::memcmp(a.nameTable, b.nameTable, (a.dirCount + a.fileCount) * kParNameSize));
    }
}

TEST(ParAttach, AttachingTheSameImageAgainChangesNothing)
{
    for (bool bigEndian : {false, true})
    {
        std::vector<std::uint8_t> image = fstest::BuildArchive(SampleFiles(), bigEndian);
        MemoryArchive a(kInvalidDeviceId);
        ASSERT_EQ(a.Attach(image.data(), image.size()), S_OK);
        const std::vector<std::uint8_t> once = image;
        MemoryArchive b(kInvalidDeviceId);
        ASSERT_EQ(b.Attach(image.data(), image.size()), S_OK);
        EXPECT_EQ(image, once) << (bigEndian ? "big-endian" : "little-endian");
        std::int32_t index = -1;
        EXPECT_EQ(Find(b, "models/en/e02.bin", &index), 0);
    }
}

TEST(ParAttach, EveryValueOfTheUnreadHeaderBytesAttachesTheSame)
{
    // Bytes 4, 6 and 7 of the header are the file's own, whatever they hold.
    for (bool bigEndian : {false, true})
        for (std::uint8_t value : {0x00, 0xA7, 0xC7, 0xFF})
            for (bool compact : {false, true})
            {
                SCOPED_TRACE(testing::Message() << (bigEndian ? "big-endian" : "little-endian") << ", byte 4 = "
                                                << int{value} << (compact ? ", compact" : ", names kept"));
                std::vector<std::uint8_t> image = fstest::BuildArchive(SampleFiles(), bigEndian);
                image[4] = value;
                image[6] = value;
                image[7] = value;
                MemoryArchive kept(kInvalidDeviceId);
                CompactStreamedArchive packed(kInvalidDeviceId, kInvalidFileHandle);
                ParArchive& a = compact ? static_cast<ParArchive&>(packed) : kept;
                ASSERT_EQ(a.Attach(image.data(), image.size()), S_OK);
                std::int32_t index = -1;
                EXPECT_EQ(Find(a, "models/en/e02.bin", &index), 0);
                EXPECT_EQ(Find(a, ("sound/" + kLongName).c_str(), &index), 0);
                char name[64];
                EXPECT_EQ(a.FileNameAt(index, name, sizeof name), 63);
                EXPECT_EQ(std::string(name), kLongName);
                EXPECT_EQ(image[4], value) << "the attach keeps the file's byte";
            }
}

TEST(ParAttach, AHeldImageIsAttachedAgainOnlyWithItsNamesKept)
{
    const std::vector<std::uint8_t> file = fstest::BuildArchive(SampleFiles(), true);
    {
        // A compact image cannot be attached a second time in either form, and stays as it is.
        std::vector<std::uint8_t> image = file;
        CompactStreamedArchive first(kInvalidDeviceId, kInvalidFileHandle);
        ASSERT_EQ(first.Attach(image.data(), image.size()), S_OK);
        const std::vector<std::uint8_t> attached = image;
        CompactStreamedArchive again(kInvalidDeviceId, kInvalidFileHandle);
        MemoryArchive kept(kInvalidDeviceId);
        EXPECT_EQ(again.Attach(image.data(), image.size()), E_FAIL);
        EXPECT_EQ(kept.Attach(image.data(), image.size()), E_FAIL);
        EXPECT_EQ(image, attached);
        std::int32_t index = -1;
        EXPECT_EQ(Find(first, "models/en/e02.bin", &index), 0);
    }
    {
        // Names kept: a compact attach would repack tables the first archive reads.
        std::vector<std::uint8_t> image = file;
        MemoryArchive first(kInvalidDeviceId);
        ASSERT_EQ(first.Attach(image.data(), image.size()), S_OK);
        const std::vector<std::uint8_t> attached = image;
        CompactStreamedArchive packed(kInvalidDeviceId, kInvalidFileHandle);
        EXPECT_EQ(packed.Attach(image.data(), image.size()), E_FAIL);
        EXPECT_EQ(image, attached);
        // The same archive attaching its own image again changes nothing either.
        ASSERT_EQ(first.Attach(image.data(), image.size()), S_OK);
        EXPECT_EQ(image, attached);
        std::int32_t index = -1;
        EXPECT_EQ(Find(first, "models/en/e02.bin", &index), 0);
    }
}

TEST(ParHead, SizeFollowsTheCountsInEitherByteOrder)
{
    for (bool bigEndian : {false, true})
    {
        const std::vector<std::uint8_t> image = fstest::BuildArchive(SampleFiles(), bigEndian);
        // Root, models, models/en, sound: 4 directories; 8 files.
        EXPECT_EQ(ParHead_Size(image.data()), (3 * 4 + 3 * 8 + 1) * 32);
        std::uint32_t fileTable = 0;
        std::memcpy(&fileTable, image.data() + 28, 4);
        if (bigEndian)
            fileTable = __builtin_bswap32(fileTable);
        EXPECT_EQ(ParHead_Size(image.data()), fileTable + 8 * 32) << "the head ends with the file table";
    }
    std::vector<std::uint8_t> wrong = fstest::BuildArchive(SampleFiles());
    wrong[0] = 'B';
    EXPECT_EQ(ParHead_Size(wrong.data()), -1);
    EXPECT_EQ(ParHead_Size(wrong.data(), 31), -1);
    EXPECT_EQ(ParHead_Size(nullptr), -1);
}

TEST(ParLookup, EveryFileIsFoundAndReadInBothNameForms)
{
    const std::vector<ParWriterFile> files = SampleFiles();
    std::vector<std::uint8_t> keptImage = fstest::BuildArchive(files, true);
    std::vector<std::uint8_t> compactImage = fstest::BuildArchive(files, true);
    MemoryArchive kept(kInvalidDeviceId);
    CompactStreamedArchive compact(kInvalidDeviceId, kInvalidFileHandle);
    ASSERT_EQ(kept.Attach(keptImage.data(), keptImage.size()), S_OK);
    ASSERT_EQ(compact.Attach(compactImage.data(), compactImage.size()), S_OK);
    for (const ParWriterFile& f : files)
    {
        SCOPED_TRACE(f.path);
        std::int32_t a = -1;
        std::int32_t b = -1;
        ASSERT_EQ(Find(kept, f.path.c_str(), &a), 0);
        ASSERT_EQ(Find(compact, f.path.c_str(), &b), 0);
        EXPECT_EQ(a, b);
        std::vector<std::uint8_t> data(kept.FileSize(a));
        EXPECT_EQ(kept.ReadByIndex(a, data.data(), data.size()), static_cast<std::int64_t>(f.data.size()));
        EXPECT_EQ(data, f.data);
        EXPECT_EQ(compact.ReadByIndex(b, data.data(), data.size()), 0) << "streamed kinds do not copy";
        const std::string base = f.path.substr(f.path.rfind('/') + 1);
        char name[64];
        EXPECT_EQ(kept.FileNameAt(a, name, sizeof name), static_cast<int>(base.size()));
        EXPECT_EQ(std::string(name), base);
        EXPECT_EQ(compact.FileNameAt(b, name, sizeof name), static_cast<int>(base.size()));
        EXPECT_EQ(std::string(name), base);
    }
}

TEST(ParLookup, MissingPathsGiveNotFoundWithIndexMinusOne)
{
    std::vector<std::uint8_t> image = fstest::BuildArchive(SampleFiles());
    MemoryArchive kept(kInvalidDeviceId);
    ASSERT_EQ(kept.Attach(image.data(), image.size()), S_OK);
    for (const char* path : {"a/b/c.bin", "models", "models/en", "models/en/e03.bin", "MODELS/pl.bin",
                             "models/pl.bin/x", "sound/abc", "sound/abcde", "y", ""})
    {
        std::int32_t index = 7;
        EXPECT_EQ(Find(kept, path, &index), 1) << path;
        EXPECT_EQ(index, -1) << path;
    }
    std::int32_t dir = 0;
    const PathComponents parts = Split("a/b");
    EXPECT_EQ(ParArchive_FindPath(&kept, parts.keys, 0, parts.count, &dir), E_FAIL);

    MemoryArchive detached(kInvalidDeviceId);
    std::int32_t index = 3;
    EXPECT_EQ(Find(detached, "readme.txt", &index), E_FAIL) << "no image";
    EXPECT_EQ(index, -1);
}

TEST(ParLookup, DirectoryWithOneSubdirectoryFindsItAndNothingElse)
{
    for (bool compactNames : {false, true})
    {
        std::vector<std::uint8_t> image = fstest::BuildArchive({{"only/x.bin", Bytes("x"), false}});
        MemoryArchive kept(kInvalidDeviceId);
        CompactStreamedArchive compact(kInvalidDeviceId, kInvalidFileHandle);
        ParArchive& a = compactNames ? static_cast<ParArchive&>(compact) : kept;
        ASSERT_EQ(a.Attach(image.data(), image.size()), S_OK);
        std::int32_t dir = -1;
        PathComponents parts = Split("only");
        EXPECT_EQ(ParArchive_FindPath(&a, parts.keys, 0, 1, &dir), S_OK);
        EXPECT_EQ(dir, 1);
        for (const char* other : {"a", "onl", "onlz", "only0", "zzzzzzzzzzzz", "omly"})
        {
            parts = Split(other);
            EXPECT_EQ(ParArchive_FindPath(&a, parts.keys, 0, 1, &dir), E_FAIL) << other;
        }
    }
}

TEST(ParDirectoryInterface, IndexesOutOfRangeGiveEmptyAnswers)
{
    std::vector<std::uint8_t> image = fstest::BuildArchive(SampleFiles());
    MemoryArchive a(kInvalidDeviceId);
    ASSERT_EQ(a.Attach(image.data(), image.size()), S_OK);
    char name[64] = "untouched";
    EXPECT_EQ(a.SubdirCount(-1), 0);
    EXPECT_EQ(a.SubdirCount(4), 0);
    EXPECT_EQ(a.SubdirIndex(0, 99), -1);
    EXPECT_EQ(a.FileIndex(0, -1), -1);
    EXPECT_EQ(a.SubdirName(0, 7, name, sizeof name), 0);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(a.FileNameAt(8, name, sizeof name), 0);
    EXPECT_EQ(a.FileSize(-5), 0u);
    EXPECT_EQ(a.FileEntry(8, nullptr), nullptr);
    EXPECT_EQ(a.ReadByIndex(100, name, sizeof name), 0);
    // Names are cut to the buffer, terminated.
    std::int32_t index = -1;
    ASSERT_EQ(Find(a, ("sound/" + kLongName).c_str(), &index), 0);
    EXPECT_EQ(a.FileNameAt(index, name, 10), 9);
    EXPECT_EQ(std::string(name), kLongName.substr(0, 9));
}

// A little-endian archive with every field where the checks can find it.
struct Patch
{
    const char* name;
    void (*apply)(std::vector<std::uint8_t>& image);
    bool compactOnly;
};

void Put32(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t v)
{
    std::memcpy(image.data() + at, &v, 4);
}

std::uint32_t Get32(const std::vector<std::uint8_t>& image, std::size_t at)
{
    std::uint32_t v;
    std::memcpy(&v, image.data() + at, 4);
    return v;
}

TEST(ParAttach, MalformedImagesAreRefusedAndLeftAsTheyWere)
{
    // Root dir 0 has subdirs 1..2 (models, sound), files readme.txt and x; 4 dirs, 8 files.
    const std::vector<Patch> patches = {
        {"wrong magic", [](auto& i) { i[3] = 'X'; }, false},
        {"no root directory", [](auto& i) { Put32(i, 16, 0); }, false},
        {"directory count beyond the image", [](auto& i) { Put32(i, 16, 0x10000000); }, false},
        {"file count beyond the image", [](auto& i) { Put32(i, 24, 0xFFFFFFFF); }, false},
        {"file table beyond the image", [](auto& i) { Put32(i, 28, static_cast<std::uint32_t>(i.size()) - 8); }, false},
        {"directory table over the names", [](auto& i) { Put32(i, 20, 64); }, false},
        {"file table off its 4-byte boundary", [](auto& i) { Put32(i, 28, Get32(i, 28) + 2); }, false},
        {"name without a terminator", [](auto& i) { std::memset(i.data() + 32 + 64 * 5, 'n', 64); }, false},
        {"unsorted files",
         [](auto& i)
         {
             // Root's files are readme.txt then x: write them the other way round.
             const std::uint32_t firstFile = Get32(i, Get32(i, 20) + 12);
             std::vector<std::uint8_t> a(i.begin() + 32 + 64 * (4 + firstFile), i.begin() + 32 + 64 * (5 + firstFile));
             std::memcpy(i.data() + 32 + 64 * (4 + firstFile), i.data() + 32 + 64 * (5 + firstFile), 64);
             std::memcpy(i.data() + 32 + 64 * (5 + firstFile), a.data(), 64);
         },
         false},
        {"duplicate subdirectory names",
         [](auto& i) { std::memcpy(i.data() + 32 + 64 * 2, i.data() + 32 + 64 * 1, 64); }, false},
        {"names sorted only before lower-casing", [](auto& i) { i[32 + 64 * 1] = 'Z'; }, false},
        {"subdirectories beyond the table", [](auto& i) { Put32(i, Get32(i, 20) + 0, 9); }, false},
        {"first subdirectory beyond the table", [](auto& i) { Put32(i, Get32(i, 20) + 4, 0xFFFFFFFE); }, false},
        {"files beyond the table", [](auto& i) { Put32(i, Get32(i, 20) + 32 + 12, 8); }, false},
        {"data beyond the image", [](auto& i) { Put32(i, Get32(i, 28) + 8, 0x7FFFFFFF); }, false},
        {"file table apart from the directory table",
         [](auto& i)
         {
             const std::uint32_t files = Get32(i, 28);
             std::memmove(i.data() + files + 32, i.data() + files, 8 * 32);
             Put32(i, 28, files + 32);
         },
         true},
    };
    const std::vector<std::uint8_t> good = fstest::BuildArchive(SampleFiles());
    for (const Patch& p : patches)
    {
        SCOPED_TRACE(p.name);
        std::vector<std::uint8_t> image = good;
        p.apply(image);
        const std::vector<std::uint8_t> before = image;
        if (!p.compactOnly)
        {
            MemoryArchive a(kInvalidDeviceId);
            EXPECT_EQ(a.Attach(image.data(), image.size()), E_FAIL);
            EXPECT_EQ(image, before);
            EXPECT_EQ(a.image, nullptr);
        }
        CompactStreamedArchive c(kInvalidDeviceId, kInvalidFileHandle);
        if (std::string(p.name) != "data beyond the image") // the streamed kinds check against their file
        {
            EXPECT_EQ(c.Attach(image.data(), image.size()), E_FAIL);
            EXPECT_EQ(image, before);
        }
    }
    MemoryArchive a(kInvalidDeviceId);
    std::vector<std::uint8_t> shortImage(good.begin(), good.begin() + 31);
    EXPECT_EQ(a.Attach(shortImage.data(), shortImage.size()), E_FAIL);
    EXPECT_EQ(a.Attach(nullptr, 0), E_FAIL);
}

TEST(ParAttach, CompactImageCannotBeAttachedTwice)
{
    std::vector<std::uint8_t> image = fstest::BuildArchive(SampleFiles());
    CompactStreamedArchive a(kInvalidDeviceId, kInvalidFileHandle);
    ASSERT_EQ(a.Attach(image.data(), image.size()), S_OK);
    CompactStreamedArchive b(kInvalidDeviceId, kInvalidFileHandle);
    EXPECT_EQ(b.Attach(image.data(), image.size()), E_FAIL) << "its name table is gone";
}

} // namespace
