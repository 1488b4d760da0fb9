// The effects the run-time shader module hands over, in the order of its blob array: the frame
// renderer's screen passes find them by these names once ShaderModule_Load has registered them.
// Shared by the graphics layer and the module's own source (constants only).
//
//   std::int32_t display = Effect_FindByName(kModuleEffectNames[kModuleEffectDisplay]);
//
// Thread contract: constants.
#pragma once

enum ModuleEffect : int
{
    kModuleEffectDisplay = 0, // the display pass: gamma, level and picture size
    kModuleEffectLayoutBlur,  // the 2D layer's background blur
    kModuleEffectAaEdge,      // edge anti-aliasing: edge pass
    kModuleEffectAaWeight,    // edge anti-aliasing: weight pass
    kModuleEffectAaBlend,     // edge anti-aliasing: blend pass
    kModuleEffectPost28,      // composite: high-range image and particles
    kModuleEffectPost29,      // composite: the same with the secondary image
    kModuleEffectPost95,      // composite: quarter-resolution particles to full size
    kModuleEffectPost96,      // composite: stencil marks of unusable particle pixels
    kModuleEffectCount
};

inline constexpr const char* kModuleEffectNames[kModuleEffectCount] = {
    "module_display",        "module_layout_blur",    "module_aa_edge",
    "module_aa_weight",      "module_aa_blend",       "module_post_effect_28",
    "module_post_effect_29", "module_post_effect_95", "module_post_effect_96",
};

// The vertex layout of every module effect: a screen position and one texture set.
inline constexpr const char* kModuleEffectLayout = "GSVTX1";
