#include "fs_test_support.h"
#include "platform/ini_document.h"
#include "platform/platform_allocator.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using fstest::Bytes;

class IniTest : public fstest::FileSystemTest
{
protected:
    IniDocument* Load(const std::string& text)
    {
        fstest::WriteFile("profile.ini", Bytes(text));
        return Ini_Load("profile.ini");
    }

    static std::string Text(const IniDocument* doc)
    {
        std::string out(Ini_TextSize(doc) + 1, '\0');
        const std::int64_t written = Ini_FormatText(doc, out.data(), out.size());
        EXPECT_GE(written, 0);
        out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
        return out;
    }

    static void Drop(IniDocument* doc)
    {
        Ini_Close(doc);
        IniDocument_Free(doc);
    }
};

TEST_F(IniTest, DaoInputIsReadTheWayStartUpReadsIt)
{
    struct Case
    {
        const char* text;
        int expected;
    };
    const std::vector<Case> cases = {
        {"[GameOption]\r\nDaoInput = 1 \r\n", 1},
        {"[GameOption]\nDaoInput=\"1\"\n", 1},
        {"[GameOption]\n\tDaoInput\t= \t\"7\" \n", 7},
        {"[gameoption]\nDaoInput=1\n", 0},
        {"[GameOption]\ndaoinput=1\n", 0},
        {"DaoInput=1\n[GameOption]\n", 0},
        {"[GameOption]\nDaoInput\n", 0},
        {"[GameOption]\nDaoInput=-3\r\r\n\n", -3},
        {"[GameOption]\nDaoInput=99999999999999999999\n", 0x7FFFFFFF},
        {"[Other]\nDaoInput=1\n[GameOption]\nX=2\nDaoInput=5", 5},
        {"# comment\n[GameOption]\n#DaoInput=4\nDaoInput=2\nDaoInput=3\n", 3},
        {"", 0},
    };
    for (const Case& c : cases)
    {
        IniDocument* doc = Load(c.text);
        ASSERT_NE(doc, nullptr) << c.text;
        EXPECT_EQ(Ini_GetDaoInput(doc), c.expected) << c.text;
        Drop(doc);
    }
    EXPECT_EQ(Ini_Load("missing.ini"), nullptr);
}

TEST_F(IniTest, DocumentIsWrittenInCreationOrderWithCrLf)
{
    IniDocument* doc = Load("[B]\nk2=v2\nk1=v1\n[A]\nflag\nempty=\nspaced = keep this  \n[B]\nk3=v3\n");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Text(doc), "[B]\r\nk2=v2\r\nk1=v1\r\nk3=v3\r\n\r\n"
                         "[A]\r\nflag=\r\nempty=\r\nspaced= keep this  \r\n\r\n");
    const IniKey* key = IniSection_FindKey(IniDocument_FindSection(doc, "A"), "  flag\t");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->value, nullptr) << "a bare key stores no value";
    Drop(doc);
}

TEST_F(IniTest, MalformedLinesAreIgnored)
{
    const std::string longKey(300, 'k');
    IniDocument* doc = Load("orphan=1\n[Broken\n[]\nlost=2\n[Good]\n" + longKey + "=3\n=4\n[\n]\nok=5\n");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Text(doc), "[Good]\r\n]=\r\nok=5\r\n\r\n");
    EXPECT_EQ(IniDocument_FindSection(doc, "Broken"), nullptr);
    Drop(doc);
}

TEST_F(IniTest, ModifiedDocumentIsWrittenBackOnClose)
{
    IniDocument* doc = Load("[GameOption]\nDaoInput=0\n");
    ASSERT_NE(doc, nullptr);
    IniSection* option = IniDocument_FindSection(doc, "GameOption");
    ASSERT_NE(IniSection_SetKey(option, "DaoInput", "1"), nullptr);
    ASSERT_NE(IniSection_SetKey(IniDocument_AddSection(doc, "Video"), "Width", "1280"), nullptr);
    EXPECT_EQ(IniSection_SetKey(option, "", "x"), nullptr);
    EXPECT_EQ(IniSection_SetKey(option, " \t ", "x"), nullptr);
    EXPECT_EQ(IniSection_SetKey(option, "Key", nullptr), nullptr);
    EXPECT_EQ(IniSection_SetKey(option, std::string(256, 'n').c_str(), "x"), nullptr);
    EXPECT_EQ(IniDocument_AddSection(doc, ""), nullptr);
    doc->modified = 1;
    Drop(doc);

    FileImage* image = File_Load("profile.ini", 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(std::string(image->data, image->data + image->dataSize),
              "[GameOption]\r\nDaoInput=1\r\n\r\n[Video]\r\nWidth=1280\r\n\r\n");
    FileImage_Release(image);

    // Unmodified documents are not written.
    doc = Load("[X]\na=1\n");
    IniSection_SetKey(IniDocument_FindSection(doc, "X"), "b", "2");
    Drop(doc);
    image = File_Load("profile.ini", 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(std::string(image->data, image->data + image->dataSize), "[X]\na=1\n");
    FileImage_Release(image);
}

TEST_F(IniTest, ManySectionsAndKeysKeepTheirOrderAcrossBuckets)
{
    std::string text;
    std::string expected;
    for (int s = 0; s < 200; ++s)
    {
        text += "[S" + std::to_string(199 - s) + "]\n";
        expected += "[S" + std::to_string(199 - s) + "]\r\n";
        for (int k = 0; k < 20; ++k)
        {
            text += "K" + std::to_string(k * 7 % 20) + "=" + std::to_string(s) + "\n";
            expected += "K" + std::to_string(k * 7 % 20) + "=" + std::to_string(s) + "\r\n";
        }
        expected += "\r\n";
    }
    IniDocument* doc = Load(text);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Text(doc), expected);
    EXPECT_EQ(doc->sectionCounter, 200u);
    Drop(doc);
}

// Serves every pair from the C library, so AddressSanitizer sees each block's exact end, and fails
// chosen aligned requests (the sorted copies the writer makes).
class FailingAllocator final : public PlatformAllocator
{
public:
    void* Alloc(std::size_t size) override { return std::malloc(size); }
    void Free(void* block) override { std::free(block); }
    void* AllocAligned(std::size_t size, std::size_t alignment) override
    {
        if (failAligned > 0 && --failAligned == 0)
            return nullptr;
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    void FreeAligned(void* block) override { std::free(block); }
    void* Alloc16(std::size_t size) override { return std::aligned_alloc(16, (size + 15) / 16 * 16); }
    void Free16(void* block) override { std::free(block); }
    void* AllocAlignedSecond(std::size_t size, std::size_t alignment) override { return AllocAligned(size, alignment); }
    void FreeAlignedSecond(void* block) override { std::free(block); }

    int failAligned = 0; // the n-th aligned request from now fails (0: none)
};

TEST_F(IniTest, AWriteThatRunsOutOfMemoryReportsItAndLeavesTheFileAlone)
{
    const std::string original = "[GameOption]\nDaoInput=0\n";
    fstest::WriteFile("profile.ini", Bytes(original));
    FailingAllocator failing;
    PlatformAllocator* before = PlatformAllocator_Get();
    PlatformAllocator_Set(&failing);
    IniDocument* doc = Ini_Load("profile.ini");
    ASSERT_NE(doc, nullptr);
    IniSection* video = IniDocument_AddSection(doc, "Video");
    ASSERT_NE(IniSection_SetKey(video, "Width", "1280"), nullptr);
    ASSERT_NE(IniSection_SetKey(video, "Height", "720"), nullptr);
    const std::size_t size = Ini_TextSize(doc);
    EXPECT_EQ(size,
              std::string("[GameOption]\r\nDaoInput=0\r\n\r\n[Video]\r\nWidth=1280\r\nHeight=720\r\n\r\n").size());

    // Each of the writer's requests fails once in turn: the section list and its sorting space, then
    // each section's keys.
    for (int failing_at = 1; failing_at <= 5; ++failing_at)
    {
        SCOPED_TRACE(failing_at);
        failing.failAligned = failing_at;
        EXPECT_EQ(Ini_Write(doc), E_OUTOFMEMORY);
        failing.failAligned = 0;
        FileImage* image = File_Load("profile.ini", 0);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(std::string(image->data, image->data + image->dataSize), original);
        FileImage_Release(image);
    }

    // A buffer that cannot hold the text gets nothing past its end.
    std::vector<char> small(10, 'x');
    EXPECT_EQ(Ini_FormatText(doc, small.data(), small.size()), -1);
    EXPECT_EQ(small[0], '\0');
    std::string whole(size + 1, 'x');
    EXPECT_EQ(Ini_FormatText(doc, whole.data(), size), -1) << "no room for the terminator";
    EXPECT_EQ(Ini_FormatText(doc, whole.data(), whole.size()), static_cast<std::int64_t>(size));

    EXPECT_EQ(Ini_Write(doc), S_OK);
    Ini_Close(doc);
    IniDocument_Free(doc);
    PlatformAllocator_Set(before);
    FileImage* image = File_Load("profile.ini", 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(std::string(image->data, image->data + image->dataSize), whole.substr(0, size));
    FileImage_Release(image);
}

TEST(IniHash, DoublesAndAddsLowerCasedCharacters)
{
    EXPECT_EQ(Ini_NameHash(""), 0u);
    EXPECT_EQ(Ini_NameHash("a"), 97u);
    EXPECT_EQ(Ini_NameHash("ab"), 97u * 2 + 98);
    EXPECT_EQ(Ini_NameHash("AB"), Ini_NameHash("ab"));
    // 32-bit wrapping: after 32 characters the first ones no longer count.
    EXPECT_EQ(Ini_NameHash(("x" + std::string(40, 'z')).c_str()), Ini_NameHash(("y" + std::string(40, 'z')).c_str()));
}

TEST(PlatformAllocatorTest, DefaultHeapBackedAndReplacement)
{
    fstest::EnsureHeaps();
    PlatformAllocator* before = PlatformAllocator_Get();
    PlatformAllocator_Set(nullptr);
    EXPECT_EQ(PlatformAllocator_Get(), PlatformAllocator_Default());
    for (PlatformAllocator* a : {PlatformAllocator_Default(), PlatformAllocator_HeapBacked()})
    {
        void* p = a->Alloc16(100);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
        a->Free16(p);
        void* q = a->AllocAligned(64, 64);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(q) % 64, 0u);
        a->FreeAligned(q);
        void* r = a->Alloc(10);
        ASSERT_NE(r, nullptr);
        a->Free(r);
    }
    PlatformAllocator_InstallHooks();
    EXPECT_EQ(PlatformAllocator_Get(), PlatformAllocator_HeapBacked()) << "the heaps are up: published at once";
    PlatformAllocator_Set(before);
}

} // namespace
