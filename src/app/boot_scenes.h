// The two boot scenes. "boot_1st" (scene 1) makes the first five services in its create function and
// hands over to "boot" in its first update. "boot" (scene 3) plays the splash sequence and, while it
// plays (never while a logo movie is open), loads: first the particle manager and the particle shader
// archive, then, once the shaders are built, the parameter database mount ("db.par"), boot steps 7 to
// 49, the sound definitions and the character archive mount ("chara.par"). It starts "sequence" in
// the first frame in which the splash has ended, all 49 services report ready, the loader is idle and
// "chara.par" is mounted.
//
//   BootScenes_Register();                 // start-up, before the first scene switch
//   App_RequestScene(kSceneBootFirst, 0);
//
// A boot that can never finish (a service that could not be made, a database or character archive or
// particle shader archive that failed) says once in the log what stopped it and keeps polling with
// the loading indicator, so the window stays responsive and can be closed.
// Thread contract: main thread.
#pragma once

#include "app/boot_splash.h"
#include "app/scene.h"

#include <cstdint>

class FileRequest;

class BootFirstScene final : public Scene
{
public:
    explicit BootFirstScene(std::int32_t argument) : Scene(kSceneBootFirst, argument) {}
    std::int32_t Update() override;
    std::int32_t AfterDrawPrepare() override { return 0; }
    std::int32_t AfterDraw() override { return 0; }
};

class BootScene final : public Scene
{
public:
    explicit BootScene(std::int32_t argument);
    // Deletes the splash items, gives back the database mount and the boot-only built-in textures.
    ~BootScene() override;
    std::int32_t Update() override;
    std::int32_t AfterDrawPrepare() override { return 0; }
    std::int32_t AfterDraw() override { return 0; }

    std::int32_t splashDone = 0;
    std::int32_t particleStepDone = 0;
    std::int32_t secondStageDone = 0; // steps 7 to 49 have run
    FileRequest* databaseRequest = nullptr;
    Array<SplashItem*> splashItems{};
    // What the log has said already: mounts seen finished, and what stopped the boot.
    bool databaseLogged = false;
    bool charaLogged = false;
    std::int32_t stallLogged = 0;
};

Scene* BootFirstScene_Create(std::int32_t argument);
Scene* BootScene_Create(std::int32_t argument);
// The loading work of one frame of "boot" (its second step).
void Boot_Load(BootScene* scene);
// Installs the create functions of "boot_1st" and "boot".
void BootScenes_Register();
