// The program-wide name keys of fixed names, one object per reading site, all built by the compiler
// (constant initialisation), so they exist before the entry point and no lookup by a fixed name
// rebuilds its key at run time.
//
//   #include "game/statics/static_keys.h"
//   const NameKey& key = statickeys::reactor_draw::kCenter;              // "center_n"
//   if (NameKey_Equal(stage, statickeys::light_manager::kMonorail)) ...
//   const NameKey& spark = statickeys::movement_van::kHitSpark[direction];   // 0 front .. 7 front-right
//
// Arrays are indexed by their reader's small numbers (material class, face part, hit direction,
// side): the order is part of the contract with the reader. Equal names at different sites are
// separate objects with identical contents, so comparing any two of them yields equality. The
// missing-name key "-no name-" is core's kNameKeyNoName. Hair-chain and accessory-bone keys belong
// to the accessory chain tables (accessory_chains.h), the helper-bone, markup-colour and drain-water
// keys to the static records (static_records.h).
//
// Thread contract: immutable constants; any thread may read them.
#pragma once

#include "core/name_key.h"

namespace statickeys
{

// Model drawing back end: mesh and material classes by name.
namespace model_draw
{
inline constexpr NameKey kMeshKind[4] = {NameKey_Make("NML"), NameKey_Make("BRK"), NameKey_Make("FLK"),
                                         NameKey_Make("TEX")};
inline constexpr NameKey kMeshSize[4] = {NameKey_Make("L"), NameKey_Make("M"), NameKey_Make("S"), NameKey_Make("G")};
inline constexpr NameKey kMaterialClass[2] = {NameKey_Make("MECHA"), NameKey_Make("SHELL")};
} // namespace model_draw

// Facial wrinkles (AutoWrinkle): the face node and the twelve face parts in index order.
namespace auto_wrinkle
{
inline constexpr NameKey kFace = NameKey_Make("face_c_n");
inline constexpr NameKey kFacePart[12] = {
    NameKey_Make("_eyebrow_l_n"),  NameKey_Make("_cheek1_l_n"),   NameKey_Make("_eyebrow_r_n"),
    NameKey_Make("_cheek1_r_n"),   NameKey_Make("_lip_side_l_n"), NameKey_Make("_lip_side_r_n"),
    NameKey_Make("_cheek3_l_n"),   NameKey_Make("_cheek3_r_n"),   NameKey_Make("_eyelid2_l_n"),
    NameKey_Make("_eyebrow3_l_n"), NameKey_Make("_eyelid2_r_n"),  NameKey_Make("_eyebrow3_r_n")};
} // namespace auto_wrinkle

// HumanDrawHologram: the hologram stages, compared with the current stage's key.
namespace hologram
{
inline constexpr NameKey kStage[3] = {NameKey_Make("01_shibuya_lower"), NameKey_Make("02_odaiba"),
                                      NameKey_Make("26_kovex_c")};
} // namespace hologram

// Stage entity objects: VendingMachine and its group.
namespace vending_machine
{
inline constexpr NameKey kLottery[3] = {NameKey_Make("lott0"), NameKey_Make("lott1"), NameKey_Make("lott2")};
inline constexpr NameKey kMarker[2] = {NameKey_Make("m_0"), NameKey_Make("m_1")};
inline constexpr NameKey kUpperHighway = NameKey_Make("22_upper_highway_n");
} // namespace vending_machine

// The stage's "misc" folder loader and the stage manager.
namespace stage_misc
{
inline constexpr NameKey kReference[4] = {NameKey_Make("dummy_ref"), NameKey_Make("chara_ref"),
                                          NameKey_Make("chara_ref01"), NameKey_Make("chara_ref02")};
} // namespace stage_misc

// Resource types of the parameter databases and the model resource objects.
namespace resource_types
{
inline constexpr NameKey kButtonDecide = NameKey_Make("BTN_DECIDE");
inline constexpr NameKey kButtonCancel = NameKey_Make("BTN_CANCEL");
inline constexpr NameKey kButtonCircle = NameKey_Make("BTN_PS3_MARU");
inline constexpr NameKey kButtonCross = NameKey_Make("BTN_PS3_BATSU");
inline constexpr NameKey kCenter = NameKey_Make("center_n");
} // namespace resource_types

// Entity modules: obstacles, Draw_VAN and the stage test of an entity routine.
namespace entity_modules
{
inline constexpr NameKey kWaterfaceDownL = NameKey_Make("colDownWaterfaceL");
inline constexpr NameKey kJetHitSplash = NameKey_Make("mngJetHitSplash");
inline constexpr NameKey kVanDoor = NameKey_Make("pos_door_c0_n");
inline constexpr NameKey kOdaiba = NameKey_Make("02_odaiba");
inline constexpr NameKey kLowerHighway = NameKey_Make("04_lower_highway");
} // namespace entity_modules

// Walker motion.
namespace walker_motion
{
inline constexpr NameKey kSlopeSplash[2] = {NameKey_Make("mngSlopeBottomSplash"),
                                            NameKey_Make("mngSlopeFailureSplash")};
inline constexpr NameKey kTankerWaveSplash = NameKey_Make("mngTankerWaveSplashB");
inline constexpr NameKey kAttach0 = NameKey_Make("pos_attach0_n");
inline constexpr NameKey kAttach1 = NameKey_Make("pos_attach1_n");
inline constexpr NameKey kObject0 = NameKey_Make("pos_obj0_n");
} // namespace walker_motion

// Player, weapons and items.
namespace weapons
{
inline constexpr NameKey kForceGunFire = NameKey_Make("wpnFireForceGunYVK");
inline constexpr NameKey kDrainWaterFall02 = NameKey_Make("mngDrainWaterFall02");
inline constexpr NameKey kDrainWaterFallStop = NameKey_Make("mngDrainWaterFallStop");
inline constexpr NameKey kDrainWaterSplashA = NameKey_Make("mngDrainWaterSplashA");
inline constexpr NameKey kDrainWaterSplashB = NameKey_Make("mngDrainWaterSplashB");
inline constexpr NameKey kDrainSplashWaist = NameKey_Make("mngDrainSplashWaist");
inline constexpr NameKey kDrainSplashFoot = NameKey_Make("mngDrainSplashFoot");
inline constexpr NameKey kDrainWaterFlowI = NameKey_Make("mngDrainWaterFlowI");
inline constexpr NameKey kSentou = NameKey_Make("13_sentou");
inline constexpr NameKey kTsunami = NameKey_Make("29_tsunami");
inline constexpr NameKey kSea = NameKey_Make("36_sea");
inline constexpr NameKey kOdaiba = NameKey_Make("02_odaiba");
inline constexpr NameKey kLowerHighway = NameKey_Make("04_lower_highway");
} // namespace weapons

// Robot cores.
namespace robot_cores
{
inline constexpr NameKey kHriGenerator = NameKey_Make("gene00_usf_pos");
inline constexpr NameKey kJelTentacleExplosion = NameKey_Make("chrJELTentacleExplosion");
inline constexpr NameKey kJelWeakPoint = NameKey_Make("dmgRoboJELWeakPoint");
inline constexpr NameKey kYvkForceCharge = NameKey_Make("chrYVKForceCharge");
} // namespace robot_cores

// Per-kind movement.
namespace movement
{
inline constexpr NameKey kChapel = NameKey_Make("27_chapel");
} // namespace movement
namespace movement_snp
{
inline constexpr NameKey kLimb[4] = {NameKey_Make("ude7_L_n"), NameKey_Make("ude7_R_n"), NameKey_Make("asi8_L_n"),
                                     NameKey_Make("asi8_R_n")};
} // namespace movement_snp
namespace movement_van
{
inline constexpr NameKey kLineStream = NameKey_Make("mngCarLineStream");
// By hit direction: front, left-front, left, left-back, back, right-back, right, right-front.
inline constexpr NameKey kHitSpark[8] = {NameKey_Make("mngCarHitSparkF"), NameKey_Make("mngCarHitSparkLF"),
                                         NameKey_Make("mngCarHitSparkL"), NameKey_Make("mngCarHitSparkLB"),
                                         NameKey_Make("mngCarHitSparkB"), NameKey_Make("mngCarHitSparkRB"),
                                         NameKey_Make("mngCarHitSparkR"), NameKey_Make("mngCarHitSparkRF")};
} // namespace movement_van

// Perception and AI support.
namespace ai_support
{
inline constexpr NameKey kHand[2] = {NameKey_Make("pos_rhand0_n"), NameKey_Make("pos_lhand0_n")};
} // namespace ai_support

// Robot motion, common and per kind.
namespace robot_motion
{
inline constexpr NameKey kSpiSearchLaser = NameKey_Make("chrSPISearchLaser");
inline constexpr NameKey kBigLaserForetaste = NameKey_Make("chrBIGLaserForetasteA");
inline constexpr NameKey kJelBangHit[2] = {NameKey_Make("chrJELBangHitLow"), NameKey_Make("chrJELBangHitMiddle")};
inline constexpr NameKey kJelTentacleSpark[4] = {
    NameKey_Make("chrJELTentacleSparkMiddle"), NameKey_Make("chrJELTentacleSparkLow"),
    NameKey_Make("chrJELTentacleSparkMiddleB"), NameKey_Make("chrJELTentacleSparkLowB")};
inline constexpr NameKey kJelParalysis[2] = {NameKey_Make("chrJELParalysisA"), NameKey_Make("chrJELParalysisB")};
// The first and third are reached through the JEL motion module's effect table.
inline constexpr NameKey kJelWeakPointOff[4] = {
    NameKey_Make("dmgRoboJELWeakPointOff"), NameKey_Make("chrJELParalysisC"), NameKey_Make("dmgRoboJELWeakPointOff180"),
    NameKey_Make("chrJELParalysisD")};
inline constexpr NameKey kYvkKataLJet = NameKey_Make("chrYVKKataLJetThruster");
inline constexpr NameKey kYvkKataRJet = NameKey_Make("chrYVKKataRJetThruster");
inline constexpr NameKey kYvkFootJet = NameKey_Make("chrYVKFootJetThruster");
inline constexpr NameKey kYvkSpark = NameKey_Make("chrYVKSparkA");
inline constexpr NameKey kSpiParalyzed = NameKey_Make("chrSPIParalyzed");
} // namespace robot_motion

// Character physics: accessory dynamics and the personal water craft.
namespace character_physics
{
inline constexpr NameKey kGrenade = NameKey_Make("x_grenade_F_pos");
inline constexpr NameKey kJetBodySplash = NameKey_Make("mngJetBodySplashA");
inline constexpr NameKey kJetAnim = NameKey_Make("manim_n");
inline constexpr NameKey kJetFrontSplashHigh = NameKey_Make("mngJetFrontSplashHigh");
inline constexpr NameKey kJetHitSpark01 = NameKey_Make("mngJetHitSpark01");
inline constexpr NameKey kJetHitSpark02 = NameKey_Make("mngJetHitSpark02");
inline constexpr NameKey kJetBackSplashLoop = NameKey_Make("mngJetBackSplashLoop");
// The splash table: loop left, loop right, play left, play right; each {02, 01}.
inline constexpr NameKey kJetFrontSplash[4][2] = {
    {NameKey_Make("mngJetFrontSplashLoopL02"), NameKey_Make("mngJetFrontSplashLoopL01")},
    {NameKey_Make("mngJetFrontSplashLoopR02"), NameKey_Make("mngJetFrontSplashLoopR01")},
    {NameKey_Make("mngJetFrontSplashPlayL02"), NameKey_Make("mngJetFrontSplashPlayL01")},
    {NameKey_Make("mngJetFrontSplashPlayR02"), NameKey_Make("mngJetFrontSplashPlayR01")}};
} // namespace character_physics

// Stage rendering: the light manager, the special renderers and their water-surface table.
namespace light_manager
{
inline constexpr NameKey kDefault = NameKey_Make("c_light_default");
inline constexpr NameKey kOutside = NameKey_Make("c_light_outside");
inline constexpr NameKey kTunnelOutside = NameKey_Make("c_light_tunnel_outside");
inline constexpr NameKey kTunnel1Flag0 = NameKey_Make("s_light_tunnel1_flag0");
inline constexpr NameKey kTunnel1Flag1 = NameKey_Make("s_light_tunnel1_flag1");
inline constexpr NameKey kTunnel2Flag3 = NameKey_Make("s_light_tunnel2_flag3");
inline constexpr NameKey kDefaultTrack = NameKey_Make("c_light_default_track");
inline constexpr NameKey kTunnelTrack = NameKey_Make("c_light_tunnel_track");
inline constexpr NameKey kMonorail = NameKey_Make("18_monorail");
inline constexpr NameKey kUpperHighway = NameKey_Make("22_upper_highway_n");
} // namespace light_manager
namespace special_renderers
{
inline constexpr NameKey kJelCurrentStart = NameKey_Make("chrJELElectricCurrentLineSt");
inline constexpr NameKey kJelCurrentLoop = NameKey_Make("chrJELElectricCurrentLineLp");
inline constexpr NameKey kJelCurrentEnd = NameKey_Make("chrJELElectricCurrentLineEd");
inline constexpr NameKey kTankerColSplash = NameKey_Make("mngTankerColSplash");
inline constexpr NameKey kFireLineSmokePlayer = NameKey_Make("wpnFireLineSmokePLMid");
inline constexpr NameKey kFireLineSmokeOther[3] = {NameKey_Make("wpnFireLineSmokeNonPlB"),
                                                   NameKey_Make("wpnFireLineSmokeNonPlB2"),
                                                   NameKey_Make("wpnFireLineSmokeNonPlB3")};
inline constexpr NameKey kWaterface[5] = {NameKey_Make("colWalkWaterface"), NameKey_Make("colRunWaterface"),
                                          NameKey_Make("colDownWaterface"), NameKey_Make("colDownWaterfaceL"),
                                          NameKey_Make("colDownWaterEnemy")};
} // namespace special_renderers

// Reactors.
namespace reactor_collision
{
inline constexpr NameKey kCenter = NameKey_Make("center_n");
} // namespace reactor_collision
namespace reactor_draw
{
inline constexpr NameKey kOn = NameKey_Make("on_n");
inline constexpr NameKey kOff = NameKey_Make("off_n");
inline constexpr NameKey kObject0 = NameKey_Make("pos_obj0_n");
inline constexpr NameKey kObject1 = NameKey_Make("pos_obj1_n");
inline constexpr NameKey kObject2 = NameKey_Make("pos_obj2_n");
inline constexpr NameKey kCenter = NameKey_Make("center_n");
inline constexpr NameKey kCraftHand[2] = {NameKey_Make("pos_lhand0_n"), NameKey_Make("pos_rhand0_n")};
inline constexpr NameKey kWordLineRoot00 = NameKey_Make("root00_n");
inline constexpr NameKey kWordLineRoot33 = NameKey_Make("root33_n");
inline constexpr NameKey kMandalaA = NameKey_Make("man_a_n");
inline constexpr NameKey kMandalaI = NameKey_Make("man_i_n");
inline constexpr NameKey kMandalaHA = NameKey_Make("h_man_a_n");
inline constexpr NameKey kMandalaHI = NameKey_Make("h_man_i_n");
} // namespace reactor_draw
namespace reactor_entities
{
inline constexpr NameKey kCraneA = NameKey_Make("h_crane_a");
inline constexpr NameKey kCraneB = NameKey_Make("h_crane_b");
inline constexpr NameKey kCraneLever = NameKey_Make("verticallever_n");
inline constexpr NameKey kCraneBellowsTop = NameKey_Make("jabara_top_n");
inline constexpr NameKey kCraneContainer = NameKey_Make("container_n");
inline constexpr NameKey kEyeB = NameKey_Make("eye_b_n");
inline constexpr NameKey kEyeC = NameKey_Make("eye_c_n");
inline constexpr NameKey kTrackStage = NameKey_Make("22_upper_highway_n");
inline constexpr NameKey kTrackJoint[5] = {NameKey_Make("joint_c1_n"), NameKey_Make("joint_c2_n"),
                                           NameKey_Make("joint_c3_n"), NameKey_Make("joint_fr_r0_n"),
                                           NameKey_Make("joint_fr_l0_n")};
inline constexpr NameKey kMonorailCouplerFront = NameKey_Make("renketsu_f_n");
inline constexpr NameKey kMonorailCouplerBack = NameKey_Make("renketsu_b_n");
inline constexpr NameKey kMonorailStage = NameKey_Make("18_monorail");
} // namespace reactor_entities

// Effects and particles.
namespace effects
{
inline constexpr NameKey kBigLaserHit = NameKey_Make("chrBIGLaserHitPos");
} // namespace effects

// The Lua host's module names, in index order.
namespace lua_host
{
inline constexpr NameKey kModule[3] = {NameKey_Make("sequence"), NameKey_Make("compiler"), NameKey_Make("debug")};
} // namespace lua_host

// Authored-scene nodes.
namespace scene_nodes
{
inline constexpr NameKey kCenter = NameKey_Make("center_n");
inline constexpr NameKey kObject1 = NameKey_Make("pos_obj1_n");
inline constexpr NameKey kObject2 = NameKey_Make("pos_obj2_n");
} // namespace scene_nodes

// The font manager's text markup words, in index order.
namespace font_markup
{
inline constexpr NameKey kTag[3] = {NameKey_Make("COLOR"), NameKey_Make("KIGOU"), NameKey_Make("FULLWIDTH")};
} // namespace font_markup

// The game state's sea-effect setter.
namespace sea_effect
{
inline constexpr NameKey kTankerSplash[2] = {NameKey_Make("objTankerSplashA"), NameKey_Make("objTankerSplashB")};
} // namespace sea_effect

} // namespace statickeys
