// The outside launcher's view of the configuration library: each test loads the library with
// dlopen into a fresh temporary working folder (with a "savedata" folder) on the default machine
// of every host stand-in, and unloads it afterwards, so every test starts from a freshly loaded
// library.
//
//   TEST_F(Launcher, Something) { EXPECT_TRUE(CALL(_PollPad)()); }
#pragma once

#include "config/launcher_api.h"
#include "host/audio/audio_machine.h"
#include "host/com/com.h"
#include "host/d3d9/adapter.h"
#include "host/display/display.h"
#include "host/input/input_machine.h"
#include "support/temp_folder.h"

#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>

class Launcher : public testing::Test
{
protected:
    void SetUp() override
    {
        HostInput_Reset();
        HostAudio_Reset();
        HostDisplay_Reset();
        D3D9Host_ResetAdapters();
        HostCom_FailInitialize(S_OK);
        folder_ = std::make_unique<TempWorkFolder>();
        folder_->MakeFolder("savedata");
        LoadLibrary();
    }

    void TearDown() override
    {
        Unload();
        folder_.reset();
        while (HostCom_IsInitialized())
            CoUninitialize();
    }

    void LoadLibrary()
    {
        library_ = dlopen(HALVANE_CONFIG_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
    }

    // Unloads the library; it must really go, or the next test would see this one's state.
    void Unload()
    {
        if (library_ == nullptr)
            return;
        dlclose(library_);
        library_ = nullptr;
        EXPECT_EQ(dlopen(HALVANE_CONFIG_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library stayed loaded";
    }

    void Reload()
    {
        Unload();
        LoadLibrary();
    }

    void* Symbol(const char* name) const
    {
        void* symbol = library_ != nullptr ? dlsym(library_, name) : nullptr;
        if (symbol == nullptr)
            ADD_FAILURE() << "export missing: " << name;
        return symbol;
    }

    // The user configuration as _LoadUserConfig hands it out (the record pre-filled with a pattern).
    LauncherSettings Settings(bool* read) const
    {
        LauncherSettings s;
        std::memset(&s, 0xCD, sizeof s);
        reinterpret_cast<decltype(&_LoadUserConfig)>(Symbol("_LoadUserConfig"))(&s, read);
        return s;
    }

    const TempWorkFolder& Folder() const { return *folder_; }

    // Initialises input with a fake instance and window, then polls once so the devices are
    // acquired (the first poll of a device only acquires it).
    void StartInput()
    {
        ASSERT_TRUE(reinterpret_cast<decltype(&_InitialiseDirectInput)>(Symbol("_InitialiseDirectInput"))(
            reinterpret_cast<void*>(0x400000), reinterpret_cast<void*>(0x1234)));
    }

    void* library_ = nullptr;
    std::unique_ptr<TempWorkFolder> folder_;
};

// Calls an export by its name through dlsym, typed by its declaration in launcher_api.h.
#define CALL(name) (reinterpret_cast<decltype(&name)>(Symbol(#name)))

inline std::u16string Wide(const char16_t* text)
{
    return text != nullptr ? std::u16string(text) : std::u16string(u"<null>");
}
