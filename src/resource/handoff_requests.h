// Request kinds that hand their loaded image to another service and keep only its result: animation
// files, script chunks, the common particle data and motion event maps.
//
//   AnimationRequest* a = AnimationRequest_Create("motion/pl_walk.gmt", kHeapResource);
//   ... once done: a->animation (null for a file shorter than 128 bytes or no animation service)
//   ScriptChunkRequest* s = ScriptChunkRequest_Create("lua/sys/boot.luc", owner);
//
// Each parse ends with the common free-image step, except the motion event map, whose image stays
// with the request. The receiving services are reached through ResourceServiceHooks.
// Thread contract: parses run on the loader's thread without its lock.
#pragma once

#include "resource/file_request.h"

#include <cstdint>

inline constexpr std::uint32_t kAnimationImageMinBytes = 128;

class AnimationRequest : public KeyedFileRequest
{
public:
    // Flag Animation, creation flag AllocHigh, image heap TEMP; animationHeapId 11 = the current heap.
    AnimationRequest(const char* path, std::int32_t animationHeapId);
    HRESULT Parse(void* image, std::uint32_t size) override; // AnimationRequest_Parse: always 0
    void Destroy(std::uint32_t deleteFlag) override;

    std::int32_t animationHeapId = 0;
    void* animation = nullptr;
};

class ScriptChunkRequest : public FileRequest
{
public:
    ScriptChunkRequest(const char* path, void* owner);
    HRESULT Parse(void* image, std::uint32_t size) override; // the script service's result

    void* owner = nullptr;
};

class ParticleCommonDataRequest : public FileRequest
{
public:
    explicit ParticleCommonDataRequest(const char* path);
    HRESULT Parse(void* image, std::uint32_t size) override; // 0, or E_FAIL without an image
};

class MotionEventMapRequest : public FileRequest
{
public:
    MotionEventMapRequest(const char* path, std::uint32_t mapKey);
    HRESULT Parse(void* image, std::uint32_t size) override; // 0 accepted, else E_FAIL
    // Hands the result slot back to the motion event service, then the common destruction.
    void Destroy(std::uint32_t deleteFlag) override;

    std::uint32_t mapKey = 0;
    std::int32_t resultSlot = -1;
};

AnimationRequest* AnimationRequest_Create(const char* path, std::int32_t animationHeapId);
// Created with RESOURCE as the current heap; image heap TEMP.
ScriptChunkRequest* ScriptChunkRequest_Create(const char* path, void* owner);
ParticleCommonDataRequest* ParticleCommonDataRequest_Create(const char* path);
MotionEventMapRequest* MotionEventMapper_Request(const char* path, std::uint32_t mapKey);
