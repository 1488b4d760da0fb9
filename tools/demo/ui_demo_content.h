// The demo's 2D content: the layouts ("2d.par"), the font descriptions ("font.par") and the English
// string table ("string_tbl/string_tbl_en.stb"), written with the project's layout, font and block
// writers.
#pragma once

#include <filesystem>

bool UiDemo_Write(const std::filesystem::path& root);
