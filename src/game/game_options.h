// The game options record: language, control and display choices that start-up fills, the settings
// screens and the system save data change, and the frame loop rewrites in part every frame.
//
//   GameOptions& options = GameOptions_Get();
//   if (options.invertY) pitch = -pitch;
//   float weight = std::pow(1.8f, options.cameraSensitivity / 4.0f) * 0.5555556f;   // camera code
//
// Fields are in record order; the unnamed settings bytes keep their places. The values start at 0;
// start-up's defaults fill them before the first frame.
// Thread contract: written on the main thread outside the parallel phases; read from any job.
#pragma once

#include <cstdint>

inline constexpr int kRecognitionLanguageCount = 7;

struct GameOptions
{
    std::uint8_t regionCode;
    std::uint8_t textLanguage; // 0 Japanese, 1 English, 2 German, 3 French, 4 Spanish, 5 Italian
    std::uint8_t voiceLanguage;
    std::uint8_t recognitionLanguage; // 0..6
    std::uint8_t languageReady;
    std::uint8_t invertX;
    std::uint8_t invertY;
    std::uint8_t vibrationOff;
    std::uint8_t settings8;
    std::uint8_t cameraSensitivity; // 0..8; the frame loop rewrites it every frame
    std::uint8_t controlLayout;
    std::uint8_t displayAdjustA;
    std::uint8_t displayAdjustB;
    std::uint8_t displayScalePercent; // 75..125
    std::uint8_t settings14;
    std::uint8_t padInUse; // the frame loop rewrites it every frame with 0 or 1
    std::uint8_t settings16;
    std::uint8_t daoInput;
    std::uint8_t settings18;
    std::uint8_t settings19;
    std::uint16_t recognitionTableA[kRecognitionLanguageCount];
    std::uint16_t recognitionTableB[kRecognitionLanguageCount];
};
static_assert(sizeof(GameOptions) == 48, "twenty bytes, then the two per-language tables");

GameOptions& GameOptions_Get();
