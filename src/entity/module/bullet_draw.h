// BulletDraw (key 79): ready once it has its model; keeps three Vec4 per bone of the model.
//
//   BulletDraw_EnsureBoneBuffer(draw, model->boneCount);   // reallocated only when the count changes
//
// Thread contract: the module's own frame tasks.
#pragma once

#include "core/vec4.h"
#include "entity/entity_module.h"
#include "entity/register/module_class_ids.h"

#include <cstdint>

class BulletDraw : public EntityModule
{
    HALVANE_MODULE_CLASS(BulletDraw, EntityModule)

    ~BulletDraw() override;
    // Frees the frame tasks, then every sub-module.
    void OnDetach() override;
    bool IsReady() override { return model != nullptr; }

    const void* model = nullptr;
    Vec4* boneBuffer = nullptr; // three Vec4 per bone, 16-byte aligned
    std::int32_t boneCount = 0;
};
// False (reported) without memory; the old buffer is kept then.
bool BulletDraw_EnsureBoneBuffer(BulletDraw* draw, std::int32_t boneCount);
