#include "game/statics/static_records.h"

#include "core/angle16.h"
#include "core/half_float.h"
#include "core/quat.h"

#include <cmath>
#include <numbers>

namespace static_records
{

struct LightSpec
{
    std::uint32_t colour;
    float scalar;
    float aboutX;
    float aboutY;
};

LightSource Light(const LightSpec& spec)
{
    LightSource light;
    light.colour = spec.colour;
    light.scalar = spec.scalar;
    light.direction = LightDirection_FromDegrees(spec.aboutX, spec.aboutY);
    return light;
}

LightPreset Preset(const LightSpec& a, const LightSpec& b)
{
    return LightPreset{Light(a), Light(b), 0.03f};
}

constexpr LightSpec kSunset{0xFFFFB132, 11.68f, 330.65f, 21.52f};
constexpr LightSpec kShade{0xFF367247, 5.43f, 178.04f, 185.87f};

constexpr HelperBoneConstraintDef Constraint(const char* bone, const char* first, const char* second,
                                             std::uint32_t type)
{
    return HelperBoneConstraintDef{NameKey_Make(bone), NameKey_Make(first), NameKey_Make(second), type};
}

inline constexpr NameKey kDrainFlow[8] = {NameKey_Make("mngDrainWaterFlowA"), NameKey_Make("mngDrainWaterFlowB"),
                                          NameKey_Make("mngDrainWaterFlowC"), NameKey_Make("mngDrainWaterFlowD"),
                                          NameKey_Make("mngDrainWaterFlowE"), NameKey_Make("mngDrainWaterFlowF"),
                                          NameKey_Make("mngDrainWaterFlowG"), NameKey_Make("mngDrainWaterFlowH")};
inline constexpr NameKey kDrainFallL = NameKey_Make("mngDrainWaterFallL01");
inline constexpr NameKey kDrainFallR = NameKey_Make("mngDrainWaterFallR01");

constexpr float kPi = std::numbers::pi_v<float>;

inline constexpr CameraKey kCameraKeys0[2] = {
    {{-1.968f, 1.311f, 1.273f, 0.6110573f}, {0.02967f, -0.50905f, 0.01756f, 0.86005f}},
    {{-1.788f, -1.663f, 0.106f, 0.6110573f}, {0.454f, -0.62193f, 0.1427f, 0.62187f}}};
inline constexpr CameraKey kCameraKeys1[2] = {
    {{0.225f, 3.115f, 0.494f, 0.6981317f}, {-0.58583f, -0.00083f, -0.0006f, 0.81043f}},
    {{0.145f, 13.0f, 0.7f, 0.6108652f}, {-0.65457f, -0.00002f, -0.00001f, 0.75601f}}};
inline constexpr CameraKey kCameraKeys2[2] = {
    {{-11.28f, 5.227f, -20.335f, 0.6108478f}, {-0.67102f, 0.72032f, 0.17081f, 0.04098f}},
    {{-7.458f, 1.578f, -0.98f, 0.6108478f}, {0.44886f, 0.7424f, -0.19635f, -0.45694f}}};

AttachmentTransform Attachment(Vec4 position, float x, float y, float z)
{
    // Angles about X, Y and Z in the engine's Euler order (Z first, then X, then Y).
    return AttachmentTransform{position, Quat_FromEuler(z, x, y)};
}

float Cos(float degrees)
{
    return std::cos(degrees * kPi / 180.0f);
}

Vec4 Splat(float value)
{
    return Vec4{value, value, value, value};
}

constexpr std::uint32_t Channel(float value)
{
    const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return static_cast<std::uint32_t>(clamped * 255.0f + 0.5f);
}

constexpr std::uint32_t PackArgb(float a, float r, float g, float b)
{
    return Channel(a) << 24 | Channel(r) << 16 | Channel(g) << 8 | Channel(b);
}

StaticConstantSet MakeConstants()
{
    StaticConstantSet c{};
    c.cos124 = std::cos(2.1642084f);
    c.flipQuat = Quat_FromEuler(kPi, kPi / 2.0f, 0.0f);
    c.cos105 = Cos(105);
    c.cos90 = Cos(90);
    c.cos30 = Cos(30);
    c.cos45 = Cos(45);
    c.cos70 = std::cos(1.2217199f);
    c.cos120 = Cos(120);
    c.cos60 = Cos(60);
    c.cos15 = Cos(15);
    c.cos2 = Cos(2);
    c.invSin45 = 1.0f / std::sin(kPi / 4.0f);
    c.invLog10Quarter = 1.0f / std::log10(0.25f);
    c.turn30AboutY = Quat{0.0f, std::sin(kPi / 12.0f), 0.0f, std::cos(kPi / 12.0f)};
    c.splatCos89_8 = Splat(Cos(89.8f));
    c.splatCos89 = Splat(Cos(89));
    c.splatCos135 = Splat(Cos(135));
    const float h = std::sqrt(0.5f);
    c.quarterTurns[0] = Quat_Normalize(Quat{0, 0, -h, h});
    c.quarterTurns[1] = Quat_Normalize(Quat{0, 0, h, h});
    c.quarterTurns[2] = Quat_Normalize(Quat{-h, 0, 0, h});
    c.quarterTurns[3] = Quat_Normalize(Quat{h, 0, 0, h});
    return c;
}

} // namespace static_records

Vec4 LightDirection_FromDegrees(float aboutX, float aboutY)
{
    // Degrees to 16-bit angle units (65536 a turn), truncated toward zero.
    const auto x = static_cast<std::int32_t>(aboutX * 65536.0f / 360.0f);
    const auto y = static_cast<std::int32_t>(aboutY * 65536.0f / 360.0f);
    const Vec4 turned = Vec4_RotateYAngle16(Vec4_RotateXAngle16(Vec4{0, 0, 1, 0}, x), y);
    return Vec4_Normalize3(turned);
}

const LightPreset LightPresets[kLightPresetCount] = {
    static_records::Preset({0xFF251927, 10.0f, 65.9f, 68.48f}, {0xFF974853, 50.0f, 256.3f, 158.48f}),
    static_records::Preset({0xFF737A0A, 31.25f, 0.0f, 52.83f}, {0xFF060B07, 19.02f, 101.74f, 344.35f}),
    static_records::Preset({0xFF729264, 0.0f, 15.65f, 82.17f}, {0xFF5B6839, 0.0f, 4.8f, 0.0f}),
    static_records::Preset(static_records::kSunset, static_records::kShade),
    static_records::Preset({0xFFFF5A0C, 0.0f, 330.65f, 21.52f}, static_records::kShade),
    static_records::Preset({0xFFFF5A0C, 2.17f, 330.65f, 21.52f}, static_records::kShade),
    static_records::Preset({0xFF737A0A, 0.0f, 0.0f, 52.83f}, {0xFF060B07, 19.02f, 101.74f, 344.35f}),
    static_records::Preset({0xFFFFB132, 18.48f, 330.65f, 21.52f}, static_records::kShade),
};

constinit const HelperBoneConstraintDef HelperBoneConstraints[12] = {
    static_records::Constraint("dmpa_base_l_sup", "mune_c_n", "", 85),
    static_records::Constraint("dmpa_base_r_sup", "mune_c_n", "", 86),
    static_records::Constraint("dmpa_top_l_sup", "dmpa_base_l_sup", "face_c_n", 87),
    static_records::Constraint("dmpa_top_r_sup", "dmpa_base_r_sup", "face_c_n", 88),
    static_records::Constraint("dmpa_btm_l_sup", "dmpa_top_l_sup", "mune_c_n", 89),
    static_records::Constraint("dmpa_btm_r_sup", "dmpa_top_r_sup", "mune_c_n", 90),
    static_records::Constraint("dmpb_base_l_sup", "mune_c_n", "", 91),
    static_records::Constraint("dmpb_base_r_sup", "mune_c_n", "", 92),
    static_records::Constraint("dmpb_top_l_sup", "dmpb_base_l_sup", "face_c_n", 93),
    static_records::Constraint("dmpb_top_r_sup", "dmpb_base_r_sup", "face_c_n", 94),
    static_records::Constraint("dmpb_btm_l_sup", "dmpb_top_l_sup", "mune_c_n", 95),
    static_records::Constraint("dmpb_btm_r_sup", "dmpb_top_r_sup", "mune_c_n", 96),
};

constinit const NamedColour MarkupColours[5] = {
    {NameKey_Make("BLACK"), 0xFF000000}, {NameKey_Make("BLUE"), 0xFFFF0000},  {NameKey_Make("GREEN"), 0xFF00FF00},
    {NameKey_Make("RED"), 0xFF0000FF},   {NameKey_Make("WHITE"), 0xFFFFFFFF},
};

constinit const EffectPlacement DrainWaterFlowPlacements[8] = {
    {{-60.75634f, 23.02009f, 5.526532f, 0}, &static_records::kDrainFlow[0], {0, -1.0469f, 0, 0}},
    {{-51.45472f, 17.01987f, 15.98038f, 0},
     &static_records::kDrainFlow[1],
     {static_records::kPi, -1.05005f, static_records::kPi, 0}},
    {{-55.84793f, 17.01987f, 5.246747f, 0}, &static_records::kDrainFlow[2], {0, -1.0488f, 0, 0}},
    {{-50.30748f, 14.02009f, 8.967307f, 0}, &static_records::kDrainFlow[3], {0, -1.0472f, 0, 0}},
    {{-49.55876f, 8.020069f, 10.2641f, 0}, &static_records::kDrainFlow[4], {0, 1.04372f, 0, 0}},
    {{-72.21844f, 8.020067f, 10.69655f, 0}, &static_records::kDrainFlow[5], {0, -static_records::kPi / 2, 0, 0}},
    {{-47.76709f, 2.019615f, 20.19901f, 0}, &static_records::kDrainFlow[6], {0, static_records::kPi, 0, 0}},
    {{-60.76681f, 2.020062f, 36.19517f, 0}, &static_records::kDrainFlow[7], {20, 20, 20, 20}},
};

constinit const WaterfallPlacement DrainWaterfallPlacements[2] = {
    {{{-71.82599f, 23.00146f, 39.40215f, 0},
      {-73.55151f, 22.00146f, 40.15486f, 0},
      {-71.82599f, 23.00146f, 39.40215f, 0}},
     &static_records::kDrainFallL,
     {{0, 1.048407f, 0, 0}, {0, 1.048407f, 0, 0}, {0, 1.048407f, 0, 0}}},
    {{{-79.14896f, 23.00179f, 9.546727f, 0},
      {-80.0143f, 21.99536f, 9.048518f, 0},
      {-79.14896f, 23.00179f, 9.546727f, 0}},
     &static_records::kDrainFallR,
     {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
};

constinit const CameraKeyList CameraKeyLists[3] = {
    {static_records::kCameraKeys0, 0}, {static_records::kCameraKeys1, 0}, {static_records::kCameraKeys2, 0}};

const AttachmentTransform WalkerAttachmentTransforms[4] = {
    static_records::Attachment({1.65075f, -0.92519f, 1.13784f, 0}, -1.393717f, -0.665875f, 1.677605f),
    static_records::Attachment({-0.8968f, -1.04385f, 1.6721f, 0}, -1.924065f, 0.6005434f, -1.7601681f),
    static_records::Attachment({1.35815f, -0.49165f, -0.10927f, 0}, -1.306098f, -1.176345f, 1.427952f),
    static_records::Attachment({-1.23026f, -0.51616f, 0.27433f, 0}, 1.0411308f, 2.0150805f, 1.138269f),
};

constinit const Mat44 HologramProjections[3] = {
    {{{-0.001159577f, -6.355345e-06f, 1.53305e-05f, 1.932494e-08f},
      {0, 0.001159577f, 6.080605e-06f, 0.000469266f},
      {0, 0, 0.0411553f, 7.085036e-06f},
      {0, 0, 0, 0.3712371f}}},
    {{{-0.003375237f, -6.544287e-05f, 5.428214e-06f, 2.796249e-05f},
      {0, 0.003375237f, -5.287072e-05f, -0.002488556f},
      {0, 0, 0.1020569f, 3.513484e-05f},
      {0, 0, 0, 0.3744082f}}},
    {{{-0.005705045f, -6.642425e-06f, 2.31294e-05f, 2.421439e-08f},
      {0, 0.005705045f, 6.064773e-06f, -0.003645924f},
      {0, 0, 0.1314627f, 7.266179e-06f},
      {0, 0, 0, 0.3756194f}}},
};
constinit const Vec4 HologramDirection = {0.461037f, 0.5497633f, 0.6965668f, 0};

constinit const Vec4 RobotGroupPositions[9] = {
    {3.836f, 2.036f, 2.806f, 0},   {0.017f, 1.743f, 6.065f, 0},  {-3.976f, 1.726f, 4.356f, 0},
    {2.069f, 4.058f, 1.769f, 0},   {-3.128f, 1.887f, 3.633f, 0}, {-5.579f, 2.931f, -2.322f, 0},
    {-4.169f, 3.795f, -2.382f, 0}, {-4.091f, 1.289f, 3.777f, 0}, {2.587f, 1.915f, 5.479f, 0},
};

const Vec4 SpiSearchDirections[5] = {
    Vec4{0, 0, 1, 0},
    Vec4_Normalize3(Vec4{2, 0, 1, 0}),
    Vec4_Normalize3(Vec4{-2, 0, 1, 0}),
    Vec4_Normalize3(Vec4{0, 0.1f, 1, 0}),
    Vec4_Normalize3(Vec4{0, -0.1f, 1, 0}),
};

constinit const Vec4 ReactorPointsA[5] = {{3.02969f, -1.08136f, -1.273372f, 0},
                                          {2.83338f, -0.950536f, -1.4728f, 0},
                                          {2.60748f, -0.842099f, -1.667058f, 0},
                                          {2.33388f, -0.774217f, -1.848124f, 0},
                                          {2.01436f, -0.75132f, -2.010071f, 0}};
constinit const Vec4 ReactorPointsB[5] = {{2.2665f, -3.20048f, -0.560867f, 0},
                                          {2.18574f, -3.25478f, -0.837815f, 0},
                                          {2.11808f, -3.21864f, -1.11515f, 0},
                                          {2.00789f, -3.05796f, -1.36841f, 0},
                                          {1.86358f, -2.84049f, -1.59886f, 0}};
constinit const Vec4 ReactorPointsC[3] = {
    {1.74f, 7.83f, 6.96f, 0}, {3.48f, 7.83f, 5.22f, 0}, {1.74f, 4.35f, 10.44f, 0}};

constinit const Vec4 NetworkMapPoints[12] = {
    {-520.394f, 0, 43.60404f, 0},   {-549.6984f, 0, 5.673974f, 0},  {-608.7059f, 0, -41.21078f, 0},
    {-608.7059f, 0, -41.21078f, 0}, {-660.6065f, 0, -15.18545f, 0}, {-714.4233f, 0, -17.963f, 0},
    {-187.2857f, 0, 132.8409f, 0},  {-157.9447f, 0, 116.4744f, 0},  {-115.1467f, 0, 67.56263f, 0},
    {-145.0974f, 0, 69.28807f, 0},  {-102.4909f, 0, 15.9456f, 0},   {-42.05426f, 0, 35.46397f, 0},
};

constinit const Vec4 AreaSearchOffsets[8] = {
    {0, 0, 1.5f, 0},  {1.5f, 0, 1.5f, 0},   {1.5f, 0, 0, 0},  {1.5f, 0, -1.5f, 0},
    {0, 0, -1.5f, 0}, {-1.5f, 0, -1.5f, 0}, {-1.5f, 0, 0, 0}, {-1.5f, 0, 1.5f, 0},
};

const Vec4 CameraTiltDirection = {std::cos(static_records::kPi / 9.0f), -std::sin(static_records::kPi / 9.0f), 0, 0};

Mat44 ShadowMap_TextureTransform(std::uint32_t width, std::uint32_t height)
{
    const float w = width != 0 ? static_cast<float>(width) : 1.0f;
    const float h = height != 0 ? static_cast<float>(height) : 1.0f;
    return Mat44{{{0.5f, 0, 0, 0}, {0, -0.5f, 0, 0}, {0, 0, 1, 0}, {0.5f + 0.5f / w, 0.5f + 0.5f / h, 0, 1}}};
}

const StaticConstantSet& StaticConstants()
{
    static const StaticConstantSet constants = static_records::MakeConstants();
    return constants;
}

namespace static_records
{
// Built before the entry point like every other record here, not on first use.
const StaticConstantSet& g_constantsAtStart = StaticConstants();
} // namespace static_records

const DefaultRenderParams DefaultRenderParameters = {
    FloatToHalf(64.0f),
    FloatToHalf(1.0f),
    0x00A0A0A0,
    static_records::PackArgb(1.0f, 160.0f / 255.0f, 160.0f / 255.0f, 160.0f / 255.0f),
    static_records::PackArgb(1.0f, 0.0f, 0.0f, 8.0f / 255.0f),
};
