#include "host/registry/registry.h"
#include "host/registry/resources.h"
#include "support/temp_home.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace
{

class Registry : public testing::Test
{
protected:
    // The state folder lies two levels below the fresh home, so saving must create its parents.
    void SetUp() override { setenv("HALVANE_HOME", StateFolder().c_str(), 1); }
    std::string StateFolder() const { return home_.Path() + "/nested/state"; }
    TempHome home_;
};

TEST_F(Registry, TextValuesRoundTripThroughTheFile)
{
    HKEY key = 0;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Orvo\\Halvane", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    ASSERT_TRUE(HostRegistry_SetString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Orvo\\Halvane", u"locale", u"3082"));
    ASSERT_TRUE(
        HostRegistry_SetString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Orvo\\Halvane", u"name", u"Gr\u00FC\u00DFe \"x\"\\"));
    EXPECT_TRUE(std::filesystem::exists(HostRegistry_FilePath()));
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\ORVO\\halvane", 0, KEY_READ, &key), ERROR_SUCCESS)
        << "names compare without case";
    std::uint8_t data[64] = {};
    std::uint32_t size = sizeof data, type = 0;
    ASSERT_EQ(RegQueryValueExW(key, u"LOCALE", nullptr, &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(data)), u"3082");
    size = sizeof data;
    ASSERT_EQ(RegQueryValueExW(key, u"name", nullptr, &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(data)), u"Gr\u00FC\u00DFe \"x\"\\");
    size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"locale", nullptr, &type, data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 10u) << "the size needed";
    EXPECT_EQ(RegQueryValueExW(key, u"missing", nullptr, &type, data, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExW(key, u"locale", nullptr, &type, data, &size), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, NumbersParentsAndDeletion)
{
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Test", &key), ERROR_SUCCESS);
    std::uint32_t value = 0xDEADBEEF;
    ASSERT_EQ(RegSetValueExW(key, u"count", 0, REG_DWORD, reinterpret_cast<std::uint8_t*>(&value), 4), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, u"bad", 0, REG_DWORD, reinterpret_cast<std::uint8_t*>(&value), 3),
              ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
    HKEY parent = 0;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &parent), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExW(parent, u"Test", 0, KEY_READ, &key), ERROR_SUCCESS) << "relative to an open key";
    std::uint32_t back = 0, size = 4, type = 0;
    ASSERT_EQ(RegQueryValueExW(key, u"count", nullptr, &type, reinterpret_cast<std::uint8_t*>(&back), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(back, 0xDEADBEEFu);
    EXPECT_EQ(RegDeleteValueW(key, u"count"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, u"count"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    RegCloseKey(parent);
    EXPECT_TRUE(HostRegistry_DeleteKey(HKEY_CURRENT_USER, u"Software"));
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Test", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(HostRegistry_OpenKeyCount(), 0);
}

TEST_F(Registry, HandEditedFileWithNoiseStillReads)
{
    std::filesystem::create_directories(StateFolder());
    std::ofstream(HostRegistry_FilePath()) << "garbage line\n\"orphan\"=\"x\"\r\n[HKEY_LOCAL_MACHINE\\K]\r\n"
                                              "\"a\"=\"1\"\r\n\"b\"=dword:zz\n\"c\"\n\"d\"=dword:0000000a\n[broken\n";
    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"K", 0, KEY_READ, &key), ERROR_SUCCESS);
    std::uint8_t data[16] = {};
    std::uint32_t size = sizeof data, type = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"a", nullptr, &type, data, &size), ERROR_SUCCESS);
    size = sizeof data;
    EXPECT_EQ(RegQueryValueExW(key, u"b", nullptr, &type, data, &size), ERROR_FILE_NOT_FOUND);
    size = sizeof data;
    EXPECT_EQ(RegQueryValueExW(key, u"d", nullptr, &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(data[0], 10);
    RegCloseKey(key);
}

TEST(Resources, FoundByModuleTypeIdAndLanguageOnly)
{
    const char block[] = "hello";
    int module = 0;
    ASSERT_TRUE(HostResource_Register(&module, RT_STRING, 400, 1033, block, 5));
    EXPECT_EQ(FindResourceExW(&module, RT_STRING, 400, 1031), nullptr);
    EXPECT_EQ(FindResourceExW(nullptr, RT_STRING, 400, 1033), nullptr);
    HRSRC found = FindResourceExW(&module, RT_STRING, 400, 1033);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(SizeofResource(&module, found), 5u);
    EXPECT_EQ(std::memcmp(LockResource(LoadResource(&module, found)), "hello", 5), 0);
    ASSERT_TRUE(HostResource_Register(&module, RT_STRING, 400, 1033, "bye", 3));
    EXPECT_EQ(SizeofResource(&module, found), 3u) << "replaced in place";
    EXPECT_FALSE(HostResource_Register(&module, RT_STRING, 401, 1033, nullptr, 4));
    EXPECT_EQ(LockResource(nullptr), nullptr);
}

} // namespace
