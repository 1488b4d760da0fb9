// Texture patches for button icons: the menu and HUD textures were drawn with one pad's button
// glyphs; when the user's button-icon configuration asks for other icons, these textures are
// rewritten as they are created from their DDS image. The image is decoded from DXT5 into a 32-bit
// image in the patch's own buffer, the configured icons are pasted over the glyphs and a few pixel
// rectangles are moved or repeated; a few textures are patched always, only to fill one-pixel seams
// at the borders of atlas cells. The symbol textures are replaced whole by a configured icon.
//
//   std::uint8_t* image = dds;  std::uint32_t size = ddsSize;
//   TexturePatch_Apply(&image, &size, "2d_pause_top", TexturePatch_PatchingFlag());
//   ... create the texture from image / size (possibly the patch's buffer now) ...
//
// The icons come from the button-icon configuration (game/icon_config_game.h), the text language
// from the locale state (game/locale_state.h).
// Thread contract: a patch writes its own static buffer, so textures that share a patch must be
// created one at a time; patches run before the graphics lock is taken.
#pragma once

#include <cstdint>

inline constexpr int kTexturePatchEntries = 147;

// True when the button-icon configuration's "icons" value is 0.
bool TexturePatch_PatchingFlag();
// Looks the name up (ignoring letter case) and runs its patch; then stamps "DDS " on the image the
// holder points to. Returns whether the name is in the table.
bool TexturePatch_Apply(std::uint8_t** image, std::uint32_t* size, const char* name, bool patching);
// The configured icon of a configuration key ("PAUSE_A", "A_KIGOU", ...), or null.
const std::uint8_t* TexturePatch_Icon(const char* key, std::uint32_t* size);
// The table entry's name, for tests (null past the end).
const char* TexturePatch_EntryName(int index);
