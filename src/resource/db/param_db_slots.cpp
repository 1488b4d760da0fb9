#include "resource/db/param_db_slots.h"

#include "core/heap.h"
#include "resource/db/attack_coli_tables.h"
#include "resource/db/character_tables.h"
#include "resource/db/effect_assign_tables.h"
#include "resource/db/human_parts_tables.h"
#include "resource/db/robot_parts_tables.h"
#include "resource/db/shop_tables.h"
#include "resource/db/weapon_tables.h"

namespace param_db_slots
{

template <typename T>
ParamTableRequest* Detached(const char* path, std::int32_t heap)
{
    void* block = Request_AllocateBlock(sizeof(T));
    return block != nullptr ? new (block) T(path, heap) : nullptr;
}

template <auto Fn>
FileRequest* Untyped()
{
    return Fn();
}

using DetachedFn = ParamTableRequest* (*)(const char*, std::int32_t);

// clang-format off
const DetachedFn kDetached[kParamDbSlotCount + 1] = {
    &Detached<CharacterParamDb>, &Detached<CharacterSubstituteDb>, &Detached<RobotParamDb>,
    &Detached<HumanParamDb>, &Detached<ReacmataMasterDb>, &Detached<MaterialEffectDb>,
    &Detached<MaterialEffectWpcatDb>, &Detached<HumanPartsMasterDb>, &Detached<HumanPartsAssignDb>,
    &Detached<HumanPartsAssignTexDb>, &Detached<RobotFormMasterDb>, &Detached<RobotPartsMasterDb>,
    &Detached<RobotPartsStatusDb>, &Detached<CharaEfcAssignDb>, &Detached<CharaSeAssignDb>,
    &Detached<FontKigouTagDb>, &Detached<MeshReactorNodeDb>, &Detached<ObjectSeWpcatDb>,
    &Detached<Fixed12Db>, &Detached<AttackCharaColiDb>, &Detached<AttackLockonDb>,
    &Detached<AttackHumanColiDb>, &Detached<AttackOidashiDb>, &Detached<ObjectEffectWpcatDb>,
    &Detached<PersonMasterDb>, &Detached<BlastBlurDb>, &Detached<EffectMasterDb>,
    &Detached<CharaEfcCategoryDb>, &Detached<AttackWeaponColiDb>, &Detached<SkillParamDb>,
    &Detached<RobotVariationMasterDb>, &Detached<RobotVariationMinusDb>, &Detached<RobotVariationTexDb>,
    &Detached<StageParamDb>, &Detached<Fixed12Db>, &Detached<ShopParamDb>,
    &Detached<Fixed12Db>, &Detached<ShopPrizeDb>, &Detached<UpgradeParamDb>,
    &Detached<ExpPointNetgameDb>, &Detached<ExpPointChallengeDb>, &Detached<WeaponPointNetgameDb>,
    &Detached<ForceParamDb>, &Detached<ForceUpgradeParamDb>, &Detached<TutorialDataDb>,
    &Detached<NetgameLevelDb>, &Detached<WeaponParamDb>,
};
// clang-format on

} // namespace param_db_slots

// clang-format off
const ParamDbSlot kParamDbSlots[kParamDbSlotCount] = {
    {"db/character_param.bin", kHeapEntity, &param_db_slots::Untyped<CharacterParamDb_Register>},
    {"db/character_substitute_master.bin", kHeapGlobal, &param_db_slots::Untyped<CharacterSubstituteDb_Register>},
    {"db/robot_param.bin", kHeapEntity, &param_db_slots::Untyped<RobotParamDb_Register>},
    {"db/human_param.bin", kHeapEntity, &param_db_slots::Untyped<HumanParamDb_Register>},
    {"db/reacmata_master.bin", kHeapGlobal, &param_db_slots::Untyped<ReacmataMasterDb_Register>},
    {"db/material_effect.bin", kHeapEntity, &param_db_slots::Untyped<MaterialEffectDb_Register>},
    {"db/material_effect_wpcat.bin", kHeapEntity, &param_db_slots::Untyped<MaterialEffectWpcatDb_Register>},
    {"db/human_parts_master_data.bin", kHeapGlobal, &param_db_slots::Untyped<HumanPartsMasterDb_Register>},
    {"db/human_parts_assign.bin", kHeapGlobal, &param_db_slots::Untyped<HumanPartsAssignDb_Register>},
    {"db/human_parts_assign_tex.bin", kHeapGlobal, &param_db_slots::Untyped<HumanPartsAssignTexDb_Register>},
    {"db/robot_form_master.bin", kHeapGlobal, &param_db_slots::Untyped<RobotFormMasterDb_Register>},
    {"db/robot_parts_master.bin", kHeapGlobal, &param_db_slots::Untyped<RobotPartsMasterDb_Register>},
    {"db/robot_parts_status.bin", kHeapGlobal, &param_db_slots::Untyped<RobotPartsStatusDb_Register>},
    {"db/chara_efc_assign_data.bin", kHeapGlobal, &param_db_slots::Untyped<CharaEfcAssignDb_Register>},
    {"db/chara_se_assign_data.bin", kHeapGlobal, &param_db_slots::Untyped<CharaSeAssignDb_Register>},
    {"db/font_kigou_tag_data.bin", kHeap2D, &param_db_slots::Untyped<FontKigouTagDb_Register>},
    {"db/mesh_reactor_pos_node_data.bin", kHeapGlobal, &param_db_slots::Untyped<MeshReactorNodeDb_Register>},
    {"db/ObjectSEWpcat.bin", kHeapGlobal, &param_db_slots::Untyped<ObjectSeWpcatDb_Register>},
    {"db/bullmark_parameter.bin", kHeapGlobal, &param_db_slots::Untyped<BullmarkDb_Register>},
    {"db/attack_chara_coli.bin", kHeapGlobal, &param_db_slots::Untyped<AttackCharaColiDb_Register>},
    {"db/attack_chara_lockon.bin", kHeapGlobal, &param_db_slots::Untyped<AttackLockonDb_Register>},
    {"db/attack_chara_human_coli.bin", kHeapGlobal, &param_db_slots::Untyped<AttackHumanColiDb_Register>},
    {"db/attack_chara_oidashi_coli.bin", kHeapGlobal, &param_db_slots::Untyped<AttackOidashiDb_Register>},
    {"db/ObjectEffectWpcat.bin", kHeapGlobal, &param_db_slots::Untyped<ObjectEffectWpcatDb_Register>},
    {"db/person_master.bin", kHeapGlobal, &param_db_slots::Untyped<PersonMasterDb_Register>},
    {"db/blast_blur_parameter.bin", kHeapGlobal, &param_db_slots::Untyped<BlastBlurDb_Register>},
    {"db/effect_master.bin", kHeapGlobal, &param_db_slots::Untyped<EffectMasterDb_Register>},
    {"db/chara_efc_category.bin", kHeapGlobal, &param_db_slots::Untyped<CharaEfcCategoryDb_Register>},
    {"db/attack_weapon_coli.bin", kHeapGlobal, &param_db_slots::Untyped<AttackWeaponColiDb_Register>},
    {"db/skill_parameter.bin", kHeapGlobal, &param_db_slots::Untyped<SkillParamDb_Register>},
    {"db/robot_variation_master.bin", kHeapGlobal, &param_db_slots::Untyped<RobotVariationMasterDb_Register>},
    {"db/robot_variation_minus.bin", kHeapGlobal, &param_db_slots::Untyped<RobotVariationMinusDb_Register>},
    {"db/robot_variation_tex.bin", kHeapGlobal, &param_db_slots::Untyped<RobotVariationTexDb_Register>},
    {"db/StageParam.bin", kHeapGlobal, &param_db_slots::Untyped<StageParamDb_Register>},
    {"db/default_equip_param.bin", kHeapGlobal, &param_db_slots::Untyped<DefaultEquipDb_Register>},
    {"db/shop_parameter.bin", kHeapGlobal, &param_db_slots::Untyped<ShopParamDb_Register>},
    {"db/shop_item_list.bin", kHeapGlobal, &param_db_slots::Untyped<ShopItemListDb_Register>},
    {"db/shop_prize_probability.bin", kHeapGlobal, &param_db_slots::Untyped<ShopPrizeDb_Register>},
    {"db/UpgradeParam.bin", kHeapEntity, &param_db_slots::Untyped<UpgradeParamDb_Register>},
    {"db/exp_point_netgame.bin", kHeapGlobal, &param_db_slots::Untyped<ExpPointNetgameDb_Register>},
    {"db/exp_point_challenge.bin", kHeapGlobal, &param_db_slots::Untyped<ExpPointChallengeDb_Register>},
    {"db/weapon_point_netgame.bin", kHeapGlobal, &param_db_slots::Untyped<WeaponPointNetgameDb_Register>},
    {"db/ForceParam.bin", kHeapEntity, &param_db_slots::Untyped<ForceParamDb_Register>},
    {"db/ForceUpgradeParam.bin", kHeapEntity, &param_db_slots::Untyped<ForceUpgradeParamDb_Register>},
    {"db/tutorial_data.bin", kHeapGlobal, &param_db_slots::Untyped<TutorialDataDb_Register>},
    {"db/netgame_level.bin", kHeapGlobal, &param_db_slots::Untyped<NetgameLevelDb_Register>},
};
// clang-format on

const ParamDbSlot kWeaponParamSlot = {"db/WeaponParam.bin", kHeapEntity,
                                      &param_db_slots::Untyped<WeaponParamDb_Register>};

ParamTableRequest* ParamDbSlot_NewDetached(int slot)
{
    if (slot < 0 || slot > kParamDbSlotCount)
        return nullptr;
    const ParamDbSlot& s = slot < kParamDbSlotCount ? kParamDbSlots[slot] : kWeaponParamSlot;
    return param_db_slots::kDetached[slot](s.path, s.imageHeap);
}
