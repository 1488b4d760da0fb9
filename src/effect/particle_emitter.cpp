#include "effect/particle_emitter.h"

#include "core/handle_table.h"

ParticleEmitter::ParticleEmitter() : HandleObject(kHandleTypeEmitter)
{
    Mat44_SetIdentity(&matrix);
    matrix.r[3].w = -1.0f;
}

ParticleEmitter* ParticleEmitter_FromHandle(Handle handle)
{
    if (handle == 0)
    {
        return nullptr;
    }
    return static_cast<ParticleEmitter*>(HandleTable_Lookup(handle, kHandleTypeEmitter));
}

void ParticleEmitter_SetEndTime(ParticleEmitter* emitter, float time)
{
    if (emitter != nullptr)
    {
        emitter->matrix.r[3].w = time;
    }
}

void EmitterHandle_Resolve(EmitterHandle* holder)
{
    if (ParticleEmitter* emitter = ParticleEmitter_FromHandle(holder->handle))
    {
        if (!ParticleEmitter_HasEndTime(emitter))
        {
            emitter->flags |= kEmitterFlagStop;
        }
    }
    holder->handle = 0;
}

void EmitterHandle_Place(const EmitterHandle* holder, Vec4 vector, const Mat44* matrix)
{
    ParticleEmitter* emitter = ParticleEmitter_FromHandle(holder->handle);
    if (emitter == nullptr)
    {
        return;
    }
    const float endTime = emitter->matrix.r[3].w;
    emitter->matrix = *matrix;
    emitter->matrix.r[3].w = endTime;
    emitter->parameters[0] = Vec4{vector.x, vector.y, vector.z, emitter->parameters[0].w};
}
