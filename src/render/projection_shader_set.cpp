#include "render/projection_shader_set.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/thread.h"
#include "platform/archive_device.h"
#include "platform/async_file.h"
#include "platform/file_api.h"
#include "platform/format.h"
#include "platform/mount_tree.h"
#include "render/device/device_lifecycle.h"
#include "render/device/graphics_lock.h"
#include "render/particle_shader_set.h"
#include "render/shader_blob.h"
#include "render/shader_effect.h"

#include <atomic>
#include <cstring>

namespace projection_shader_set_cpp
{

constexpr const char* kPixelNames[] = {
    "bloom_initial",
    "bloom_blend",
    "depth_to_velocity",
    "down_scale_2x2",
    "down_scale_3x3",
    "down_scale_4x4",
    "down_scale_6x6",
    "o_pre_render",
    "p_pre_render",
    "b_pre_render",
    "o_pf_pre_render",
    "p_pf_pre_render",
    "b_pf_pre_render",
    "o_velocity",
    "p_velocity",
    "o_velocity_hologram",
    "p_velocity_hologram",
    "o_depth",
    "p_depth",
    "o_pf_depth",
    "p_pf_depth",
    "o_blink",
    "p_blink",
    "o_shadow",
    "p_shadow",
    "o_pf_shadow",
    "p_pf_shadow",
    "tonemap",
    "tonemap_bloom",
    "linear_tonemap",
    "linear_tonemap_bloom",
    "luminous_average_8x5",
    "box_filter_h8",
    "box_filter_v8",
    "max_filter_h3",
    "max_filter_v3",
    "min_filter_2x2",
    "gaussian_filter",
    "gaussian_filter_ssao",
    "flash_light",
    "flash_light2",
    "flash_light3",
    "flash_light4",
    "flash_light5",
    "flash_light6",
    "flash_light7",
    "flash_light8",
    "flash_light9",
    "flash_light10",
    "flash_light11",
    "flash_light12",
    "flash_light13",
    "flash_light14",
    "flash_light15",
    "flash_light16",
    "water_noise",
    "water_pool_ripple0",
    "water_pool_ripple8",
    "water_pool_ripple16",
    "water_pool_ripple32",
    "water_pool",
    "hdr_decode",
    "gameinstall",
    "smoke_space_op",
    "smoke_space_up",
    "focus_blur_make_depth",
    "focus_blur_pass1",
    "focus_blur_pass2",
    "focus_blur_z_clip_far",
    "gaussian_filter_focus_far",
    "gaussian_filter_focus_near",
    "focus_blur_z_clip_near",
    "focus_blur",
    "texture",
    "ccr________________",
    "ccr______________of",
    "ccr___________gi___",
    "ccr___________gi_of",
    "ccr________gm______",
    "ccr________gm____of",
    "ccr________gm_gi___",
    "ccr________gm_gi_of",
    "ccr_____sc_________",
    "ccr_____sc_______of",
    "ccr_____sc____gi___",
    "ccr_____sc____gi_of",
    "ccr_____sc_gm______",
    "ccr_____sc_gm____of",
    "ccr_____sc_gm_gi___",
    "ccr_____sc_gm_gi_of",
    "sample_2x2_hdr2rgbe",
    "wet_lens",
    "sea_nclip",
    "pause_blur",
    "edge_mask",
    "stencil_mask",
    "ssao_mask",
    "gradation",
    "gradation_mul",
    "gradation_noise",
    "gradation_mul_noise",
    "gradation_no_tex",
    "gradation_mul_no_tex",
    "gradation_noise_no_tex",
    "gradation_mul_noise_no_tex",
    "saturate",
    "scale",
    "sofdec",
    "post_effect_sample",
    "post_effect_speed",
    "distortion_rgb_filter",
    "distortion_rgb_filter_mask",
    "distortion_rgb_filter_blur",
    "glass_water",
    "glass_water_bf",
    "glass_water_ex",
    "constant_color",
    "aa_filter",
    "aa_filter_mask",
    "aa_filter_edge",
    "aa_filter_copy",
    "aa_filter_scan_edge",
    "aa_filter_sum_dist",
    "aa_filter_clear",
    "display",
    "track",
    "track_refraction",
    "o_blur",
    "p_blur",
    "font_l8",
};
constexpr const char* kVertexNames[] = {
    "o_pre_render_rigid",
    "o_pre_render_skin",
    "o_pre_render_stitch",
    "p_pre_render_rigid",
    "p_pre_render_skin",
    "p_pre_render_stitch",
    "o_pf_pre_render_rigid",
    "o_pf_pre_render_skin",
    "o_pf_pre_render_stitch",
    "p_pf_pre_render_rigid",
    "p_pf_pre_render_skin",
    "p_pf_pre_render_stitch",
    "o_velocity_rigid",
    "o_velocity_skin",
    "o_velocity_stitch",
    "p_velocity_rigid",
    "p_velocity_skin",
    "p_velocity_stitch",
    "o_velocity_hologram_rigid",
    "o_velocity_hologram_skin",
    "o_velocity_hologram_stitch",
    "p_velocity_hologram_rigid",
    "p_velocity_hologram_skin",
    "p_velocity_hologram_stitch",
    "o_blink_rigid",
    "o_blink_skin",
    "o_blink_stitch",
    "p_blink_rigid",
    "p_blink_skin",
    "p_blink_stitch",
    "o_shadow_rigid",
    "o_shadow_skin",
    "o_shadow_stitch",
    "p_shadow_rigid",
    "p_shadow_skin",
    "p_shadow_stitch",
    "o_pf_shadow_rigid",
    "o_pf_shadow_skin",
    "o_pf_shadow_stitch",
    "p_pf_shadow_rigid",
    "p_pf_shadow_skin",
    "p_pf_shadow_stitch",
    "gaussian_filter",
    "water_pool_ripple",
    "water_pool",
    "smoke_space",
    "focus_blur",
    "focus_blur_pass2",
    "shadowmap_blur",
    "focus_gaussian_filter",
    "sea_nclip",
    "sea_nclip_fill",
    "gradation",
    "glass_water",
    "glass_water2",
    "glass_water_bf",
    "glass_water_bf2",
    "2d_gsvtx0",
    "2d_gsvtx0_view_pos",
    "track_refraction",
    "p_blur_rigid",
    "p_blur_skin",
    "p_blur_stitch",
};
constexpr const char* kEffectNames[] = {
    "cmb",
    "cmb_mask",
    "bullet_mark",
    "bullet_mark_glass",
    "damage",
    "damage_neardead",
    "damage_blocknoise",
    "dolly_blur",
    "dolly_blur_mask",
    "dolly_blur_z_mask",
    "dolly_blur_z_mask_blust",
    "water_pool_nrm",
    "noise_nrm",
    "pan_blur",
    "pan_blur_mask",
    "pan_blur_z_mask",
    "ssao",
    "ssao_debug",
    "rain_drop",
    "sea_surface",
    "sea_surface_under",
    "sea_rend_height",
    "sea_rend_height_flood",
    "sea_rend_vheight",
    "sea_rend_nrm",
    "sea_pre_surface",
    "sea_pre_surface_ds",
    "sea_pre_surface2",
    "sea_pre_surface2_ds",
    "sea_splash",
    "sea_ripple",
    "distortion_filter",
    "wet_lens_nrm",
    "wet_lens_drop",
    "wet_lens_mask",
    "trajectory",
    "trajectory_smoke",
    "force_attack",
    "pwcraft_ripple_filter",
    "pwcraft_ripple",
    "focus_blur_second",
    "depth_to_shadow_pass0",
    "depth_to_shadow_pass0[vsm]",
    "depth_to_shadow_pass1",
    "depth_to_shadow_pass1[vsm]",
    "depth_to_shadow_pass1[half]",
    "depth_to_shadow_n0_m0",
    "depth_to_shadow_n0_m0[vsm]",
    "depth_to_shadow_n0_m1",
    "depth_to_shadow_n0_m1[vsm]",
    "depth_to_shadow_n0_m2",
    "depth_to_shadow_n0_m2[vsm]",
    "depth_to_shadow_n1_m0",
    "depth_to_shadow_n1_m0[vsm]",
    "depth_to_shadow_n1_m1",
    "depth_to_shadow_n1_m1[vsm]",
    "depth_to_shadow_n1_m2",
    "depth_to_shadow_n1_m2[vsm]",
    "depth_to_shadow_n2_m0",
    "depth_to_shadow_n2_m0[vsm]",
    "depth_to_shadow_n2_m1",
    "depth_to_shadow_n2_m1[vsm]",
    "depth_to_shadow_n2_m2",
    "depth_to_shadow_n2_m2[vsm]",
    "big_laser",
    "big_laser_trace",
    "bullet_mark_debug",
    "jel_spotlight",
};
static_assert(sizeof kPixelNames / sizeof kPixelNames[0] == kProjectionPixelShaders, "pixel slots 0..129");
static_assert(sizeof kVertexNames / sizeof kVertexNames[0] == kProjectionVertexShaders, "vertex slots 0..62");
static_assert(sizeof kEffectNames / sizeof kEffectNames[0] == kProjectionEffects, "68 effects");

std::int32_t g_pixel[kProjectionPixelShaders];
std::int32_t g_vertex[kProjectionVertexShaders];
std::int32_t g_effect[kProjectionEffects];
bool g_slotsReady = false;
void (*g_readErrorHook)() = nullptr;

bool Unused(const char* name)
{
    return name[0] == 'n' && name[1] == '\0';
}

void ClearSlots()
{
    for (std::int32_t& s : g_pixel)
        s = -1;
    for (std::int32_t& s : g_vertex)
        s = -1;
    for (std::int32_t& s : g_effect)
        s = -1;
    g_slotsReady = true;
}

// Completion of one asynchronous request, polled by the loading thread.
struct AsyncWait
{
    std::atomic<std::uint32_t> code{0};
    std::atomic<int> done{0};
};

void OnAsyncDone(FileHandle, std::uint32_t code, void* context)
{
    auto* wait = static_cast<AsyncWait*>(context);
    wait->code.store(code);
    wait->done.store(1);
}

// Polls every 10 ms; true when the request succeeded.
bool Await(AsyncWait& wait)
{
    while (wait.done.load() == 0)
        Thread_Sleep(10);
    return static_cast<std::int8_t>(wait.code.load() >> 16) >= 0;
}

struct MountedArchive
{
    void* image = nullptr;
    std::size_t size = 0;
    DeviceId device = kInvalidDeviceId;
    FileHandle file = kInvalidFileHandle;
};

void CloseFile(MountedArchive& archive)
{
    if (archive.file == kInvalidFileHandle)
        return;
    AsyncWait closed;
    if (SUCCEEDED(File_CloseAsync(archive.file, &OnAsyncDone, &closed, 0)))
        Await(closed);
    archive.file = kInvalidFileHandle;
}

void Unmount(MountedArchive& archive)
{
    CloseFile(archive);
    if (archive.device != kInvalidDeviceId)
        FileSystem_Unmount(archive.device);
    archive.device = kInvalidDeviceId;
    Mem_Free(archive.image);
    archive.image = nullptr;
}

// Reads the archive whole with one asynchronous read and mounts the image.
bool MountArchive(MountedArchive& archive)
{
    AsyncWait opened;
    archive.file = File_OpenAsync(kProjectionArchivePath, &OnAsyncDone, &opened, 0);
    if (archive.file == kInvalidFileHandle || !Await(opened))
    {
        Diag_Print("projection shaders: \"%s\" cannot be opened\n", kProjectionArchivePath);
        archive.file = kInvalidFileHandle;
        return false;
    }
    const std::int64_t size = FileDevice_FileSize(archive.file);
    if (size <= 0 || size > 0x7FFFFFFF)
    {
        Diag_Print("projection shaders: \"%s\" has no usable size\n", kProjectionArchivePath);
        return false;
    }
    archive.size = static_cast<std::size_t>(size);
    archive.image = Mem_AllocAligned(archive.size, 128);
    if (archive.image == nullptr)
    {
        Diag_Print("projection shaders: no memory for the %zu-byte archive\n", archive.size);
        return false;
    }
    AsyncWait read;
    if (FAILED(File_ReadAsyncSimple(archive.file, static_cast<std::uint32_t>(archive.size), 0, archive.image,
                                    &OnAsyncDone, &read)) ||
        !Await(read))
    {
        Diag_Print("projection shaders: reading \"%s\" failed\n", kProjectionArchivePath);
        if (g_readErrorHook != nullptr)
            g_readErrorHook();
        return false;
    }
    archive.device = ParArchive_MountInMemory(kProjectionMountPath, archive.image, archive.size);
    CloseFile(archive);
    if (archive.device == kInvalidDeviceId)
    {
        // The mount's own line names the archive by its mount name; say which file that was.
        Diag_Print("projection shaders: \"%s\" (mounted as \"%s\") is not a usable archive\n", kProjectionArchivePath,
                   kProjectionMountPath);
        return false;
    }
    return true;
}

template <typename Create>
bool LoadTable(const char* const* names, int count, const char* pattern, std::int32_t* slots, Create create)
{
    char path[160];
    for (int slot = 0; slot < count; ++slot)
    {
        if (Unused(names[slot]))
            continue;
        if (Format_BoundedArgs(path, sizeof path, pattern, names[slot]) < 0)
            return false;
        slots[slot] = create(path, names[slot]);
        if (slots[slot] == -1)
        {
            Diag_Print("projection shaders: \"%s\" cannot be created\n", path);
            return false;
        }
    }
    return true;
}

} // namespace projection_shader_set_cpp

const char* ShaderSet_PixelName(int slot)
{
    return slot >= 0 && slot < kProjectionPixelShaders ? projection_shader_set_cpp::kPixelNames[slot] : nullptr;
}

const char* ShaderSet_VertexName(int slot)
{
    return slot >= 0 && slot < kProjectionVertexShaders ? projection_shader_set_cpp::kVertexNames[slot] : nullptr;
}

const char* ShaderSet_EffectName(int slot)
{
    return slot >= 0 && slot < kProjectionEffects ? projection_shader_set_cpp::kEffectNames[slot] : nullptr;
}

HRESULT ShaderSet_Load()
{
    ScopedHeap heap(kHeapTemp);
    // A second load first lets go of what the first one made.
    if (projection_shader_set_cpp::g_slotsReady)
        ShaderSet_Release();
    projection_shader_set_cpp::ClearSlots();
    projection_shader_set_cpp::MountedArchive archive;
    bool ok = projection_shader_set_cpp::MountArchive(archive);
    ok = ok && projection_shader_set_cpp::LoadTable(projection_shader_set_cpp::kPixelNames, kProjectionPixelShaders,
                                                    "shader/sh_prj/ps_%s.pso", projection_shader_set_cpp::g_pixel,
                                                    [](const char* path, const char*)
                                                    { return PixelShader_LoadFile(path, -1); });
    ok = ok && projection_shader_set_cpp::LoadTable(projection_shader_set_cpp::kVertexNames, kProjectionVertexShaders,
                                                    "shader/sh_prj/vs_%s.vso", projection_shader_set_cpp::g_vertex,
                                                    [](const char* path, const char*)
                                                    { return VertexShader_LoadFile(path, -1); });
    ok = ok && projection_shader_set_cpp::LoadTable(projection_shader_set_cpp::kEffectNames, kProjectionEffects,
                                                    "shader/sh_prj/fx_%s.fxo", projection_shader_set_cpp::g_effect,
                                                    [](const char* path, const char* name)
                                                    {
                                                        const std::int32_t id = Effect_LoadFile(path);
                                                        char key[80];
                                                        if (id != -1 &&
                                                            Format_BoundedArgs(key, sizeof key, "fx_%s", name) >= 0)
                                                            Effect_Register(id, key);
                                                        return id;
                                                    });
    projection_shader_set_cpp::Unmount(archive);
    return ok ? S_OK : E_FAIL;
}

void ShaderSet_Release()
{
    ParticleShaders_ReleaseAll();
    if (!projection_shader_set_cpp::g_slotsReady)
        projection_shader_set_cpp::ClearSlots();
    for (int slot = 0; slot < kProjectionPixelShaders; ++slot)
    {
        if (!projection_shader_set_cpp::Unused(projection_shader_set_cpp::kPixelNames[slot]) &&
            projection_shader_set_cpp::g_pixel[slot] != -1)
            PixelShader_Release(projection_shader_set_cpp::g_pixel[slot]);
        projection_shader_set_cpp::g_pixel[slot] = -1;
    }
    for (int slot = 0; slot < kProjectionVertexShaders; ++slot)
    {
        if (!projection_shader_set_cpp::Unused(projection_shader_set_cpp::kVertexNames[slot]) &&
            projection_shader_set_cpp::g_vertex[slot] != -1)
            VertexShader_Release(projection_shader_set_cpp::g_vertex[slot]);
        projection_shader_set_cpp::g_vertex[slot] = -1;
    }
    char key[80];
    for (int slot = 0; slot < kProjectionEffects; ++slot)
    {
        // Looked up by its registered name, as every user of the set finds it.
        if (projection_shader_set_cpp::g_effect[slot] != -1 &&
            Format_BoundedArgs(key, sizeof key, "fx_%s", projection_shader_set_cpp::kEffectNames[slot]) >= 0)
        {
            GraphicsLockScope lock;
            const std::int32_t id = Effect_FindByName(key);
            if (id != -1)
                Effect_Release(id);
        }
        projection_shader_set_cpp::g_effect[slot] = -1;
    }
}

std::int32_t ShaderSet_PixelHandle(int slot)
{
    if (slot >= kParticlePixelFirstSlot)
        return ParticleShaders_PixelHandle(slot);
    return projection_shader_set_cpp::g_slotsReady && slot >= 0 && slot < kProjectionPixelShaders
               ? projection_shader_set_cpp::g_pixel[slot]
               : -1;
}

std::int32_t ShaderSet_VertexSlot(int slot)
{
    if (slot >= kParticleVertexFirstSlot)
        return ParticleShaders_VertexSlot(slot);
    return projection_shader_set_cpp::g_slotsReady && slot >= 0 && slot < kProjectionVertexShaders
               ? projection_shader_set_cpp::g_vertex[slot]
               : -1;
}

std::int32_t ShaderSet_Effect(int slot)
{
    return projection_shader_set_cpp::g_slotsReady && slot >= 0 && slot < kProjectionEffects
               ? projection_shader_set_cpp::g_effect[slot]
               : -1;
}

void ShaderSet_SetReadErrorHook(void (*hook)())
{
    projection_shader_set_cpp::g_readErrorHook = hook;
}

HRESULT ProjectionShaders_Create()
{
    return ShaderSet_Load();
}

void ProjectionShaders_Release()
{
    ShaderSet_Release();
}
