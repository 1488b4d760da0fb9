#include "sound/cue_sheets.h"

#include "core/float_math.h"
#include "core/heap.h"
#include "game/game_flags.h"
#include "host/media/audio_kit.h"
#include "platform/file_api.h"
#include "platform/path_key.h"
#include "resource/resource_loader.h"
#include "resource/sound_data_files.h"
#include "sound/audio_backend.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace cue_sheets_cpp
{

const char* const kSheetSuffix[6] = {"j", "", "de", "fr", "sp", "it"};

KitCueSheet* KitSheetOf(const CueSheet& sheet)
{
    return sheet.request != nullptr ? static_cast<KitCueSheet*>(sheet.request->cueSheet) : nullptr;
}

std::uint32_t CategoryOf(const Voice& voice)
{
    return voice.categoryItem != nullptr ? voice.categoryItem->values[1] : 0xFFFFFFFFu;
}

CueSheet* FindActiveSheet(SoundManager* manager, std::int32_t sheetId)
{
    for (std::int32_t i = manager->activeSheets.head; i >= 0; i = manager->sheets[i].links.next)
        if (manager->sheets[i].sheetId == sheetId)
            return &manager->sheets[i];
    return nullptr;
}

bool SheetReady(const CueSheet* sheet)
{
    return sheet != nullptr && sheet->state == 2 && sheet->cueCount > 0;
}

float Length3(const Vec4& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

bool UsesControl(const Voice& voice, int index)
{
    return (voice.controlMask & (1u << index)) != 0;
}

} // namespace cue_sheets_cpp

void CueText_ParseDistances(const char* text, std::size_t length, float* nearDistance, float* farDistance)
{
    char buffer[kCueTextBuffer];
    // Longer texts are cut to the working buffer.
    const std::size_t n = length < sizeof buffer - 1 ? length : sizeof buffer - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    for (std::size_t i = 0; i < n; ++i)
        buffer[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(buffer[i])));
    char* save = nullptr;
    for (char* piece = strtok_r(buffer, ",", &save); piece != nullptr; piece = strtok_r(nullptr, ",", &save))
    {
        if (std::strncmp(piece, "near-", 5) == 0)
            *nearDistance = std::strtof(piece + 5, nullptr);
        else if (std::strncmp(piece, "far-", 4) == 0)
            *farDistance = std::strtof(piece + 4, nullptr);
    }
}

std::uint16_t CueControls_Mask(const char* const* names, int count)
{
    std::uint16_t mask = 0;
    for (int k = 0; k < count; ++k)
        for (int i = 0; i < kSoundControlNames; ++i)
            if (strncasecmp(names[k], kSoundControlName[i], std::strlen(kSoundControlName[i])) == 0)
            {
                mask = static_cast<std::uint16_t>(mask | (1u << i));
                break;
            }
    return mask;
}

int CueSheet_Load(SoundManager* manager, std::int32_t sheetId)
{
    RecursiveLockGuard guard(&manager->sheetLock);
    if (CueSheet* sheet = cue_sheets_cpp::FindActiveSheet(manager, sheetId))
    {
        ++sheet->referenceCount;
        return 1;
    }
    const SoundDefEntry* entry = SoundDef_Entry(manager, sheetId);
    if (entry == nullptr)
        return 0;
    for (std::int32_t i = manager->freeSheets.head; i >= 0; i = manager->sheets[i].links.next)
        if (manager->sheets[i].state == 0)
        {
            SoundSlotList_Remove(&manager->freeSheets, manager->sheets, i);
            SoundSlotList_Append(&manager->activeSheets, manager->sheets, i);
            const char* name = entry->name.Get();
            CueSheet_BeginLoad(manager, i, name != nullptr ? name : "", sheetId, (entry->value & 0x10000u) != 0);
            return 1;
        }
    return 0;
}

int CueSheet_BeginLoad(SoundManager* manager, std::int32_t slot, const char* name, std::int32_t sheetId, bool hasCpk)
{
    CueSheet& sheet = manager->sheets[slot];
    sheet.speech = std::strstr(name, "VO_") != nullptr ? 1 : 0;
    sheet.localised = 0;
    const std::int32_t language = SoundManager_VoiceLanguage();
    char path[260] = {};
    if (language != 1)
    {
        char localised[260];
        std::snprintf(localised, sizeof localised, "sound/se/%s_%s.csb", name, cue_sheets_cpp::kSheetSuffix[language]);
        if (Path_BuildFromCurrentDir(path, "%s", localised) > 0 && File_Exists(path) != 0)
            sheet.localised = 1;
    }
    if (sheet.localised == 0)
        Path_BuildFromCurrentDir(path, "sound/se/%s.csb", name);
    sheet.request = CueSheetRequest_Create(path);
    sheet.state = 1;
    sheet.referenceCount = 1;
    sheet.sheetId = sheetId;
    sheet.hasCpk = hasCpk ? 1 : 0;
    sheet.voiceSheet = SoundDef_IsVoiceSheet(manager, sheetId) ? 1 : 0;
    sheet.controlUseCount = 0;
    if (KitCueSheet* kit = cue_sheets_cpp::KitSheetOf(sheet))
        KitPlayerManager_RegisterCueSheet(AudioBackend_PlayerManager(manager->backend), kit);
    if (hasCpk)
    {
        sheet.cpkBinder = KitBinder_Create();
        char cpk[260];
        if (sheet.localised != 0)
            std::snprintf(cpk, sizeof cpk, "%s_%s.cpk", name, cue_sheets_cpp::kSheetSuffix[language]);
        else
            std::snprintf(cpk, sizeof cpk, "%s.cpk", name);
        sheet.cpkBindId = KitBinder_BindArchive(sheet.cpkBinder, manager->streamBinder, cpk);
    }
    return 1;
}

void CueSheet_FinishLoad(SoundManager* manager, std::int32_t slot)
{
    CueSheet& sheet = manager->sheets[slot];
    if (sheet.state != 1)
        return;
    if (sheet.request == nullptr || (sheet.request->Flags() & kRequestFailed) != 0)
    {
        sheet.state = 3;
        return;
    }
    if ((sheet.request->Flags() & kRequestDoneMask) == 0)
        return;
    if (sheet.hasCpk != 0)
    {
        const std::int32_t status = KitBinder_Status(sheet.cpkBindId);
        // A companion archive that cannot be bound never completes: the sheet fails instead of
        // waiting for ever.
        if (status == kKitBindError)
        {
            sheet.state = 3;
            return;
        }
        if (status != kKitBindComplete)
            return;
    }
    const KitCueSheet* kit = cue_sheets_cpp::KitSheetOf(sheet);
    if (kit == nullptr || !kit->loaded)
    {
        sheet.state = 3;
        return;
    }
    ScopedHeap heap(kHeapSound);
    sheet.cueCount = static_cast<std::uint16_t>(kit->cues.size());
    sheet.cueObjects = static_cast<KitCueObject**>(Mem_Alloc(sizeof(KitCueObject*) * (sheet.cueCount + 1u)));
    sheet.controlUse = static_cast<CueControlUse*>(Mem_Alloc(sizeof(CueControlUse) * (sheet.cueCount + 1u)));
    std::uint16_t texts = 0;
    for (std::uint16_t i = 0; i < sheet.cueCount; ++i)
    {
        const KitCue& cue = kit->cues[i];
        if (sheet.cueObjects != nullptr)
            sheet.cueObjects[i] = KitCueObject_Create(kit, cue.id);
        const char* names[kKitMaxControls];
        int count = 0;
        for (const std::string& control : cue.controls)
            if (count < static_cast<int>(kKitMaxControls))
                names[count++] = control.c_str();
        const std::uint16_t mask = CueControls_Mask(names, count);
        if (mask != 0 && sheet.controlUse != nullptr)
            sheet.controlUse[sheet.controlUseCount++] = {cue.id, mask};
        if (cue.hasText)
            ++texts;
    }
    if (texts != 0)
    {
        sheet.distances = static_cast<CueDistance*>(Mem_Alloc(sizeof(CueDistance) * texts));
        if (sheet.distances != nullptr)
        {
            for (const KitCue& cue : kit->cues)
                if (cue.hasText)
                {
                    CueDistance& record = sheet.distances[sheet.distanceCount++];
                    record = {cue.id, 7.0f, 30.0f};
                    CueText_ParseDistances(cue.text.data(), cue.text.size(), &record.nearDistance, &record.farDistance);
                }
        }
    }
    sheet.state = 2;
}

void CueSheet_Release(SoundManager* manager, std::int32_t sheetId, bool force)
{
    RecursiveLockGuard guard(&manager->sheetLock);
    CueSheet* sheet = cue_sheets_cpp::FindActiveSheet(manager, sheetId);
    if (sheet == nullptr)
        return;
    --sheet->referenceCount;
    if (sheet->referenceCount > 0 && !force && sheet->state != 3)
        return;
    {
        RecursiveLockGuard voices(&manager->voiceLock);
        for (std::int32_t i = manager->activeVoices.head; i >= 0;)
        {
            Voice& voice = manager->voices[i];
            const std::int32_t next = voice.links.next;
            if (voice.cueId != kNoCue &&
                static_cast<std::int32_t>(static_cast<std::uint32_t>(voice.cueId) >> 16) == sheetId)
            {
                if (voice.player != nullptr && (voice.flags & kVoiceReserved) == 0)
                    KitPlayer_Stop(voice.player, 1);
                // A reserved voice keeps its fields through the reset; it still leaves the list.
                Voice_Reset(&voice, true);
                if ((voice.flags & kVoiceReserved) != 0)
                {
                    voice.flags = 0;
                    voice.handle = kNoVoice;
                    voice.cueId = kNoCue;
                }
                SoundSlotList_Remove(&manager->activeVoices, manager->voices, i);
                SoundSlotList_Append(&manager->freeVoices, manager->voices, i);
            }
            i = next;
        }
    }
    const std::int32_t slot = static_cast<std::int32_t>(sheet - manager->sheets);
    CueSheet_Unload(manager, slot);
    SoundSlotList_Remove(&manager->activeSheets, manager->sheets, slot);
    SoundSlotList_Append(&manager->freeSheets, manager->sheets, slot);
}

void CueSheet_Unload(SoundManager* manager, std::int32_t slot)
{
    CueSheet& sheet = manager->sheets[slot];
    if (sheet.cueObjects != nullptr)
    {
        for (std::uint16_t i = 0; i < sheet.cueCount; ++i)
            KitCueObject_Release(sheet.cueObjects[i]);
        Mem_Free(sheet.cueObjects);
        sheet.cueObjects = nullptr;
    }
    Mem_Free(sheet.distances);
    sheet.distances = nullptr;
    sheet.distanceCount = 0;
    Mem_Free(sheet.controlUse);
    sheet.controlUse = nullptr;
    sheet.controlUseCount = 0;
    if (sheet.cpkBinder != nullptr)
    {
        KitBinder_Destroy(sheet.cpkBinder);
        sheet.cpkBinder = nullptr;
    }
    if (sheet.request != nullptr)
    {
        if (KitCueSheet* kit = cue_sheets_cpp::KitSheetOf(sheet))
            KitPlayerManager_UnregisterCueSheet(AudioBackend_PlayerManager(manager->backend), kit);
        ResourceLoader_Release(sheet.request);
        sheet.request = nullptr;
    }
    sheet.cueCount = 0;
    sheet.state = 0;
    sheet.referenceCount = 0;
}

Voice* Voice_Find(SoundManager* manager, std::int32_t handle)
{
    if (handle == kNoVoice)
        return nullptr;
    for (std::int32_t i = manager->activeVoices.head; i >= 0; i = manager->voices[i].links.next)
        if (manager->voices[i].handle == handle)
            return &manager->voices[i];
    return nullptr;
}

std::int32_t Voice_StartNew(SoundManager* manager, std::int32_t cueId, std::int32_t fadeSteps)
{
    CueSheet* sheet =
        cue_sheets_cpp::FindActiveSheet(manager, static_cast<std::int32_t>(static_cast<std::uint32_t>(cueId) >> 16));
    if (!cue_sheets_cpp::SheetReady(sheet))
        return kNoVoice;
    for (std::int32_t i = manager->activeVoices.head; i >= 0; i = manager->voices[i].links.next)
        if (manager->voices[i].cueId == cueId && manager->voices[i].updatesSinceStart == 0)
            return kNoVoice;
    const std::int32_t index = manager->freeVoices.head;
    if (index < 0)
        return kNoVoice;
    Voice& voice = manager->voices[index];
    if (!Voice_StartCue(manager, &voice, sheet, cueId, fadeSteps))
        return kNoVoice;
    voice.handle = index | ((manager->handleSerial & 0xFF) << 8);
    ++manager->handleSerial;
    SoundSlotList_Remove(&manager->freeVoices, manager->voices, index);
    SoundSlotList_Append(&manager->activeVoices, manager->voices, index);
    return voice.handle;
}

namespace cue_sheets_cpp
{

void FreeVoice(SoundManager* manager, Voice* voice)
{
    voice->handle = kNoVoice;
    const std::int32_t index = voice->slot;
    SoundSlotList_Remove(&manager->activeVoices, manager->voices, index);
    SoundSlotList_Append(&manager->freeVoices, manager->voices, index);
}

} // namespace cue_sheets_cpp

int Voice_StartReserved(SoundManager* manager, std::int32_t cueId, std::int32_t handle, std::int32_t fadeSteps)
{
    CueSheet* sheet =
        cue_sheets_cpp::FindActiveSheet(manager, static_cast<std::int32_t>(static_cast<std::uint32_t>(cueId) >> 16));
    Voice* voice = Voice_Find(manager, handle);
    if (!cue_sheets_cpp::SheetReady(sheet) || voice == nullptr)
        return 0;
    if (!Voice_StartCue(manager, voice, sheet, cueId, fadeSteps))
    {
        cue_sheets_cpp::FreeVoice(manager, voice);
        return 0;
    }
    return 1;
}

void Voice_AssignCue(SoundManager* manager, std::int32_t handle, std::int32_t cueId)
{
    Voice* voice = Voice_Find(manager, handle);
    if (voice == nullptr)
        return;
    CueSheet_Load(manager, static_cast<std::int32_t>(static_cast<std::uint32_t>(cueId) >> 16));
    voice->cueId = cueId;
    voice->flags |= kVoiceWaitsForSheet;
}

void Voice_StartPaused(SoundManager* manager, std::int32_t cueId, std::int32_t handle, std::uint32_t flags)
{
    CueSheet* sheet =
        cue_sheets_cpp::FindActiveSheet(manager, static_cast<std::int32_t>(static_cast<std::uint32_t>(cueId) >> 16));
    Voice* voice = Voice_Find(manager, handle);
    if (!cue_sheets_cpp::SheetReady(sheet) || voice == nullptr)
        return;
    if (!Voice_StartCue(manager, voice, sheet, cueId, 0))
    {
        cue_sheets_cpp::FreeVoice(manager, voice);
        return;
    }
    if (voice->player != nullptr && (voice->flags & kVoiceNoPause) == 0)
    {
        if (voice->pauseCount == 0)
        {
            KitPlayer_Pause(voice->player, true);
            voice->pause = Fader{0, 0, 0, 0};
        }
        ++voice->pauseCount;
    }
    voice->flags |= flags | kVoicePrepared;
}

void Voice_Resume(SoundManager* manager, std::int32_t handle)
{
    Voice* voice = Voice_Find(manager, handle);
    if (voice == nullptr)
        return;
    if (voice->player != nullptr && (voice->flags & kVoiceNoPause) == 0 && voice->pauseCount != 0)
    {
        if (--voice->pauseCount == 0)
        {
            KitPlayer_Pause(voice->player, false);
            voice->pause = Fader{1.0f, 0, 0, 1.0f};
        }
    }
    voice->flags &= ~kVoicePrepared;
}

bool Voice_StartCue(SoundManager* manager, Voice* voice, CueSheet* sheet, std::int32_t cueId, std::int32_t fadeSteps)
{
    if (voice->player == nullptr)
        return false;
    const KitCueSheet* kit = cue_sheets_cpp::KitSheetOf(*sheet);
    const std::uint16_t number = static_cast<std::uint16_t>(cueId & 0xFFFF);
    int result = -1;
    const KitCueObject* object = nullptr;
    if (sheet->cueObjects != nullptr && kit != nullptr)
        for (std::uint16_t i = 0; i < sheet->cueCount; ++i)
            if (kit->cues[i].id == number)
            {
                object = sheet->cueObjects[i];
                break;
            }
    result = object != nullptr ? KitPlayer_SetCueObject(voice->player, object)
                               : KitPlayer_SetCueById(voice->player, kit, number);
    if (result < 0)
        return false;
    voice->nearDistance = 7.0f;
    voice->farDistance = 30.0f;
    for (std::uint16_t i = 0; i < sheet->distanceCount; ++i)
        if (sheet->distances[i].cueNumber == number)
        {
            voice->nearDistance = sheet->distances[i].nearDistance;
            voice->farDistance = sheet->distances[i].farDistance;
            break;
        }
    if (fadeSteps > 0)
        voice->volume = Fader{1.0f, fadeSteps, 1.0f / static_cast<float>(fadeSteps), 0.0f};
    else
        voice->volume = Fader{1.0f, 0, 0, 1.0f};
    voice->stop = voice->pause = voice->occlusion = Fader{0, 0, 0, 1.0f};
    const std::uint32_t keep = voice->flags & kVoiceSpeech;
    voice->cueId = cueId;
    voice->updatesSinceStart = 0;
    voice->flags = 0;
    voice->pauseCount = 0;
    voice->oneShotScale = 1.0f;
    KitPlayer_Reset3D(voice->player);
    KitPlayer_Prepare(voice->player);
    voice->categoryItem = SoundDef_FindCueItem(manager, cueId);
    if (KitPlayer_CueLoops(voice->player))
        voice->flags |= kVoiceLoops;
    voice->flags |= keep;
    const std::uint32_t category = cue_sheets_cpp::CategoryOf(*voice);
    std::int32_t base = 0;
    if (category == 3)
    {
        base = 150;
        voice->flags |= kVoiceCategory3;
    }
    else if ((voice->flags & kVoiceLoops) != 0)
        base = 100;
    else if (category == 2)
        base = 50;
    Voice_SetPriority(voice, 0, base);
    if (sheet->sheetId == 6)
        voice->flags |= 0x1800;
    if ((sheet->sheetId == 16 || sheet->sheetId == 201) && voice->categoryItem != nullptr)
    {
        voice->flags |= kVoiceNoPause;
        voice->categoryItem->values[1] = 1;
    }
    else if (sheet->sheetId == 16 || sheet->sheetId == 201)
        voice->flags |= kVoiceNoPause;
    if (static_cast<std::uint32_t>(cueId) == 0x111A0000u)
    {
        if (voice->categoryItem != nullptr)
            voice->categoryItem->values[1] = 0;
        voice->flags |= 0x40400;
    }
    if (cue_sheets_cpp::CategoryOf(*voice) == 2)
    {
        if (sheet->speech == 0 && static_cast<std::uint32_t>(cueId) != 0x9001Au)
            voice->flags |= 0x1A00;
    }
    if (sheet->speech != 0)
    {
        voice->flags &= ~0x1A00u;
        voice->flags |= kVoiceSpeech;
    }
    voice->controlMask = 0;
    for (std::int32_t i = 0; i < sheet->controlUseCount; ++i)
        if (sheet->controlUse[i].cueNumber == number)
        {
            voice->controlMask = sheet->controlUse[i].mask;
            break;
        }
    KitPlayer_SetSendLevel(voice->player, 0, 0.0f, 1.0f);
    KitPlayer_SetPairA(voice->player, 0.0f, 1.0f);
    KitPlayer_SetPairB(voice->player, 1.0f, 1.0f);
    Voice_ApplyNearBoost(manager, voice, false);
    return true;
}

void Voice_Pause(Voice* voice, bool pause, std::int32_t fadeSteps)
{
    if ((voice->flags & kVoiceNoPause) != 0)
        return;
    if (pause)
    {
        if (voice->pauseCount == 0)
        {
            if (fadeSteps == 0)
                KitPlayer_Pause(voice->player, true);
            Fader_Program(&voice->pause, 0.0f, fadeSteps);
        }
        ++voice->pauseCount;
        return;
    }
    if (voice->pauseCount != 0 && --voice->pauseCount == 0)
    {
        KitPlayer_Pause(voice->player, false);
        Fader_Program(&voice->pause, 1.0f, fadeSteps);
    }
}

void Voice_StopFade(Voice* voice, std::int32_t fadeSteps, std::int32_t immediate)
{
    if (fadeSteps == 0)
        KitPlayer_Stop(voice->player, immediate);
    else
        Fader_Program(&voice->stop, 0.0f, fadeSteps);
}

void Voice_SetPosition(Voice* voice, const Vec4& position)
{
    if ((voice->flags & kVoiceFrozen) != 0)
        return;
    voice->previousPosition = voice->position;
    voice->position = position;
    voice->flags |= kVoicePositioned;
    if ((voice->flags & kVoiceReserved) == 0 && cue_sheets_cpp::UsesControl(*voice, kControlDoppler))
        voice->flags |= kVoiceDoppler;
}

void Voice_SetControl(Voice* voice, std::int32_t index, float value)
{
    if (index < 0 || index >= kSoundControlNames || !cue_sheets_cpp::UsesControl(*voice, index))
        return;
    KitPlayer_SetControl(voice->player, kSoundControlName[index], value);
}

void Voice_SetDistanceRatio(Voice* voice, float ratio, bool mark)
{
    if ((voice->flags & kVoiceNoDistance) != 0)
    {
        KitPlayer_Set3DLevel(voice->player, 0.0f, 1.0f);
        return;
    }
    const float gain = 1.0f - ratio;
    Voice_SetPriorityOffset(voice, static_cast<std::int32_t>(gain * 49.0f));
    if (cue_sheets_cpp::UsesControl(*voice, kControlDistance))
    {
        KitPlayer_SetControl(voice->player, kSoundControlName[kControlDistance], ratio);
        voice->appliedGain = gain;
        KitPlayer_Set3DLevel(voice->player, 0.0f, 1.0f);
    }
    else
    {
        voice->appliedGain = Float_Min(Float_Max(gain, 0.01f), 1.0f);
        KitPlayer_Set3DLevel(voice->player, 0.0f, voice->appliedGain);
    }
    if (mark)
        voice->flags |= kVoiceRatioByCaller;
}

void Voice_SetPriority(Voice* voice, std::int32_t offset, std::int32_t base)
{
    voice->priorityOffset = offset;
    voice->priorityBase = base;
    KitPlayer_SetPriority(voice->player, base + offset);
}

void Voice_SetPriorityOffset(Voice* voice, std::int32_t offset)
{
    voice->priorityOffset = offset;
    KitPlayer_SetPriority(voice->player, voice->priorityBase + offset);
}

void Voice_SetPan(Voice* voice, float azimuth)
{
    const float clamped = Float_Min(Float_Max(azimuth, -360.0f), 360.0f);
    KitPlayer_SetPan(voice->player, clamped, 0.0f);
    voice->appliedPan = clamped;
}

void Voice_ApplyNearBoost(SoundManager* manager, Voice* voice, bool enable)
{
    float a = 0.0f;
    if (enable)
    {
        Vec4 player = manager->listenerPosition;
        const SoundWorldLinks& links = SoundManager_WorldLinks();
        if (links.playerPosition != nullptr)
        {
            Vec4 position;
            if (links.playerPosition(&position))
                player = position;
        }
        const Vec4 d{voice->position.x - player.x, voice->position.y - player.y - 1.5f, voice->position.z - player.z,
                     0};
        const float distance = cue_sheets_cpp::Length3(d);
        a = (Float_Min(Float_Max(distance, 1.0f), 20.0f) - 1.0f) * 0.05263158f;
        voice->flags |= kVoiceOneShotScale;
    }
    voice->oneShotScale = 1.0f + a;
    KitPlayer_SetPairA(voice->player, 0.7f * a, 1.0f);
    KitPlayer_SetPairB(voice->player, 1.0f - 0.14f * a, 1.0f);
    KitPlayer_SetSendLevel(voice->player, 1, 0.1f * a, 1.0f);
}

int Sound_SetNearBoost(SoundManager* manager, std::int32_t handle, bool enable)
{
    if (manager == nullptr)
        return 0;
    RecursiveLockGuard guard(&manager->voiceLock);
    Voice* voice = Voice_Find(manager, handle);
    if (voice == nullptr)
        return 0;
    Voice_ApplyNearBoost(manager, voice, enable);
    return 1;
}

void Voice_Reset(Voice* voice, bool stop)
{
    if (voice->player == nullptr || (voice->flags & kVoiceReserved) != 0)
        return;
    KitPlayer_Stop(voice->player, stop ? 1 : 0);
    KitPlayer_ResetParameters(voice->player);
    voice->position = voice->previousPosition = Vec4{};
    voice->volume = voice->stop = voice->pause = voice->occlusion = Fader{0, 0, 0, 1.0f};
    voice->flags = 0;
    voice->handle = kNoVoice;
    voice->cueId = kNoCue;
    voice->controlMask = 0;
    voice->nearDistance = 7.0f;
    voice->farDistance = 30.0f;
    voice->updatesSinceStart = 0xFFFF;
    voice->pauseCount = 0;
    voice->appliedGain = voice->appliedPan = voice->dopplerCents = voice->listenerDistance = 0.0f;
    voice->oneShotScale = 0.0f;
    voice->priorityBase = voice->priorityOffset = 0;
    voice->categoryItem = nullptr;
}

void Voice_Update(SoundManager* manager, Voice* voice)
{
    if (voice->player == nullptr || (voice->flags & kVoiceReserved) != 0)
        return;
    if (Fader_Step(&voice->stop))
        KitPlayer_Stop(voice->player, 0);
    if (Fader_Step(&voice->pause) && voice->pauseCount != 0)
        KitPlayer_Pause(voice->player, true);
    Fader_Step(&voice->occlusion);
    Fader_Step(&voice->volume);
    float v = manager->masterVolume * voice->occlusion.current * voice->stop.current * voice->volume.current;
    if ((voice->flags & kVoiceNoPause) == 0)
        v *= voice->pause.current;
    const std::uint32_t category = cue_sheets_cpp::CategoryOf(*voice);
    if (category < static_cast<std::uint32_t>(kSoundCategories))
        v *= manager->categories[category].current;
    const SoundWorldLinks& links = SoundManager_WorldLinks();
    if (links.sequenceExists != nullptr && links.sequenceExists())
    {
        if (links.sequenceHoldsMovie != nullptr && links.sequenceHoldsMovie())
            v = 0.0f;
        else if (voice->categoryItem != nullptr && category != 1 && category != 3 &&
                 (voice->flags & kVoiceIgnoresFade) == 0 && links.screenFadeLevel != nullptr)
            v *= 1.0f - links.screenFadeLevel();
    }
    if (category == 3 && GameFlags_Test(0x27000000u))
        v = 0.0f;
    if (category == 4)
        v *= manager->category4Volume;
    if (category != 1 && category != 2)
        v *= manager->duck.current;
    if ((voice->flags & kVoiceOneShotScale) != 0)
    {
        v *= voice->oneShotScale;
        voice->oneShotScale = 1.0f;
        voice->flags &= ~kVoiceOneShotScale;
    }
    ++voice->updatesSinceStart;
    KitPlayer_SetVolume(voice->player, v);
    if ((voice->flags & kVoicePositioned) == 0)
        KitPlayer_Set3DLevel(voice->player, 0.0f, v);
    if ((voice->flags & kVoiceFrozen) != 0)
    {
        const float first[8] = {0, 0, 0, 0, 0, 1.0f, 0, 0};
        const float second[8] = {};
        KitPlayer_SetChannelLevels(voice->player, first, second);
        KitPlayer_Set3DLevel(voice->player, 0.0f, 0.0f);
    }
    KitPlayer_ApplyParameters(voice->player);
}

float Voice_DistanceRatio(float distance, float nearDistance, float farDistance, bool linear)
{
    if (linear)
    {
        if (!(farDistance > nearDistance))
            return distance <= nearDistance ? 0.0f : 1.0f;
        return (Float_Min(Float_Max(distance, nearDistance), farDistance) - nearDistance) /
               (farDistance - nearDistance);
    }
    const float span = farDistance - nearDistance;
    if (!(span > 1.0f))
        return distance <= nearDistance ? 0.0f : 1.0f;
    return FastLog10(Float_Min(Float_Max(distance - nearDistance, 1.0f), span)) / FastLog10(span);
}

float Voice_Azimuth(const Vec4& d, const Vec4& front)
{
    const std::int32_t toVoice = static_cast<std::int32_t>(std::atan2(d.z, d.x) * 10430.378f);
    const std::int32_t ahead = static_cast<std::int32_t>(std::atan2(front.z, front.x) * 10430.378f);
    return static_cast<float>((toVoice - ahead) & 0xFFFF) * 0.0054931640625f;
}

float Voice_DopplerCents(float listenerSpeed, float voiceSpeed)
{
    const float ratio = (11.333333f - listenerSpeed) / (11.333333f - voiceSpeed);
    // A source at the speed of sound would divide by zero: no shift rather than an infinite one.
    if (!(ratio > 1.1920929e-7f) || !std::isfinite(ratio))
        return 0.0f;
    return 3986.711f * FastLog10(ratio);
}

void Voice_Update3D(SoundManager* manager, Voice* voice, const Vec4& listener, const Vec4& front, float nearDistance,
                    float farDistance)
{
    const Vec4 before = voice->previousPosition;
    voice->previousPosition = voice->position;
    const Vec4 d{voice->position.x - listener.x, voice->position.y - listener.y, voice->position.z - listener.z, 0};
    const float dist = cue_sheets_cpp::Length3(d);
    voice->listenerDistance = dist;
    const float azimuth = dist >= kFloatMinNormal ? Voice_Azimuth(d, front) : 0.0f;
    const float ratio =
        Voice_DistanceRatio(dist, nearDistance, farDistance, cue_sheets_cpp::UsesControl(*voice, kControlDistance));
    if ((voice->flags & kVoiceRatioByCaller) == 0)
        Voice_SetDistanceRatio(voice, ratio, false);
    if ((voice->flags & kVoiceNoPan) == 0)
        Voice_SetPan(voice, azimuth);
    float q;
    if (cue_sheets_cpp::UsesControl(*voice, kControlInterior))
        q = farDistance > nearDistance ? (dist - nearDistance) / (farDistance - nearDistance) : 1.0f;
    else
        q = nearDistance > 0.0f ? dist / nearDistance : 1.0f;
    KitPlayer_SetDistancePair(voice->player, 0.0f, Float_Min(Float_Max(q, 0.0f), 1.0f));
    voice->dopplerCents = 0.0f;
    if ((voice->flags & kVoiceDoppler) != 0 && dist >= kFloatMinNormal)
    {
        const Vec4 u{-d.x / dist, -d.y / dist, -d.z / dist, 0};
        const Vec4 moved{voice->position.x - before.x, voice->position.y - before.y, voice->position.z - before.z, 0};
        const float voiceSpeed =
            cue_sheets_cpp::Length3(moved) > 0.001f ? moved.x * u.x + moved.y * u.y + moved.z * u.z : 0.0f;
        const Vec4& pv = manager->playerVelocity;
        const float listenerSpeed = cue_sheets_cpp::Length3(pv) > 0.001f ? pv.x * u.x + pv.y * u.y + pv.z * u.z : 0.0f;
        float cents = Voice_DopplerCents(listenerSpeed, voiceSpeed);
        if (cents != 0.0f)
        {
            if (cue_sheets_cpp::UsesControl(*voice, kControlDoppler))
            {
                KitPlayer_SetControl(voice->player, kSoundControlName[kControlDoppler], 0.0f);
                cents *= KitControl_Scale(kSoundControlName[kControlDoppler], 11);
            }
            KitPlayer_SetPitch(voice->player, cents, 1.0f);
            voice->dopplerCents = cents;
        }
    }
}
