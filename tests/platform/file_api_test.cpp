#include "fs_test_support.h"
#include "platform/archive_device.h"
#include "platform/file_api.h"
#include "platform/sllz.h"
#include "sllz_encoder.h"

#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

using fstest::Bytes;

class FileApiTest : public fstest::FileSystemTest
{
};

TEST_F(FileApiTest, LooseFileOpensReadsAndCloses)
{
    fstest::WriteFile("data/x.bin", Bytes("0123456789"));
    const FileHandle h = File_Open("data\\x.bin");
    ASSERT_NE(h, kInvalidFileHandle);
    EXPECT_EQ(File_GetKind(h), kFileKindOs);
    EXPECT_EQ(File_GetDeviceId(h), kInvalidDeviceId);
    EXPECT_EQ(FileDevice_FileSize(h), 10);
    EXPECT_EQ(File_GetSizeAtOpen(h), 10);
    char buffer[8] = {};
    EXPECT_EQ(File_Read(h, buffer, 4), 4);
    EXPECT_EQ(File_Read(h, buffer + 4, 4), 4);
    EXPECT_EQ(std::string(buffer, 8), "01234567");
    EXPECT_EQ(File_Read(h, buffer, 8), 2) << "the rest of the file";
    EXPECT_EQ(FileDevice_Close(h), S_OK);
    // A closed handle, even when its record is reused, is refused.
    EXPECT_EQ(File_Read(h, buffer, 4), 0);
    EXPECT_EQ(FileDevice_FileSize(h), -1);
    EXPECT_EQ(FileDevice_Close(h), E_FAIL);
    EXPECT_EQ(File_GetKind(h), kFileKindNone);
    EXPECT_EQ(File_Open("data/missing.bin"), kInvalidFileHandle);
    EXPECT_EQ(File_Open("data"), kInvalidFileHandle) << "a folder is not a file";
}

TEST_F(FileApiTest, CreatedFileIsWrittenAndReadBack)
{
    const FileHandle h = File_Create("out.txt");
    ASSERT_NE(h, kInvalidFileHandle);
    EXPECT_EQ(File_Write(h, "hello ", 6), 6);
    EXPECT_EQ(File_Write(h, "world", 5), 5);
    EXPECT_EQ(FileDevice_Close(h), S_OK);
    FileImage* image = File_Load("out.txt", 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(std::string(image->data, image->data + image->dataSize), "hello world");
    EXPECT_STREQ(image->name, "out.txt");
    FileImage_Release(image);
    EXPECT_EQ(File_Exists("out.txt"), 1);
    EXPECT_EQ(File_Exists("nothing.txt"), 0);
}

TEST_F(FileApiTest, PathsClimbingOutOfTheInstallationFolderAreRefused)
{
    const std::string outside = "halvane_outside_" + std::to_string(getpid());
    fstest::WriteFile("../" + outside, Bytes("secret"));
    EXPECT_EQ(File_Open(("../" + outside).c_str()), kInvalidFileHandle);
    EXPECT_EQ(File_Open(("data/../../" + outside).c_str()), kInvalidFileHandle);
    EXPECT_EQ(File_Exists(("..\\" + outside).c_str()), 0);
    EXPECT_EQ(File_Load(("../" + outside).c_str(), 0), nullptr);
    EXPECT_EQ(File_Create(("../" + outside + "_new").c_str()), kInvalidFileHandle);
    std::filesystem::remove(root_.parent_path() / outside);
    EXPECT_FALSE(std::filesystem::exists(root_.parent_path() / (outside + "_new")));

    fstest::WriteFile("inside.bin", Bytes("ok"));
    fstest::WriteFile("data/other.bin", Bytes("makes the folder"));
    const FileHandle h = File_Open("data/../inside.bin");
    EXPECT_NE(h, kInvalidFileHandle) << "\"..\" inside the folder is fine";
    FileDevice_Close(h);
    EXPECT_EQ(File_Open(std::string(300, 'a').c_str()), kInvalidFileHandle);
}

TEST_F(FileApiTest, AllRecordsOpenRefusesTheNextOpenUntilOneCloses)
{
    fstest::WriteFile("x.bin", Bytes("x"));
    std::vector<FileHandle> handles;
    for (int i = 0; i < kFileRecordCount; ++i)
    {
        handles.push_back(File_Open("x.bin"));
        ASSERT_NE(handles.back(), kInvalidFileHandle) << i;
    }
    EXPECT_EQ(File_Open("x.bin"), kInvalidFileHandle);
    EXPECT_EQ(File_Load("x.bin", 0), nullptr);
    ASSERT_EQ(FileDevice_Close(handles[17]), S_OK);
    const FileHandle again = File_Open("x.bin");
    EXPECT_NE(again, kInvalidFileHandle);
    EXPECT_NE(again, handles[17]) << "a reused record carries a new generation";
    EXPECT_GE(again, 0) << "handles never read as failures";
}

TEST_F(FileApiTest, LoadFlagsAppendZerosAndUnpack)
{
    fstest::WriteFile("ten.bin", Bytes("abcdefghij"));
    FileImage* image = File_Load("ten.bin", kFileLoadTwoZeros);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->dataSize, 10u);
    EXPECT_EQ(image->data[10], 0);
    EXPECT_EQ(image->data[11], 0);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(image->data) % 128, 0u);
    FileImage_Release(image);

    const std::vector<std::uint8_t> text = fstest::TextData(20000);
    fstest::WriteFile("packed.bin", SllzEncoder_Encode(text.data(), text.size(), true));
    image = File_Load("packed.bin", kFileLoadUnpack);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->dataSize, text.size());
    EXPECT_EQ(image->name, nullptr) << "the unpacked image carries no name";
    EXPECT_EQ(std::vector<std::uint8_t>(image->data, image->data + image->dataSize), text);
    FileImage_Release(image);

    image = File_Load("packed.bin", 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Sllz_IsBlock(image->data, image->dataSize), 1) << "without flag 1 the file stays packed";
    FileImage_Release(image);

    // A 16-byte file that is only a header is returned as read.
    const std::vector<std::uint8_t> header(SllzEncoder_Encode(text.data(), 0, false));
    ASSERT_EQ(header.size(), 16u);
    fstest::WriteFile("header.bin", header);
    image = File_Load("header.bin", kFileLoadUnpack);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->dataSize, 16u);
    EXPECT_STREQ(image->name, "header.bin");
    FileImage_Release(image);

    // A damaged packed file stays in its packed form.
    std::vector<std::uint8_t> damaged = SllzEncoder_Encode(text.data(), text.size(), false);
    damaged[16] = 0xFF;
    damaged[17] = 0xFF;
    fstest::WriteFile("damaged.bin", damaged);
    image = File_Load("damaged.bin", kFileLoadUnpack | kFileLoadOneZero);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->dataSize, damaged.size());
    EXPECT_EQ(image->data[damaged.size()], 0);
    FileImage_Release(image);

    EXPECT_EQ(File_Load("missing.bin", 0), nullptr);
    fstest::WriteFile("empty.bin", {});
    image = File_Load("empty.bin", kFileLoadTwoZeros);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->dataSize, 0u);
    EXPECT_EQ(image->data[0], 0);
    FileImage_Release(image);
}

TEST_F(FileApiTest, ArchiveFilesReportTheirSizeAfterDecompressionAndTheirKind)
{
    const std::vector<std::uint8_t> text = fstest::TextData(30000);
    std::vector<std::uint8_t> image = fstest::BuildArchive({{"t.bin", text, true}});
    const DeviceId id = ParArchive_MountInMemory("mem/a.par", image.data(), image.size());
    ASSERT_NE(id, kInvalidDeviceId);
    const FileHandle h = File_Open("mem/a/t.bin");
    ASSERT_NE(h, kInvalidFileHandle);
    EXPECT_EQ(File_GetKind(h), kFileKindMemoryArchive);
    EXPECT_EQ(File_GetDeviceId(h), id);
    EXPECT_EQ(FileDevice_FileSize(h), static_cast<std::int64_t>(text.size()));
    EXPECT_EQ(File_GetSizeAtOpen(h), static_cast<std::int64_t>(text.size()));
    EXPECT_EQ(File_Write(h, "x", 1), 0) << "archive files are read-only";
    FileDevice_Close(h);
    EXPECT_EQ(File_Create("mem/a/t.bin"), kInvalidFileHandle) << "there is no folder mem/a on disk";
}

TEST_F(FileApiTest, FileTimeIsTheLastWriteTime)
{
    fstest::WriteFile("t.bin", Bytes("t"));
    // Give the file a known modification time: 2017-03-04 05:06:07.089 local time, a Saturday.
    std::tm local{};
    local.tm_year = 2017 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 4;
    local.tm_hour = 5;
    local.tm_min = 6;
    local.tm_sec = 7;
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    ASSERT_NE(seconds, static_cast<std::time_t>(-1));
    const timespec times[2] = {{seconds, 0}, {seconds, 89 * 1000000 + 999}};
    ASSERT_EQ(utimensat(AT_FDCWD, "t.bin", times, 0), 0);
    struct stat st
    {
    };
    ASSERT_EQ(stat("t.bin", &st), 0);
    ASSERT_EQ(st.st_mtim.tv_sec, seconds) << "the file keeps the time it was given";

    SystemTime t{};
    ASSERT_EQ(File_GetTime("t.bin", &t), S_OK);
    EXPECT_EQ(t.year, 2017);
    EXPECT_EQ(t.month, 3);
    EXPECT_EQ(t.dayOfWeek, 6);
    EXPECT_EQ(t.day, 4);
    EXPECT_EQ(t.hour, 5);
    EXPECT_EQ(t.minute, 6);
    EXPECT_EQ(t.second, 7);
    EXPECT_EQ(t.milliseconds, 89);
    // Written now: the time follows the file.
    fstest::WriteFile("t.bin", Bytes("again"));
    ASSERT_EQ(stat("t.bin", &st), 0);
    std::tm now{};
    ASSERT_NE(localtime_r(&st.st_mtim.tv_sec, &now), nullptr);
    ASSERT_EQ(File_GetTime("t.bin", &t), S_OK);
    EXPECT_EQ(t.year, now.tm_year + 1900);
    EXPECT_EQ(t.month, now.tm_mon + 1);
    EXPECT_EQ(t.day, now.tm_mday);
    EXPECT_EQ(t.hour, now.tm_hour);
    EXPECT_EQ(t.minute, now.tm_min);
    EXPECT_EQ(t.second, now.tm_sec);
    EXPECT_EQ(File_GetTime("none.bin", &t), E_FAIL);
}

// A holder's release always empties the holder; the image goes only with its last reference.
TEST_F(FileApiTest, HolderReleaseEmptiesTheHolderAndKeepsSharedImages)
{
    FileImage* empty = nullptr;
    FileImage_ReleaseHeld(&empty); // nothing held: nothing happens
    EXPECT_EQ(empty, nullptr);

    const int before = FileImage_LiveCount();
    FileImage* image = FileImage_Alloc(16);
    ASSERT_NE(image, nullptr);
    FileImage_AddRef(image);
    FileImage* other = image;
    FileImage_ReleaseHeld(&image);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(other->refCount, 1);
    EXPECT_EQ(FileImage_LiveCount(), before + 1);
    FileImage_ReleaseHeld(&other);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(FileImage_LiveCount(), before);
}

} // namespace
