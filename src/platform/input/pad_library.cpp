#include "platform/input/pad_library.h"

#include "core/diagnostics.h"
#include "host/input/pad_library.h"

#include <algorithm>
#include <string>

namespace
{

using PadInitFn = std::int32_t (*)(std::uint32_t maxPads);
using PadEndFn = std::int32_t (*)();
using PadCapabilityFn = std::int32_t (*)(std::uint32_t port, PadLibraryCapability* info);
using PadGetDataFn = std::int32_t (*)(std::uint32_t port, PadLibraryData* data);
using PadSetModeFn = std::int32_t (*)(std::uint32_t port, std::uint32_t mode);
using PadSetActFn = std::int32_t (*)(std::uint32_t port, PadLibraryActParam* param);

struct PadLibraryState
{
    bool tried = false;
    HostPadLibrary* library = nullptr;
    std::string fileName = kPadLibraryFileName;
    PadInitFn init = nullptr;
    PadEndFn end = nullptr;
    void* clearBuf = nullptr;
    PadCapabilityFn getCapabilityInfo = nullptr;
    void* getInfo = nullptr;
    PadGetDataFn getData = nullptr;
    PadSetModeFn setPressMode = nullptr;
    void* infoPressMode = nullptr;
    PadSetModeFn setSensorMode = nullptr;
    PadSetActFn setActDirect = nullptr;
    void* setPortSetting = nullptr;
};

PadLibraryState& State()
{
    static PadLibraryState state;
    return state;
}

template <typename Fn>
Fn Resolve(HostPadLibrary* library, const char* name)
{
    return reinterpret_cast<Fn>(HostPadLibrary_Resolve(library, name));
}

void Forget(PadLibraryState& s)
{
    std::string name = s.fileName;
    s = PadLibraryState{};
    s.fileName = name;
}

std::uint8_t PressureOf(std::uint16_t word)
{
    return static_cast<std::uint8_t>(std::min<std::uint16_t>(word, 255));
}

float StickOf(std::uint16_t raw)
{
    return (static_cast<float>(raw) - 128.0f) / 127.0f;
}

float SensorOf(std::uint16_t raw)
{
    return (static_cast<float>(raw) - 512.0f) / 512.0f;
}

// Word 2: {bit of the word, pad bit, pressure word or -1 for full pressure}.
struct ButtonSource
{
    int wordBit;
    int padBit;
    int pressureWord;
};
constexpr ButtonSource kWord2[] = {{0, 9, -1},  {1, 10, -1}, {2, 11, -1}, {3, 8, -1},
                                   {4, 12, 10}, {5, 15, 8},  {6, 13, 11}, {7, 14, 9}};
constexpr ButtonSource kWord3[] = {{0, 4, 18}, {1, 5, 19}, {2, 6, 16}, {3, 7, 17},
                                   {4, 3, 12}, {5, 1, 13}, {6, 0, 14}, {7, 2, 15}};

} // namespace

bool PadLibrary_Load()
{
    PadLibraryState& s = State();
    if (s.tried)
        return s.library != nullptr;
    s.tried = true;
    HostPadLibrary* library = HostPadLibrary_Load(s.fileName.c_str());
    if (library == nullptr)
        return false;
    s.init = Resolve<PadInitFn>(library, "cellPadInit");
    s.end = Resolve<PadEndFn>(library, "cellPadEnd");
    s.clearBuf = HostPadLibrary_Resolve(library, "cellPadClearBuf");
    s.getCapabilityInfo = Resolve<PadCapabilityFn>(library, "cellPadGetCapabilityInfo");
    s.getInfo = HostPadLibrary_Resolve(library, "cellPadGetInfo");
    s.getData = Resolve<PadGetDataFn>(library, "cellPadGetData");
    s.setPressMode = Resolve<PadSetModeFn>(library, "cellPadSetPressMode");
    s.infoPressMode = HostPadLibrary_Resolve(library, "cellPadInfoPressMode");
    s.setSensorMode = Resolve<PadSetModeFn>(library, "cellPadSetSensorMode");
    s.setActDirect = Resolve<PadSetActFn>(library, "cellPadSetActDirect");
    s.setPortSetting = HostPadLibrary_Resolve(library, "cellPadSetPortSetting");
    bool complete = s.init != nullptr && s.end != nullptr && s.getCapabilityInfo != nullptr && s.getData != nullptr &&
                    s.setPressMode != nullptr && s.setSensorMode != nullptr && s.setActDirect != nullptr;
    if (!complete || s.init(kPadLibraryMaxPads) < 0)
    {
        Diag_Print("pad library \"%s\" %s; its pads are read through DirectInput\n", s.fileName.c_str(),
                   complete ? "failed to initialise" : "lacks an entry point");
        HostPadLibrary_Unload(library);
        Forget(s);
        s.tried = true;
        return false;
    }
    s.library = library;
    return true;
}

bool PadLibrary_IsLoaded()
{
    return State().library != nullptr;
}

void PadLibrary_Unload()
{
    PadLibraryState& s = State();
    if (s.library != nullptr)
    {
        s.end();
        HostPadLibrary_Unload(s.library);
    }
    Forget(s);
}

void PadLibrary_SetFileName(const char* fileName)
{
    State().fileName = fileName != nullptr ? fileName : kPadLibraryFileName;
}

void PadLibrary_ConfigurePort(std::int32_t port)
{
    PadLibraryState& s = State();
    if (s.library == nullptr || port < 0)
        return;
    s.setSensorMode(static_cast<std::uint32_t>(port), 1);
    s.setPressMode(static_cast<std::uint32_t>(port), 1);
}

bool PadLibrary_CanVibrate(std::int32_t port)
{
    PadLibraryState& s = State();
    if (s.library == nullptr || port < 0)
        return false;
    PadLibraryCapability info{};
    return s.getCapabilityInfo(static_cast<std::uint32_t>(port), &info) == 0 &&
           (info.info[0] & kPadLibraryCapVibration) != 0;
}

void PadLibrary_SetActDirect(std::int32_t port, std::uint8_t small, std::uint8_t large)
{
    PadLibraryState& s = State();
    if (s.library == nullptr || port < 0)
        return;
    PadLibraryActParam param{{small, large, 0, 0, 0, 0, 0, 0}};
    s.setActDirect(static_cast<std::uint32_t>(port), &param);
}

bool Pad_ReadPadLibrary(PadState* pad, std::int32_t port)
{
    PadLibraryState& s = State();
    if (s.library == nullptr || port < 0)
        return false;
    PadLibraryData data{};
    for (int w = 4; w < 8; ++w)
        data.words[w] = 128;
    if (s.getData(static_cast<std::uint32_t>(port), &data) != 0)
        return false;
    if (data.length == 0)
    {
        // No new data: the pad holds what it last reported. Before its first report there is
        // nothing to hold, and an unfilled record would read as full deflection.
        if (pad->lastPadLibraryData.length == 0)
            return false;
        data = pad->lastPadLibraryData;
    }
    else
    {
        pad->lastPadLibraryData = data;
    }
    std::uint32_t buttons = 0;
    for (const auto& b : kWord2)
    {
        bool down = (data.words[2] >> b.wordBit) & 1u;
        if (down)
            buttons |= 1u << b.padBit;
        if (b.pressureWord < 0)
        {
            if (down)
                pad->pressure[b.padBit] = 255;
        }
        else
        {
            pad->pressure[b.padBit] = PressureOf(data.words[b.pressureWord]);
        }
    }
    for (const auto& b : kWord3)
    {
        if ((data.words[3] >> b.wordBit) & 1u)
            buttons |= 1u << b.padBit;
        pad->pressure[b.padBit] = PressureOf(data.words[b.pressureWord]);
    }
    pad->buttons = buttons;
    Pad_SetSticks(pad, StickOf(data.words[6]), StickOf(data.words[7]), StickOf(data.words[4]), StickOf(data.words[5]));
    pad->sensorX = SensorOf(data.words[20]);
    pad->sensorY = SensorOf(data.words[21]);
    pad->sensorZ = SensorOf(data.words[22]);
    pad->sensorG = SensorOf(data.words[23]);
    return true;
}
