#include "app/install_scene.h"

#include "animation/camera_motion.h"
#include "app/busy_indicators.h"
#include "app/frame_loop.h"
#include "core/heap.h"
#include "core/mat44.h"
#include "game/game_options.h"
#include "platform/file_api.h"
#include "platform/frame/busy_requests.h"
#include "platform/frame/frame_time.h"
#include "platform/input/input_devices.h"
#include "platform/input/pad_state.h"
#include "platform/log_window.h"
#include "platform/path_key.h"
#include "render/chara/model_prepare.h"
#include "render/device/render_state_cache.h"
#include "render/device/render_target_set.h"
#include "render/device/shader_constants.h"
#include "render/device/texture_object.h"
#include "render/model/gpu_buffer.h"
#include "render/model/model_table.h"
#include "render/model/render_model.h"
#include "render/model/render_model_draw.h"
#include "render/screen_passes.h"
#include "render/shader_effect.h"
#include "render/sprite_queue.h"
#include "render/texture_record.h"
#include "render/user_draw.h"
#include "render/vertex_decl.h"
#include "resource/archive_request.h"
#include "resource/resource_loader.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace install_scene_cpp
{

constexpr const char* kPageTextures[kInstallPageCount][2] = {
    {"toppage.dds", "toppage_top.dds"},   {"weather.dds", "weather_top.dds"},
    {"tokyo.dds", "tokyo_top.dds"},       {"breakwater.dds", "breakwater_top.dds"},
    {"rifle.dds", "rifle_top.dds"},       {"nanomachine.dds", "nanomachine_top.dds"},
    {"shop.dds", "shop_top.dds"},         {"robo.dds", "robo_top.dds"},
    {"robo_ai.dds", "robo_ai_top.dds"},   {"asa.dds", "asa_top.dds"},
    {"shibuya.dds", "shibuya_top.dds"},   {"roppongi.dds", "roppongi_top.dds"},
    {"car.dds", "car_top.dds"},           {"sushi.dds", "sushi_top.dds"},
    {"inst_fix.dds", "inst_fix_top.dds"}, {"plain.dds", "sushi_top.dds"},
};
constexpr const char* kLanguageTextures[] = {"japan.dds",  "english.dds", "german.dds",
                                             "french.dds", "spanish.dds", "italian.dds"};
constexpr const char* kPage14Tops[] = {"inst_fix_top.dds",    "inst_fix_top.dds",    "inst_fix_top_ge.dds",
                                       "inst_fix_top_fr.dds", "inst_fix_top_sp.dds", "inst_fix_top_it.dds"};
constexpr const char* kInstallingTextures[] = {"installing.dds",   "installing.dds",   "installing_g.dds",
                                               "installing_f.dds", "installing_s.dds", "installing_i.dds"};
constexpr const char* kSounds[kInstallSoundCount] = {"ann_50per",   "ann_finish", "pda_close", "pda_cursor",
                                                     "pda_display", "pda_open",   "room_amb",  "install_bgm"};
constexpr const char* kModels[kInstallModelCount] = {
    "gamedata_install/o_mit_yuka_pda.gmd", "gamedata_install/PCPH90000_sai_sp_pda.gmd",
    "gamedata_install/pda_moni_01.gmd",    "gamedata_install/c_aman_brann_hand.gmd",
    "gamedata_install/pda_button.gmd",     "gamedata_install/temae_moni.gmd",
};
constexpr const char* kMotions[kInstallPlayerCount] = {"gamedata_install/pda.gmt", "gamedata_install/pda_monitor.gmt",
                                                       "gamedata_install/brann.gmt"};

struct TargetSpec
{
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t format;
};
// Four pairs of glow targets (16-bit float RGBA), then two 192 x 120 and one 384 x 240 colour targets.
constexpr TargetSpec kTargets[kInstallTargetCount] = {
    {192, 120, 0x71}, {192, 120, 0x71}, {96, 60, 0x71},   {96, 60, 0x71},   {48, 30, 0x71},   {48, 30, 0x71},
    {24, 15, 0x71},   {24, 15, 0x71},   {192, 120, 0x15}, {192, 120, 0x15}, {384, 240, 0x15},
};

constexpr float kPressDelay = 0.15f;
constexpr float kFlashTime = 0.06f;
constexpr float kFrame = 1.0f / 30.0f;
constexpr float kMusicCentre[3] = {0.04696331f, 0.0f, -0.05148584f};
constexpr float kAngleUnitsPerDegree = 182.04445f;

std::int32_t LanguageIndex()
{
    const std::int32_t language = GameOptions_Get().textLanguage;
    return language >= 0 && language < 6 ? language : 1;
}

FileImage* LoadWhole(const char* relative)
{
    char path[260];
    if (Path_BuildFromCurrentDir(path, "%s", relative) < 0)
        return nullptr;
    return File_Load(path, 0);
}

// The model of a ".gmd" file from the model table (registered and built on first use); the file image
// is not needed once the model is built.
RenderModel* AcquireModel(const char* relative)
{
    FileImage* image = LoadWhole(relative);
    if (image == nullptr)
        return nullptr;
    char folder[260];
    RenderModel* model = nullptr;
    if (Path_BuildFromCurrentDir(folder, "gamedata_install/") >= 0 && image->dataSize <= 0xFFFFFFFFu)
        model = ModelTable_Acquire(image->data, static_cast<std::uint32_t>(image->dataSize), folder);
    FileImage_Release(image);
    // Prepared for drawing as the loader prepares its models (a shared model is prepared once).
    if (model != nullptr && model->built != 0)
        Model_Prepare(model);
    return model;
}

float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// Every material bound (textures, colours, alpha test) and its groups drawn with the model's default
// shaders, in its own world placement times `world`.
void DrawModel(RenderModel* model, const Mat44& world, std::int32_t screen)
{
    if (model == nullptr || model->built == 0 || model->vertexBuffers == nullptr || model->vertexBuffers[0] == nullptr)
        return;
    World_SetMatrix(&world);
    const auto pair = static_cast<std::int32_t>(model->defaultShaderPair);
    for (std::uint32_t i = 0; i < model->materialCount; ++i)
    {
        Material_Bind(model, i);
        // The PDA's monitor shows the screen target instead of its own picture.
        if (screen > 0)
            Stage_BindSlot(0, screen);
        Device_UseVertexFormat(model->vertexBuffers[0]->code);
        Device_SelectShaders(ShaderPair_Pixel(pair), ShaderPair_Vertex(pair));
        Material_DrawGroups(model, i);
    }
}

// The fixed camera records the view blends between on settling (eye, target), and the field of view.
struct CameraRecord
{
    Vec4 eye;
    Vec4 target;
};
constexpr CameraRecord kCameraRecords[2] = {
    {{0.0f, 0.42f, -0.78f, 1.0f}, {0.0f, 0.16f, 0.0f, 1.0f}},
    {{0.0f, 0.36f, -0.62f, 1.0f}, {0.0f, 0.18f, 0.0f, 1.0f}},
};
constexpr float kFieldOfView = 0.66f; // radians, about 38 degrees
constexpr float kCameraKeysPerSecond = 30.0f;
constexpr int kMonitorModel = 2;  // "pda_moni_01"
constexpr int kScreenTarget = 10; // the 384 x 240 colour target
constexpr float kScreenWidth = 384.0f;
constexpr float kScreenHeight = 240.0f;

// One picture over the whole PDA screen, straight to the device; nothing for a missing texture.
void DrawScreenLayer(std::int32_t texture)
{
    if (texture <= 0)
        return;
    SpriteTexture image{texture, kScreenWidth, kScreenHeight, {0.0f, 0.0f, 1.0f, 1.0f}};
    SpritePoint corner{0.0f, 0.0f, 0xFFFFFFFFu};
    Screen_DrawQuad(&image, &corner);
}

// The PDA screen into its own target: black, the shown page and its top layer (none while the
// screen flickers), then the language and "installing" overlays.
void DrawPdaScreen(InstallPresenter* p)
{
    const std::int32_t target = p->targets[kScreenTarget];
    if (target <= 0)
        return;
    Device_SetRenderTarget(target, 0);
    Device_Clear(0xFF000000u, 1u);
    Device_Set2DProjection(kScreenWidth, kScreenHeight);
    ScreenState_Rows(1, 3, 2);
    RenderState_SetBlock(0, 0);
    const std::int32_t page = p->pages.shown;
    if (p->pages.flicker == 0 && page >= 0 && page < kInstallPageCount)
    {
        DrawScreenLayer(p->pageTextures[page][0]);
        DrawScreenLayer(p->pageTextures[page][1]);
    }
    DrawScreenLayer(p->languageTexture);
    DrawScreenLayer(p->installingTexture);
}
constexpr float kRadiansPerAngleUnit = 6.2831853f / 65536.0f;
constexpr std::uint32_t kClearTargetAndDepth = 1u | 2u;
constexpr int kHandModel = 3; // "c_aman_brann_hand"
constexpr const char* kThumbNode = "oya1_l_n";

Vec4 Lerp(const Vec4& a, const Vec4& b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 1.0f};
}

// ---- glow ----

// The glow pairs (float targets 0..7, level by level) and the two small colour targets.
constexpr int kGlowLevels = 4;
constexpr int kGlowSource = 8;  // the screen at 192 x 120
constexpr int kGlowCompose = 9; // the screen with its glow at 192 x 120
constexpr int kBlendOpaque = 0;
constexpr int kBlendAdditive = 2; // source alpha, one
constexpr int kDepthOff = 3;
constexpr int kCullNone = 2;

// `source` (the whole of it) stretched over the bound target of `width` x `height`, offset by (dx, dy)
// target pixels, in `colour` (its alpha weighs an additive draw).
void DrawTargetQuad(std::int32_t source, float width, float height, float dx, float dy, std::uint32_t colour)
{
    SpriteTexture image{source, width, height, {0.0f, 0.0f, 1.0f, 1.0f}};
    SpritePoint corner{dx, dy, colour};
    Screen_DrawQuad(&image, &corner);
}

bool BindTarget(std::int32_t target, const TargetSpec& spec, bool clear)
{
    if (target <= 0)
        return false;
    Device_SetRenderTarget(target, 0);
    if (clear)
        Device_Clear(0u, 1u);
    Device_Set2DProjection(static_cast<float>(spec.width), static_cast<float>(spec.height));
    RenderState_SetBlock(0, 0);
    return true;
}

// The PDA screen glows: its picture is taken down to 192 x 120 and through the four float pairs to
// 24 x 15, each level blurred into its partner with four shifted taps, then the blurred levels are
// added back up to 192 x 120, laid over the small copy and added onto the screen target the monitor
// shows. A missing target skips the glow (the screen stays as drawn).
void DrawGlow(InstallPresenter* p)
{
    for (const std::int32_t target : p->targets)
        if (target <= 0)
            return;
    const std::int32_t screen = p->targets[kScreenTarget];
    // The small copy of the screen, then the chain down: level n reads level n - 1.
    const TargetSpec& small = kTargets[kGlowSource];
    BindTarget(p->targets[kGlowSource], small, false);
    ScreenState_Rows(kBlendOpaque, kDepthOff, kCullNone);
    DrawTargetQuad(screen, static_cast<float>(small.width), static_cast<float>(small.height), 0.0f, 0.0f, 0xFFFFFFFFu);
    std::int32_t from = p->targets[kGlowSource];
    for (int level = 0; level < kGlowLevels; ++level)
    {
        const TargetSpec& spec = kTargets[2 * level];
        const auto w = static_cast<float>(spec.width);
        const auto h = static_cast<float>(spec.height);
        BindTarget(p->targets[2 * level], spec, false);
        ScreenState_Rows(kBlendOpaque, kDepthOff, kCullNone);
        DrawTargetQuad(from, w, h, 0.0f, 0.0f, 0xFFFFFFFFu);
        // The blur: four taps one texel apart, a quarter each, added into the cleared partner.
        BindTarget(p->targets[2 * level + 1], spec, true);
        ScreenState_Rows(kBlendAdditive, kDepthOff, kCullNone);
        constexpr float kTaps[4][2] = {{-1.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {0.0f, 1.0f}};
        for (const auto& tap : kTaps)
            DrawTargetQuad(p->targets[2 * level], w, h, tap[0], tap[1], 0x40FFFFFFu);
        from = p->targets[2 * level];
    }
    // Back up: each blurred level added into the blurred level above it.
    for (int level = kGlowLevels - 1; level > 0; --level)
    {
        const TargetSpec& spec = kTargets[2 * (level - 1)];
        BindTarget(p->targets[2 * (level - 1) + 1], spec, false);
        ScreenState_Rows(kBlendAdditive, kDepthOff, kCullNone);
        DrawTargetQuad(p->targets[2 * level + 1], static_cast<float>(spec.width), static_cast<float>(spec.height), 0.0f,
                       0.0f, 0x80FFFFFFu);
    }
    // Composed: the small copy with the glow over it, added onto the screen the monitor shows.
    const TargetSpec& compose = kTargets[kGlowCompose];
    BindTarget(p->targets[kGlowCompose], compose, false);
    ScreenState_Rows(kBlendOpaque, kDepthOff, kCullNone);
    DrawTargetQuad(p->targets[kGlowSource], static_cast<float>(compose.width), static_cast<float>(compose.height), 0.0f,
                   0.0f, 0xFFFFFFFFu);
    ScreenState_Rows(kBlendAdditive, kDepthOff, kCullNone);
    DrawTargetQuad(p->targets[1], static_cast<float>(compose.width), static_cast<float>(compose.height), 0.0f, 0.0f,
                   0xFFFFFFFFu);
    BindTarget(screen, kTargets[kScreenTarget], false);
    ScreenState_Rows(kBlendAdditive, kDepthOff, kCullNone);
    DrawTargetQuad(p->targets[kGlowCompose], kScreenWidth, kScreenHeight, 0.0f, 0.0f, 0x60FFFFFFu);
}

// The room, the monitors, the hand and the PDA on the back buffer: the view settles from the first
// camera record onto the second in state 4; the PDA sits at the hand's thumb, turned by the view
// angles and moved by its tilt offset.
void DrawRoom(InstallPresenter* p)
{
    DrawPdaScreen(p);
    DrawGlow(p);
    Device_SetRenderTarget(0, 0);
    Device_SetScreenViewport();
    Device_Clear(0xFF000000u, kClearTargetAndDepth);
    const float blend = p->state == 4 ? Clamp01(5.0f * p->stateTimer) : (p->state >= 5 ? 1.0f : 0.0f);
    Vec4 eye = Lerp(kCameraRecords[0].eye, kCameraRecords[1].eye, blend);
    Vec4 target = Lerp(kCameraRecords[0].target, kCameraRecords[1].target, blend);
    Vec4 up{0.0f, 1.0f, 0.0f, 0.0f};
    float fieldOfView = kFieldOfView;
    if (p->cameraMotion != nullptr && p->cameraMotion->trackCount > 0)
    {
        // The camera file's first track, played at the key rate with the animation clock.
        CameraPose pose{};
        Cmtp_SampleTrack(&pose, p->cameraMotion->tracks[0], p->animationClock * kCameraKeysPerSecond);
        eye = pose.eye;
        target = pose.target;
        up = pose.up;
        if (pose.fieldOfView > 0.0f)
            fieldOfView = pose.fieldOfView;
    }
    Mat44 view;
    Mat44_LookAt(&view, eye, target, up);
    Mat44 projection;
    Mat44_PerspectiveFov(&projection, fieldOfView, 0.01f, 64.0f, 16.0f / 9.0f);
    Camera_SetViewProjection(&view, &projection);
    ScreenState_Rows(0, 0, 2);
    RenderState_SetBlock(0, 0);
    Mat44 identity;
    Mat44_SetIdentity(&identity);
    Mat44 pda;
    InstallPresenter_PdaMatrix(p, &pda);
    for (int i = 0; i < kInstallModelCount; ++i)
    {
        // The terminal, its monitor and its button ride on the thumb; room, hand and front monitor stay.
        const bool onPda = i == 1 || i == 2 || i == 4;
        DrawModel(p->models[i], onPda ? pda : identity, i == kMonitorModel ? p->targets[kScreenTarget] : -1);
    }
    World_SetIdentity();
}

// The banner at (64, 516) of the 1280 x 720 screen, fading out over its 4.5 s.
constexpr float kBannerSeconds = 4.5f;
constexpr float kBannerWidth = 512.0f;
constexpr float kBannerHeight = 96.0f;

void DrawBanner(const InstallPresenter* p)
{
    if (p->banner == 0)
        return;
    const float left = 1.0f - Clamp01(p->bannerTimer / kBannerSeconds);
    const auto alpha = static_cast<std::uint32_t>(left * 255.0f);
    if (alpha == 0)
        return;
    Device_SetRenderTarget(0, 0);
    Device_SetScreenViewport();
    Device_Set2DProjection(1280.0f, 720.0f);
    ScreenState_Rows(1, kDepthOff, kCullNone);
    RenderState_SetBlock(0, 0);
    SpriteTexture image{
        p->installingTexture > 0 ? p->installingTexture : 0, kBannerWidth, kBannerHeight, {0.0f, 0.0f, 1.0f, 1.0f}};
    SpritePoint corner{64.0f, 516.0f, (alpha << 24) | 0x00FFFFFFu};
    Screen_DrawQuad(&image, &corner);
}

std::int32_t LoadTexture(const char* name)
{
    char path[260];
    if (Path_BuildFromCurrentDir(path, "gamedata_install/%s", name) < 0)
        return -1;
    return TextureSlot_CreateFromFileByName(path, 0);
}

void ReleaseTexture(std::int32_t* handle)
{
    if (*handle > 0)
        RenderResource_Release(*handle);
    *handle = -1;
}

void SetClip(InstallPlayer* player, std::uint16_t clip)
{
    player->clip = clip;
    player->loop = clip == 0 ? 1 : 0;
    player->time = 0.0f;
}

float FadeProgress(const InstallFade& fade)
{
    if (fade.active == 0 || fade.duration <= 0.0f)
        return 1.0f;
    return Clamp01(fade.elapsed / fade.duration);
}

void PageStep(InstallPresenter* p, float dt, const PadState& pad)
{
    InstallPages& pages = p->pages;
    if (pages.waiting != 0 && (pad.pressed & kPadBitY) != 0)
    {
        SetClip(&p->players[2], 1);
        pages.waiting = 0;
        pages.pressRunning = 1;
        pages.pressTimer = 0.0f;
    }
    if (pages.pressRunning != 0)
    {
        pages.pressTimer += dt;
        if (pages.pressTimer >= kPressDelay)
        {
            pages.pressRunning = 0;
            pages.sweepRunning = 1;
            pages.sweepTimer = 0.0f;
            pages.shown = kInstallBlankPage;
            pages.buttonFlash = 1;
            pages.flashTimer = kFlashTime;
            p->sounds[3].playing = 1;
            pages.counter = pages.counter >= kInstallLastPage ? 1 : pages.counter + 1;
        }
    }
    if (pages.buttonFlash != 0)
    {
        pages.flashTimer -= dt;
        if (pages.flashTimer <= 0.0f)
            pages.buttonFlash = 0;
    }
    if (pages.sweepRunning == 0)
        return;
    const float t = pages.sweepTimer;
    if (t < 4.0f * kFrame)
        pages.flicker = t < kFrame || (t >= 2.0f * kFrame && t < 3.0f * kFrame) ? 1 : 0;
    else if (t < 8.0f * kFrame)
        pages.flicker = 1;
    else if (t < 11.0f * kFrame)
    {
        if (pages.switchPending != 0)
        {
            pages.shown = pages.counter;
            SetClip(&p->players[1], 2);
            p->sounds[4].playing = 1;
            pages.switchPending = 0;
        }
    }
    else
    {
        if (pages.switchPending != 0)
        {
            pages.counter = 0;
            pages.shown = 0;
            pages.switchPending = 0;
        }
        for (InstallPlayer& player : p->players)
            SetClip(&player, 0);
        p->players[0].time = 10.0f;
        p->players[1].time = 10.0f;
        pages.sweepRunning = 0;
        pages.flicker = 0;
        pages.switchPending = 1;
        pages.waiting = 1;
        return;
    }
    pages.sweepTimer += dt;
}

void InteractiveStep(InstallPresenter* p, float dt, const PadState& pad)
{
    p->animationClock += dt;
    for (InstallPlayer& player : p->players)
    {
        if (player.motion != nullptr)
            player.time += dt;
    }
    // The PDA tilts towards the right stick (upwards only) and the view turns with the left stick.
    const float x = pad.rightX * 0.12142857f;
    const float y = std::min(pad.rightY, 0.0f) * 0.12142857f;
    const float target[3] = {-std::copysign(std::min(std::fabs(x), 0.0675f), x), 0.0f, std::max(y, -0.062f)};
    const float follow = Clamp01(2.0f * dt);
    for (int i = 0; i < 3; ++i)
        p->pdaOffset[i] += (target[i] - p->pdaOffset[i]) * follow;
    const float turnX = std::clamp(pad.leftX * 1.4285715f, -1.0f, 1.0f) * 30.0f * kAngleUnitsPerDegree;
    const float turnY = std::clamp(pad.leftY * 1.4285715f, -1.0f, 1.0f) * 30.0f * kAngleUnitsPerDegree;
    const float turn = Clamp01(6.0f * dt);
    p->viewAngles[0] += static_cast<std::int32_t>((-turnX - static_cast<float>(p->viewAngles[0])) * turn);
    p->viewAngles[1] += static_cast<std::int32_t>((turnY - static_cast<float>(p->viewAngles[1])) * turn);
    if (p->state == 5)
        PageStep(p, dt, pad);
}

void UpdateVolumes(InstallPresenter* p)
{
    const float factor = FadeProgress(p->fade);
    for (int i = 0; i < 7; ++i)
        p->sounds[i].volume = Install_Volume(factor);
    const float dx = p->pdaOffset[0] - kMusicCentre[0];
    const float dy = p->pdaOffset[1] - kMusicCentre[1];
    const float dz = p->pdaOffset[2] - kMusicCentre[2];
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    p->sounds[7].volume = Install_Volume(factor * Clamp01(0.81f - 0.41f * Clamp01(d * 7.692308f)));
}

} // namespace install_scene_cpp

bool Install_NodeWorldMatrix(const RenderModel* model, std::int32_t node, Mat44* out)
{
    Mat44_SetIdentity(out);
    if (model == nullptr || model->nodes == nullptr || node < 0 || node >= model->nodeCount)
        return false;
    // The chain from the node up to its root, walked back down: each node's local frame (its rotation,
    // then its translation) in its parent's. A chain longer than the model has nodes is a loop.
    std::int32_t chain[256];
    std::int32_t depth = 0;
    for (std::int32_t at = node; at >= 0; at = model->nodes[at].parent)
    {
        if (at >= model->nodeCount || depth == static_cast<std::int32_t>(std::size(chain)) || depth > model->nodeCount)
            return false;
        chain[depth++] = at;
    }
    while (depth > 0)
    {
        const RenderModelNode& n = model->nodes[chain[--depth]];
        Mat44 local;
        Mat44_SetIdentity(&local);
        const Quat q = n.rotation;
        const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        // A node stored without a rotation (all zero) keeps its parent's axes.
        if (length > 1e-6f)
            Mat44_RotateByQuat(&local, &local, Quat{q.x / length, q.y / length, q.z / length, q.w / length});
        local.r[3] = {n.translation.x, n.translation.y, n.translation.z, 1.0f};
        Mat44 world;
        Mat44_Multiply(&world, &local, out);
        *out = world;
    }
    return true;
}

void InstallPresenter_PdaMatrix(const InstallPresenter* p, Mat44* out)
{
    // The PDA's own turn by the view angles (A about the vertical axis, B about its cross axis) and
    // its tilt offset, in the frame of the hand's thumb.
    const float yaw = static_cast<float>(p->viewAngles[0]) * install_scene_cpp::kRadiansPerAngleUnit;
    const float pitch = static_cast<float>(p->viewAngles[1]) * install_scene_cpp::kRadiansPerAngleUnit;
    Mat44 turn;
    Mat44_SetIdentity(&turn);
    turn.r[0] = {std::cos(yaw), 0.0f, -std::sin(yaw), 0.0f};
    turn.r[2] = {std::sin(yaw), 0.0f, std::cos(yaw), 0.0f};
    Mat44 turned;
    Mat44_RotateX(&turned, &turn, std::sin(pitch), std::cos(pitch));
    turned.r[3] = {p->pdaOffset[0], p->pdaOffset[1], p->pdaOffset[2], 1.0f};
    Mat44 thumb;
    Install_NodeWorldMatrix(p->models[install_scene_cpp::kHandModel], p->thumbNode, &thumb);
    Mat44_Multiply(out, &turned, &thumb);
}

std::int32_t Install_Volume(float factor)
{
    if (!(factor > 0.002f))
        return kInstallMinVolume;
    const auto volume = static_cast<std::int32_t>(332.2f * std::log10(factor));
    return std::clamp(volume, kInstallMinVolume, 0);
}

InstallPresenter::InstallPresenter()
{
    pages.waiting = 1;
    pages.switchPending = 1;
    languageTexture = -1;
    installingTexture = -1;
    for (auto& page : pageTextures)
        page[0] = page[1] = -1;
    for (int i = 0; i < kInstallTargetCount; ++i)
    {
        const install_scene_cpp::TargetSpec& spec = install_scene_cpp::kTargets[i];
        targets[i] = TextureSlot_CreateRenderTarget(-1, spec.format, spec.width, spec.height, nullptr, 0);
    }
}

InstallPresenter::~InstallPresenter()
{
    for (std::int32_t& target : targets)
        install_scene_cpp::ReleaseTexture(&target);
    install_scene_cpp::ReleaseTexture(&languageTexture);
    install_scene_cpp::ReleaseTexture(&installingTexture);
    for (auto& page : pageTextures)
    {
        install_scene_cpp::ReleaseTexture(&page[0]);
        install_scene_cpp::ReleaseTexture(&page[1]);
    }
    for (RenderModel*& model : models)
    {
        RenderResource_ReleaseObject(model);
        model = nullptr;
    }
    for (InstallPlayer& player : players)
    {
        FileImage_Release(player.motion);
        player.motion = nullptr;
    }
    for (InstallSound& sound : sounds)
    {
        FileImage_Release(sound.data);
        sound.data = nullptr;
    }
    Cmtp_Destroy(cameraMotion);
    cameraMotion = nullptr;
    FileImage_Release(camera);
    camera = nullptr;
    if (archive != nullptr)
    {
        ResourceLoader_Release(archive);
        archive = nullptr;
    }
}

void InstallPresenter_Setup(InstallPresenter* p)
{
    ScopedHeap stream(kHeapStream);
    p->camera = install_scene_cpp::LoadWhole("gamedata_install/_cmt_cam_.cmt");
    if (p->camera != nullptr)
        p->cameraMotion = Cmtp_Create(static_cast<std::uint8_t*>(p->camera->data), p->camera->dataSize);
    for (int i = 0; i < kInstallModelCount; ++i)
        p->models[i] = install_scene_cpp::AcquireModel(install_scene_cpp::kModels[i]);
    NameKey thumb;
    NameKey_FromString(install_scene_cpp::kThumbNode, &thumb);
    p->thumbNode = RenderModel_FindNode(p->models[install_scene_cpp::kHandModel], thumb);
    for (int i = 0; i < kInstallPlayerCount; ++i)
    {
        FileImage* motion = install_scene_cpp::LoadWhole(install_scene_cpp::kMotions[i]);
        // A file shorter than a motion header gives no motion.
        if (motion != nullptr && motion->dataSize < kInstallMinMotionBytes)
        {
            FileImage_Release(motion);
            motion = nullptr;
        }
        p->players[i].motion = motion;
    }
    const std::int32_t language = install_scene_cpp::LanguageIndex();
    p->languageTexture = install_scene_cpp::LoadTexture(install_scene_cpp::kLanguageTextures[language]);
    p->installingTexture = install_scene_cpp::LoadTexture(install_scene_cpp::kInstallingTextures[language]);
    for (int page = 0; page < kInstallPageCount; ++page)
    {
        p->pageTextures[page][0] = install_scene_cpp::LoadTexture(install_scene_cpp::kPageTextures[page][0]);
        const char* top =
            page == 14 ? install_scene_cpp::kPage14Tops[language] : install_scene_cpp::kPageTextures[page][1];
        p->pageTextures[page][1] = install_scene_cpp::LoadTexture(top);
    }
    for (int i = 0; i < kInstallSoundCount; ++i)
    {
        char name[64];
        std::snprintf(name, sizeof name, "gamedata_install/%s.adx", install_scene_cpp::kSounds[i]);
        p->sounds[i].data = install_scene_cpp::LoadWhole(name);
        p->sounds[i].volume = kInstallMinVolume;
    }
    int models = 0;
    for (const RenderModel* model : p->models)
        models += model != nullptr ? 1 : 0;
    LogWindow_Printf("gamedata_install: presentation loaded (camera %s, %d of %d models, thumb node %s)\n",
                     p->cameraMotion != nullptr ? "present" : (p->camera != nullptr ? "unreadable" : "missing"), models,
                     kInstallModelCount, p->thumbNode >= 0 ? "found" : "missing");
}

void InstallPresenter_Step(InstallPresenter* p, float dt, float realDt, const PadState* padOrNull)
{
    const PadState pad = padOrNull != nullptr ? *padOrNull : PadState{};
    if (p->nextState != -1)
    {
        p->state = p->nextState;
        p->nextState = -1;
        p->stateTimer = 0.0f;
    }
    switch (p->state)
    {
    case 0:
        if (p->startFlag != 0)
        {
            char path[260];
            if (Path_BuildFromCurrentDir(path, "gamedata_install.par") > 0)
                p->archive = ParArchive_RequestMountDevice(path, 1, 0);
            p->nextState = 1;
        }
        break;
    case 1:
        if (p->archive != nullptr)
        {
            if ((p->archive->Flags() & kRequestParsed) != 0)
            {
                InstallPresenter_Setup(p);
                p->nextState = 2;
                p->banner = 1;
            }
            else
                BusyIndicator_Request(kBusyLoading);
        }
        break;
    case 2:
        if (p->stateTimer > 2.5f)
        {
            for (InstallPlayer& player : p->players)
                install_scene_cpp::SetClip(&player, 0);
            p->fade = InstallFade{1, 0, 0xFF000000u, 0u, 2.0f, 0.0f};
            p->sounds[6].playing = 1;
            p->sounds[7].playing = 1;
            p->nextState = 3;
        }
        break;
    case 3:
        if (p->fade.active == 0)
        {
            p->sounds[5].playing = 1;
            p->nextState = 4;
        }
        break;
    case 4:
        if (p->stateTimer > 1.0f)
            p->nextState = 5;
        break;
    default:
        break;
    }
    if (p->state == 4 || p->state == 5)
        install_scene_cpp::InteractiveStep(p, dt, pad);
    if (p->state >= 3)
        install_scene_cpp::UpdateVolumes(p);
    if (p->fade.finished != 0)
        p->fade.active = 0;
    else if (p->fade.active != 0)
    {
        p->fade.elapsed += dt;
        if (p->fade.elapsed > p->fade.duration)
            p->fade.finished = 1;
    }
    p->stateTimer += dt;
    if (p->banner != 0)
    {
        p->bannerTimer += realDt;
        if (p->bannerTimer > 4.5f)
            p->banner = 0;
    }
}

void InstallPresenter::Update(std::uintptr_t)
{
    const FrameTime& ft = FrameTime_Get();
    InstallPresenter_Step(this, ft.dt, ft.realDt, Input_CurrentPad());
}

void InstallPresenter_Draw(InstallPresenter* p)
{
    if (p->startFlag == 0)
        return;
    if (p->state >= 3)
    {
        install_scene_cpp::DrawRoom(p);
        if (p->fade.active != 0)
        {
            // The fade colour over everything, straight to the device (the frame's 2D pass has run):
            // its alpha falls from the start colour's to the end's.
            const float k = install_scene_cpp::FadeProgress(p->fade);
            const auto alpha = static_cast<std::uint32_t>((1.0f - k) * static_cast<float>(p->fade.from >> 24) +
                                                          k * static_cast<float>(p->fade.to >> 24));
            Device_Set2DProjection(FLT_MAX, FLT_MAX);
            ScreenState_Rows(1, 3, 2);
            SpritePoint corner{0.0f, 0.0f, (alpha << 24)};
            Screen_DrawQuad(nullptr, &corner);
        }
    }
    install_scene_cpp::DrawBanner(p);
    BusyIndicators_DrawNow(0.0f, 0.0f, 1280.0f, 720.0f);
}

GameDataInstallScene::~GameDataInstallScene()
{
    delete presenter;
    presenter = nullptr;
}

std::int32_t GameDataInstallScene::Update()
{
    const PadState* pad = Input_CurrentPad();
    const bool start = pad != nullptr && (pad->pressed & kPadBitStart) != 0;
    if (argument == 2)
    {
        App_RequestScene(kSceneSelector, 0);
        return 0;
    }
    if (presenter != nullptr)
        presenter->startFlag = 1;
    if (start)
        App_RequestScene(argument == 1 ? kSceneBoot : kSceneSelector, 0);
    return 0;
}

std::int32_t GameDataInstallScene::AfterDraw()
{
    if (presenter != nullptr)
        InstallPresenter_Draw(presenter);
    return 0;
}

Scene* GameDataInstallScene_Create(std::int32_t argument)
{
    auto* scene = new GameDataInstallScene(argument);
    if (scene == nullptr)
        return nullptr;
    scene->presenter = new InstallPresenter;
    if (scene->presenter != nullptr && App_RootProcessList() != nullptr)
        ProcessList_Add(App_RootProcessList(), scene->presenter);
    return scene;
}

void InstallScene_Register()
{
    SceneTable_SetCreate(kSceneGameDataInstall, &GameDataInstallScene_Create);
}
