// Particle emitters as the rest of the program holds them: by handle (type 12), through a small
// holder that resolves the handle on each use, so an emitter that ended elsewhere is simply not found.
//
//   EmitterHandle holder{emitter->handle};
//   EmitterHandle_Place(&holder, offset, &boneMatrix);        // matrix and parameter xyz, when alive
//   ParticleEmitter_SetEndTime(ParticleEmitter_FromHandle(holder.handle), 0.5f);  // runs out by itself
//   EmitterHandle_Resolve(&holder);                            // stop flag unless it has an end time
//
// Thread contract: an emitter's flag word is changed by its holders' owners (draw modules) in their
// own frame tasks; the handle table locks itself.
#pragma once

#include "core/handle_object.h"
#include "core/mat44.h"
#include "core/name_key.h"
#include "core/vec4.h"

#include <cstdint>

inline constexpr std::uint32_t kEmitterFlagStop = 0x200;
inline constexpr std::uint32_t kEmitterFlagShown = 0x800;
inline constexpr std::uint32_t kEmitterFlagBodyPart = 0x800000;

class ParticleEmitter : public HandleObject
{
public:
    ParticleEmitter(); // identity matrix without an end time (row 3 w = -1)

    Mat44 matrix; // row 3 w: the end time, below 0 when it has none
    std::uint32_t flags = 0;
    NameKey name{};
    Vec4 parameters[2] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
};

// One emitter handle inside an owner's record; 0 is none.
struct EmitterHandle
{
    Handle handle = 0;
};

// The live emitter the handle names, or null.
ParticleEmitter* ParticleEmitter_FromHandle(Handle handle);
// Gives a kept emitter an end time, so that it runs out by itself. Null is ignored.
void ParticleEmitter_SetEndTime(ParticleEmitter* emitter, float time);
inline bool ParticleEmitter_HasEndTime(const ParticleEmitter* emitter)
{
    return emitter->matrix.r[3].w >= 0.0f;
}
// A live emitter without an end time gets the stop flag; the holder is cleared either way.
void EmitterHandle_Resolve(EmitterHandle* holder);
// When the handle names a live emitter: its matrix, and the x, y, z of its first parameter vector.
void EmitterHandle_Place(const EmitterHandle* holder, Vec4 vector, const Mat44* matrix);
