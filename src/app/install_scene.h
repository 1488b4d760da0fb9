// Scene 2 "gamedata_install": the install screen, a hand holding a small hand-held display (the PDA)
// in a room, with ambient sound and music, a fade from black and pages on the PDA that the player
// flips with Y. The scene only presents (it installs nothing); start leaves it, to "boot" with
// argument 1, to the selector otherwise; argument 2 leaves at once.
//
// All presentation work lives in the InstallPresenter, a process of the root process list that the
// scene owns: 0 wait for start -> 1 loading "gamedata_install.par" -> 2 wait 2.5 s -> 3 fading in ->
// 4 settling 1 s -> 5 interactive, until the scene ends.
//
//   InstallScene_Register();
//   App_RequestScene(kSceneGameDataInstall, 0);     // from the selector
//
// The six models are taken from the model table (shared with any other user of the same file) and
// drawn from the fade-in on, straight to the device after the frame's lists were submitted, seen from
// the camera file's first track (else from two fixed camera records) and turned by the view angles;
// the PDA screen (page, top layer, overlays) is drawn into its own target first and shown on the
// PDA's monitor, which glows through the four pairs of float targets. The terminal, its monitor and
// its button sit at the hand model's thumb node "oya1_l_n" (at the origin when the hand or the node
// is missing); the banner fades out at the bottom left while its flag is set. Motions stay file
// images.
// Thread contract: main thread.
#pragma once

#include "app/scene.h"
#include "core/process_list.h"

#include <cstdint>

class FileRequest;
struct CameraMotion;
struct FileImage;
struct Mat44;
struct RenderModel;

inline constexpr int kInstallModelCount = 6;
inline constexpr int kInstallPlayerCount = 3;
inline constexpr int kInstallPageCount = 16;
inline constexpr int kInstallSoundCount = 8;
inline constexpr int kInstallTargetCount = 11;
inline constexpr std::int32_t kInstallBlankPage = 15;
inline constexpr std::int32_t kInstallLastPage = 13;
inline constexpr std::int32_t kInstallMinVolume = -960;
inline constexpr std::uint32_t kInstallMinMotionBytes = 128;

struct InstallPlayer
{
    std::uint16_t clip;
    std::uint16_t loop;
    float time;
    FileImage* motion; // null: no motion (missing, or shorter than 128 bytes)
};

struct InstallSound
{
    FileImage* data; // the ".adx" file read whole; null when missing
    std::int32_t volume;
    std::int32_t playing;
};

struct InstallFade
{
    std::int32_t active;
    std::int32_t finished;
    std::uint32_t from;
    std::uint32_t to;
    float duration;
    float elapsed;
};

struct InstallPages
{
    std::int32_t waiting;
    std::int32_t pressRunning;
    float pressTimer;
    std::int32_t counter; // 1..13 once flipped
    std::int32_t shown;   // 0..15
    std::int32_t sweepRunning;
    float sweepTimer;
    std::int32_t switchPending;
    std::int32_t flicker;
    std::int32_t buttonFlash;
    float flashTimer;
};

class InstallPresenter final : public Process
{
public:
    InstallPresenter();
    // Gives back the targets, textures, models, images and the archive request.
    ~InstallPresenter() override;
    void Update(std::uintptr_t argument) override;

    FileRequest* archive = nullptr;
    std::int32_t state = 0;
    std::int32_t nextState = -1;
    float stateTimer = 0.0f;
    std::int32_t startFlag = 0;
    FileImage* camera = nullptr;
    CameraMotion* cameraMotion = nullptr;         // attached to `camera`; null when missing or not a camera motion
    RenderModel* models[kInstallModelCount] = {}; // one reference each; null when missing or unreadable
    InstallPlayer players[kInstallPlayerCount] = {};
    std::int32_t languageTexture = -1;
    std::int32_t pageTextures[kInstallPageCount][2] = {};
    std::int32_t installingTexture = -1;
    InstallSound sounds[kInstallSoundCount] = {};
    std::int32_t targets[kInstallTargetCount] = {};
    InstallFade fade{};
    InstallPages pages{};
    float pdaOffset[4] = {};
    std::int32_t viewAngles[2] = {};
    std::int32_t banner = 0;
    float bannerTimer = 0.0f;
    float animationClock = 0.0f;
    std::int32_t thumbNode = -1; // the hand model's "oya1_l_n", -1 when missing
};

class GameDataInstallScene final : public Scene
{
public:
    explicit GameDataInstallScene(std::int32_t argument) : Scene(kSceneGameDataInstall, argument) {}
    // Deletes the presenter (it leaves the root process list).
    ~GameDataInstallScene() override;
    std::int32_t Update() override;
    std::int32_t AfterDrawPrepare() override { return 0; }
    std::int32_t AfterDraw() override;

    InstallPresenter* presenter = nullptr;
};

Scene* GameDataInstallScene_Create(std::int32_t argument);
void InstallScene_Register();
// The presenter's steps on their own (tests drive them with their own pad and times).
void InstallPresenter_Step(InstallPresenter* presenter, float dt, float realDt, const struct PadState* pad);
void InstallPresenter_Setup(InstallPresenter* presenter);
void InstallPresenter_Draw(InstallPresenter* presenter);
// The model-space matrix of a node: its chain of local rotations and translations from the root down.
// Identity and false for a missing model or node, or a broken parent chain.
bool Install_NodeWorldMatrix(const RenderModel* model, std::int32_t node, Mat44* out);
// Where the PDA's three models are drawn: turned by the view angles, moved by the tilt offset, at the
// hand's thumb node.
void InstallPresenter_PdaMatrix(const InstallPresenter* p, Mat44* out);
// The voice volume of a fade factor: -960 at 0.002 or below, else clamp(trunc(332.2 log10 f), -960, 0).
std::int32_t Install_Volume(float factor);
