// The user configuration record and its reader, shared by the configuration library (which also
// writes the file, config/user_config_writer.h) and the game (which only reads it at start-up).
// The file is "savedata/UserCFG.txt" relative to the working folder: XML with the top-level
// elements "graphic", "audio" and "input"; every value is an attribute.
//
//   UserConfig config;
//   UserConfig_Construct(&config);                 // 640 x 480 at 60, vibration 1, fov 38 / 26 ...
//   std::uint8_t read = 0;
//   UserConfig_Load(&read, &config);               // also fills KeyConfig_Get()
//   if (!read) ... the file was missing or not XML: every field keeps its default
//
// Reading rules: a missing element skips what lies beneath it; a missing or non-numeric integer
// leaves its field; attribute and element order do not matter; texts are cut to their fields;
// "num" is kept within 0..32 (the pad table's size).
// Thread contract: one thread at a time (the mappings are one process-wide object).
#pragma once

#include "config/shared/key_config.h"
#include "config/shared/xml_file.h"
#include "host/com/guid.h"

#include <cstdint>

class TiXmlDocument;

inline constexpr const char* kUserConfigPath = "savedata/UserCFG.txt";

struct UserConfig
{
    std::int32_t vendorid;
    std::int32_t deviceid;
    std::int32_t width;
    std::int32_t height;
    std::int32_t shadow;
    std::int32_t reflect;
    std::int32_t ssao;
    std::int32_t refresh;
    std::int32_t reserved[4]; // carried by neither the file nor the launcher
    char adapterName[32];
    char adapterDescription[512];
    char adapterIdText[512];
    std::int32_t aa;
    std::int32_t vsync;
    std::int32_t windowed;
    std::int32_t motionblur;
    std::int32_t inversion;
    std::int32_t control_layout;
    std::int32_t vibration;
    std::int32_t fov_norm;
    std::int32_t fov_aim;
    GUID adapterGuid;
    char soundDeviceId[256];
    char soundDeviceName[256];
    GUID captureGuid;
    char captureDescription[100];
    std::int32_t volume;
    std::int32_t voice_language;
};
static_assert(sizeof(UserConfig) == 1792);

// Every field to its default: 640 x 480 at 60 Hz, vibration 1, fields of view 38 and 26, volume 100,
// texts empty, GUIDs zero, everything else 0.
void UserConfig_Construct(UserConfig* config);

// Reads kUserConfigPath into the record and into KeyConfig_Get(). *readFlag becomes 1 when the file
// opened and parsed as XML, else 0 (and nothing changes); the status says which way it failed
// (missing, not a readable regular file, or not a valid configuration, too deep nesting included).
XmlFileStatus UserConfig_Load(std::uint8_t* readFlag, UserConfig* config);

// The same reading over a parsed document and explicit mappings (the reader's core, also used to
// test it on documents built in memory).
void UserConfig_ReadDocument(const TiXmlDocument& document, UserConfig* config, KeyConfig* keys);
