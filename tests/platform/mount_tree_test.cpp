#include "fs_test_support.h"
#include "platform/archive_device.h"
#include "platform/mount_tree.h"

#include <gtest/gtest.h>
#include <iterator>
#include <list>
#include <string>
#include <thread>
#include <vector>

namespace
{

using fstest::Bytes;

class MountTreeTest : public fstest::FileSystemTest
{
protected:
    // Builds an archive image that lives as long as the test and mounts it in memory.
    DeviceId MountArchive(const char* path, const std::vector<ParWriterFile>& files)
    {
        images_.push_back(fstest::BuildArchive(files));
        return ParArchive_MountInMemory(path, images_.back().data(), images_.back().size());
    }

    static const MountNode* Node(const char* dir)
    {
        PathComponents parts;
        Path_SplitComponents(dir, &parts);
        return MountTree_FindNode(&parts);
    }

    std::list<std::vector<std::uint8_t>> images_;
};

TEST_F(MountTreeTest, SameArchiveMountedTwiceSharesOneDeviceUntilTheSecondUnmount)
{
    const DeviceId first = MountArchive("data/a.par", {{"x.bin", Bytes("x"), false}});
    const DeviceId second = MountArchive("data/a.par", {{"y.bin", Bytes("y"), false}});
    ASSERT_NE(first, kInvalidDeviceId);
    EXPECT_EQ(second, first);
    EXPECT_EQ(File_Exists("data/a/x.bin"), 1);
    EXPECT_EQ(File_Exists("data/a/y.bin"), 0) << "the second image was not attached";
    EXPECT_EQ(Node("data")->refCount, 2);
    FileSystem_Unmount(first);
    EXPECT_NE(Device_FromId(first), nullptr);
    EXPECT_EQ(File_Exists("data/a/x.bin"), 1);
    FileSystem_Unmount(first);
    EXPECT_EQ(Device_FromId(first), nullptr);
    EXPECT_EQ(File_Exists("data/a/x.bin"), 0);
    EXPECT_EQ(MountTree_Root(), nullptr);
}

TEST_F(MountTreeTest, NodesCountTheMountsBelowThemAndGoWithTheLast)
{
    const DeviceId a = MountArchive("data/a.par", {{"x.bin", Bytes("x"), false}});
    const DeviceId b = MountArchive("data/b.par", {{"x.bin", Bytes("x"), false}});
    const DeviceId c = MountArchive("data/deep/c.par", {{"x.bin", Bytes("x"), false}});
    ASSERT_NE(a, kInvalidDeviceId);
    ASSERT_NE(b, kInvalidDeviceId);
    ASSERT_NE(c, kInvalidDeviceId);
    EXPECT_EQ(MountTree_Root()->refCount, 3);
    EXPECT_EQ(Node("data")->refCount, 3);
    EXPECT_EQ(Node("data/deep")->refCount, 1);
    EXPECT_EQ(Node("data")->devices.count, 2);
    FileSystem_Unmount(c);
    EXPECT_EQ(Node("data/deep"), nullptr);
    EXPECT_EQ(Node("data")->refCount, 2);
    FileSystem_Unmount(a);
    EXPECT_EQ(Node("data")->refCount, 1);
    FileSystem_Unmount(b);
    EXPECT_EQ(Node("data"), nullptr);
    EXPECT_EQ(MountTree_Root(), nullptr);
    FileSystem_Unmount(b); // stale: ignored
}

TEST_F(MountTreeTest, PathUnderAnArchiveThatLacksTheFileIsNotLookedForOnDisk)
{
    fstest::WriteFile("data/a/x.bin", Bytes("loose"));
    fstest::WriteFile("data/a/y.bin", Bytes("loose y"));
    const FileHandle loose = File_Open("data/a/x.bin");
    ASSERT_NE(loose, kInvalidFileHandle) << "before the mount the loose file opens";
    FileDevice_Close(loose);
    const DeviceId a = MountArchive("data/a.par", {{"y.bin", Bytes("packed y"), false}});
    ASSERT_NE(a, kInvalidDeviceId);
    DeviceId id = kInvalidDeviceId;
    std::int32_t index = 5;
    EXPECT_EQ(FileSystem_Resolve("data/a/x.bin", &id, &index), 1);
    EXPECT_EQ(id, a);
    EXPECT_EQ(File_Open("data/a/x.bin"), kInvalidFileHandle);
    EXPECT_EQ(File_Exists("data/a/x.bin"), 0);
    EXPECT_EQ(File_Load("data/a/x.bin", 0), nullptr);

    FileImage* packed = File_Load("data/a/y.bin", 0);
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(std::string(packed->data, packed->data + packed->dataSize), "packed y");
    FileImage_Release(packed);
    EXPECT_EQ(FileSystem_Resolve("data/other.bin", nullptr, nullptr), -1);
    EXPECT_EQ(FileSystem_Resolve("x.bin", nullptr, nullptr), -1) << "one component: never a device";
}

TEST_F(MountTreeTest, SeparatorsAndDotComponentsResolveAlike)
{
    const DeviceId a = MountArchive("data/a.par", {{"sub/x.bin", Bytes("x"), false}});
    ASSERT_NE(a, kInvalidDeviceId);
    for (const char* path : {"data/a/sub/x.bin", "data\\a\\sub\\x.bin", "./data//a/sub/x.bin", "data/./a\\sub//x.bin"})
    {
        DeviceId id = kInvalidDeviceId;
        std::int32_t index = -1;
        EXPECT_EQ(FileSystem_Resolve(path, &id, &index), 0) << path;
        EXPECT_EQ(id, a) << path;
        EXPECT_EQ(index, 0) << path;
    }
}

TEST_F(MountTreeTest, ArchiveNamedWithoutFolderHangsAtTheRoot)
{
    const DeviceId db = MountArchive("db.par", {{"table.bin", Bytes("t"), false}});
    ASSERT_NE(db, kInvalidDeviceId);
    EXPECT_EQ(File_Exists("db/table.bin"), 1);
    FileSystem_Unmount(db);
}

TEST_F(MountTreeTest, StaleDeviceIdIsRejectedOnceItsSlotIsReused)
{
    const DeviceId old = MountArchive("data/a.par", {{"x.bin", Bytes("x"), false}});
    ASSERT_NE(old, kInvalidDeviceId);
    FileSystem_Unmount(old);
    const DeviceId fresh = MountArchive("data/b.par", {{"x.bin", Bytes("x"), false}});
    ASSERT_NE(fresh, kInvalidDeviceId);
    EXPECT_EQ(fresh >> 16, old >> 16) << "the slot is reused";
    EXPECT_NE(fresh, old);
    EXPECT_EQ(Device_FromId(old), nullptr);
    EXPECT_EQ(Device_FileEntry(old, 0), nullptr);
    EXPECT_NE(Device_FromId(fresh), nullptr);
    std::int32_t dir = 0;
    EXPECT_EQ(FileSystem_FindDirInDevice("data/b", old, &dir), E_FAIL);
    EXPECT_EQ(Device_FromId(kInvalidDeviceId), nullptr);
    EXPECT_EQ(Device_FromId(0x7FFF0001), nullptr);
}

TEST_F(MountTreeTest, AllDeviceSlotsInUseRefusesTheNextMount)
{
    std::vector<DeviceId> ids;
    for (int i = 0; i < kDeviceSlotCount; ++i)
    {
        const std::string path = "many/a" + std::to_string(i) + ".par";
        ids.push_back(MountArchive(path.c_str(), {{"x.bin", Bytes("x"), false}}));
        ASSERT_NE(ids.back(), kInvalidDeviceId) << i;
    }
    EXPECT_EQ(MountArchive("many/one_more.par", {{"x.bin", Bytes("x"), false}}), kInvalidDeviceId);
    EXPECT_EQ(DeviceTable_AllocId(), kInvalidDeviceId);
    FileSystem_Unmount(ids[5]);
    EXPECT_NE(MountArchive("many/one_more.par", {{"x.bin", Bytes("x"), false}}), kInvalidDeviceId);
}

TEST_F(MountTreeTest, MalformedArchiveIsNotMounted)
{
    std::vector<std::uint8_t> image = fstest::BuildArchive({{"x.bin", Bytes("x"), false}});
    image[0] = 'Q';
    EXPECT_EQ(ParArchive_MountInMemory("data/bad.par", image.data(), image.size()), kInvalidDeviceId);
    EXPECT_EQ(MountTree_Root(), nullptr);
    EXPECT_EQ(ParArchive_MountInMemory("", image.data(), image.size()), kInvalidDeviceId);
    std::size_t head = 99;
    EXPECT_EQ(ParArchive_MountStreamedCompact(&head, "data/s.par", image.data(), image.size(), kInvalidFileHandle),
              kInvalidDeviceId)
        << "a streamed archive needs its open file";
    EXPECT_EQ(head, 0u);
}

TEST_F(MountTreeTest, IteratingADirectoryGivesSubdirectoriesThenFiles)
{
    const DeviceId a = MountArchive("data/a.par", {{"top/s1/x", Bytes("1"), false},
                                                   {"top/s2/y", Bytes("2"), false},
                                                   {"top/f1", Bytes("3"), false},
                                                   {"top/f2", Bytes("4"), false},
                                                   {"top/f3", Bytes("5"), false}});
    ASSERT_NE(a, kInvalidDeviceId);
    DirIterator* it = DirIterator_Open("data/a/top/", a);
    ASSERT_NE(it, nullptr);
    ASSERT_NE(it, kDirIteratorNotFound);
    std::vector<std::pair<int, std::string>> got;
    DirEntryInfo info;
    while (SUCCEEDED(DirIterator_Next(it, &info)))
    {
        got.emplace_back(info.isFile, info.name);
        EXPECT_EQ(info.nameLength, static_cast<int>(std::strlen(info.name)));
    }
    DirIterator_Close(it);
    EXPECT_EQ(got, (std::vector<std::pair<int, std::string>>{{0, "s1"}, {0, "s2"}, {1, "f1"}, {1, "f2"}, {1, "f3"}}));

    it = DirIterator_Open("data/a", a);
    ASSERT_NE(it, kDirIteratorNotFound);
    ASSERT_EQ(DirIterator_Next(it, &info), S_OK);
    EXPECT_STREQ(info.name, "top") << "the mount directory itself is the archive's root";
    FileSystem_Unmount(a);
    EXPECT_EQ(DirIterator_Next(it, &info), E_FAIL) << "the device is gone";
    DirIterator_Close(it);

    EXPECT_EQ(DirIterator_Open("data/a/none", a), kDirIteratorNotFound);

    // Names of a name-keeping archive are handed out up to 55 characters.
    const DeviceId b = MountArchive("data/b.par", {{std::string(63, 'n'), Bytes("long"), false}});
    it = DirIterator_Open("data/b", b);
    ASSERT_NE(it, kDirIteratorNotFound);
    ASSERT_EQ(DirIterator_Next(it, &info), S_OK);
    EXPECT_EQ(std::string(info.name), std::string(55, 'n'));
    DirIterator_Close(it);
}

TEST_F(MountTreeTest, ShutdownTakesDevicesMountedTwice)
{
    const int before = ParArchive_LiveCount();
    ASSERT_NE(MountArchive("data/a.par", {{"x.bin", Bytes("x"), false}}), kInvalidDeviceId);
    ASSERT_NE(MountArchive("data/a.par", {{"x.bin", Bytes("x"), false}}), kInvalidDeviceId);
    ASSERT_NE(MountArchive("data/deep/b.par", {{"y.bin", Bytes("y"), false}}), kInvalidDeviceId);
    EXPECT_EQ(ParArchive_LiveCount(), before + 2);
    // Devices live in the named heaps, which the leak checker does not scan: count them instead.
    FileSystem_Shutdown();
    EXPECT_EQ(ParArchive_LiveCount(), before);
}

TEST_F(MountTreeTest, DirectoryPathMustNameTheDeviceItself)
{
    const DeviceId a = MountArchive("data/a.par", {{"top/x", Bytes("1"), false}});
    std::int32_t dir = -1;
    EXPECT_EQ(FileSystem_FindDirInDevice("data/a/top", a, &dir), S_OK);
    EXPECT_EQ(dir, 1);
    EXPECT_EQ(FileSystem_FindDirInDevice("data/b/top", a, &dir), E_FAIL);
    EXPECT_EQ(FileSystem_FindDirInDevice("other/a/top", a, &dir), E_FAIL);
    EXPECT_EQ(FileSystem_FindDirInDevice("data", a, &dir), E_FAIL);
}

} // namespace

namespace
{

// Resolutions are remembered by path: a mount or an unmount in between changes the answer at once,
// and many paths sharing the remembered slots each keep their own answer.
TEST_F(MountTreeTest, ResolutionFollowsMountsAndKeepsEveryPathApart)
{
    DeviceId id = kInvalidDeviceId;
    std::int32_t index = -1;
    EXPECT_EQ(FileSystem_Resolve("data/a/x.bin", &id, &index), -1) << "nothing mounted";
    const DeviceId anchor = MountArchive("other/z.par", {{"z.bin", Bytes("z"), false}});
    ASSERT_NE(anchor, kInvalidDeviceId);
    EXPECT_EQ(FileSystem_Resolve("data/a/x.bin", &id, &index), -1);
    EXPECT_EQ(FileSystem_Resolve("data/a/x.bin", &id, &index), -1) << "asked again";

    std::vector<ParWriterFile> files;
    for (int i = 0; i < 150; i += 2)
        files.push_back({"f" + std::to_string(i) + ".bin", Bytes("x"), false});
    const DeviceId a = MountArchive("data/a.par", files);
    ASSERT_NE(a, kInvalidDeviceId);
    EXPECT_EQ(FileSystem_Resolve("data/a/x.bin", &id, &index), 1) << "covered now";
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 150; ++i)
        {
            const std::string path = "data/a/f" + std::to_string(i) + ".bin";
            id = kInvalidDeviceId;
            index = -7;
            const int status = FileSystem_Resolve(path.c_str(), &id, &index);
            EXPECT_EQ(status, i % 2 == 0 ? 0 : 1) << path;
            EXPECT_EQ(id, a) << path << ": a covering device is named either way";
            if (i % 2 != 0)
            {
                EXPECT_EQ(index, -7) << path << ": no file index for a missing file";
            }
        }
    FileSystem_Unmount(a);
    EXPECT_EQ(FileSystem_Resolve("data/a/f0.bin", nullptr, nullptr), -1) << "unmounted";
    FileSystem_Unmount(anchor);
}

// A kept resolution answers as a fresh one, outputs left alone included, through mounts, shadowing
// mounts and unmounts made after it was kept.
TEST_F(MountTreeTest, AKeptResolutionAnswersAsAFreshOneAcrossMounts)
{
    const std::string tooLong(300, 'p');
    const char* const paths[] = {"data/a/x.bin", "data/a/missing.bin", "data/b/y.bin", "elsewhere/q.bin",
                                 tooLong.c_str()};
    std::vector<FileResolution> kept(std::size(paths), FileResolution{});
    auto check = [&](const char* when)
    {
        for (std::size_t i = 0; i < std::size(paths); ++i)
        {
            const char* path = paths[i];
            DeviceId freshId = -5;
            std::int32_t freshFile = -6;
            DeviceId keptId = -5;
            std::int32_t keptFile = -6;
            const int fresh = FileSystem_Resolve(path, &freshId, &freshFile);
            EXPECT_EQ(FileSystem_ResolveKept(path, &kept[i], &keptId, &keptFile), fresh) << when << " " << i;
            EXPECT_EQ(keptId, freshId) << when << " " << i;
            EXPECT_EQ(keptFile, freshFile) << when << " " << i;
            // A request made afresh for a path this thread resolved before answers from the thread's
            // memo of kept resolutions: the same, here and on a thread of its own.
            auto askAfresh = [&]
            {
                FileResolution again{};
                DeviceId againId = -5;
                std::int32_t againFile = -6;
                EXPECT_EQ(FileSystem_ResolveKept(path, &again, &againId, &againFile), fresh) << when << " " << i;
                EXPECT_EQ(againId, freshId) << when << " " << i;
                EXPECT_EQ(againFile, freshFile) << when << " " << i;
            };
            askAfresh();
            askAfresh();
            std::thread(askAfresh).join();
        }
    };
    check("nothing mounted");
    const DeviceId outer = MountArchive("data.par", {{"a/x.bin", Bytes("x"), false}, {"b/y.bin", Bytes("y"), false}});
    ASSERT_NE(outer, kInvalidDeviceId);
    check("outer");
    check("outer, asked again");
    const DeviceId inner = MountArchive("data/a.par", {{"x.bin", Bytes("x2"), false}});
    ASSERT_NE(inner, kInvalidDeviceId);
    check("inner mounted too");
    FileSystem_Unmount(outer);
    check("outer gone");
    FileSystem_Unmount(inner);
    check("all gone");
}

} // namespace
