// The archive kinds with parse operations of their own: the particle shader archive and the stage
// zone archive (the texture-list archive has texture_list_archive.h).
//
//   FileRequest* shaders = ParticleShaderArchive_Request("shader/sh_ptc_all_w32.par");
//   ... the loader mounts it whole and parses it in slices of 12 ms until 104 pixel and 120 vertex
//   shaders are in; then ParticleShadersReady reads 1 and the request destroys itself (the archive is
//   unmounted): the boot scene must not use the pointer afterwards.
//
//   ZoneArchiveRequest* zone = ZoneArchive_Request("stage/a01.par");  // mounted as "stage/a01"
//   ... its parse tells the stage manager (ResourceServiceHooks::stageZoneArchiveLoaded)
//
// Thread contract: parse operations run on the loader's thread without its lock.
#pragma once

#include "resource/archive_request.h"

#include <atomic>
#include <cstdint>

inline constexpr std::int32_t kParticlePixelShaderCount = 104;
inline constexpr std::int32_t kParticleVertexShaderCount = 120;
inline constexpr std::uint64_t kParticleShaderSliceUs = 12000;

// 1 once the particle shader archive has loaded all its shaders.
extern std::atomic<std::uint32_t> ParticleShadersReady;

class ParticleShaderArchiveRequest : public ParArchiveRequest
{
public:
    // Heap RELOCATABLE, ReleaseWhenLoaded, no name; MountKeepDevice, entry state 13, priority 0x4000.
    explicit ParticleShaderArchiveRequest(const char* path);
    // One slice with GLOBAL as the current heap: pixel shaders, then vertex shaders; E_PENDING when
    // the slice ran past 12000 us, E_FAIL when a shader cannot be loaded, 0 (ready) when all are in.
    HRESULT Parse(void* image, std::uint32_t size) override;

    std::int32_t pixelShadersLoaded = 0;
    std::int32_t vertexShadersLoaded = 0;
};

FileRequest* ParticleShaderArchive_Request(const char* path);

class ZoneArchiveRequest : public ParArchiveRequest
{
public:
    // Heap GLOBAL, no creation flags, no name; Mount, entry state 6; texture folders from the name.
    explicit ZoneArchiveRequest(const char* path);
    HRESULT Parse(void* image, std::uint32_t size) override;

    char textureFolder[260] = {};       // mount name + "/tex/"
    char commonTextureFolder[260] = {}; // mount name + "/tex_common/"
};

ZoneArchiveRequest* ZoneArchive_Request(const char* path);
