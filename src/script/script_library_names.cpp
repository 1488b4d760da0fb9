// The Lua names of the 21 game libraries, in the order of each library's pair table.
#include "script/script_libraries.h"

namespace script_library_names_cpp
{
constexpr const char* kSystem[] = {
    "DIP_CHECK", "ShowAssert", "GetRandom_i", "GameRegion", "GameLanguage", "RenderSkip", "GetRotYFromQuat",
    "IsEnableMicDevice", "UnlockTrophy", "UnlockTrophyAllMember", "GetPlatform", "GetDifficulty",
    "StartEntityCheck", "StopEntityCheck", "GetEntityCheckTime",
};
constexpr const char* kEntity[] = {
    "FindByName", "FindByUID", "FindByPersonID", "FindByTaskID", "FindPC", "FindPCByUID", "FindNPC",
    "FindNPCByUID", "FindNPCByPersonID", "FindEnemy", "FindEnemyByUID", "IsReadyModuleByUID",
    "IsDrawRequestedByUID", "CreateStartPoint", "CreateParty", "SetStartPointOffset", "ClearStartPointOffset",
    "WarpParty", "SpawnParty", "EntityProxyCreate", "EntityProxyRelease", "EntityRelease", "EntityDiscardSaveData",
    "EntityRandomCreate", "GroupElementRelease", "StartNPC", "StopNPCByName", "ModifyActionDAO",
    "RemoveModifyActionDAO", "AddNoticeableEnemy", "RemoveNoticeableEnemyAll", "StartWatchEntityOrPosition",
    "EndWatchEntityOrPosition", "RestrictTalking", "RestrictAcceptingCommand", "GetTeamMember",
    "GetTeamMemberPersonID", "GetSubMember", "ExchangeMember", "ExceptTeamMember", "InsertTeamMember",
    "ExceptSubMember", "GetGeneratorEnemyUID", "GetTransporterEnemyUID", "ReactorUID_PlayMotion",
    "ReactorUID_StopMotion", "ReactorUID_StepMotion", "ReactorUID_GetCurrentFrame", "ReactorUID_SetVisible",
    "ReactorUID_AddAttachment", "ReactorUID_SetMotionFile", "ReactorUID_AttachMotionFile", "ReactorUID_DestroyAll",
    "ReactorUID_Destroy", "ReactorUID_Repair", "ReactorUID_SwitchEffect", "ReactorUID_GetDestroyWeapon",
    "ReactorUID_SetPlayerFinish", "ReleaseAllDropedItem", "ShopUID_LockAntionRange", "ForceEnemyToDetectNpc",
    "GetClockDirection", "BeginTargetMode", "EndTargetMode", "SetHiddenOff", "SetInvisibleFromSensor",
    "ChangeMesh", "PathControllerTrace", "SetForceDamage", "GetLastAttackFriend", "SetForceInvisible",
    "SetForceTargetingPosition", "GetPathDistance", "SetPathTargetSpeed", "PathWaitPlayerReady",
    "SetTransferCtDynamics",
};
constexpr const char* kResource[] = {
    "StageZoneLoad", "StageZoneUnload", "StageZoneUnloadAll", "StageZoneGetCurrentZone", "StageZoneSetCurrentZone",
    "StageZoneSetCurrentStage", "StageZoneIsReady", "StageSetWarpCheckPoint", "StageZoneSetSubSceneStage",
    "StageSetBasePositionAuth", "StageSetSubSceneBasePosition", "StageResetBasePosition", "EntityLayoutLoad",
    "EntityLayoutUnload", "EntityLayoutIsReady", "CharacterLoad", "CharacterUnload", "CharacterIsReady",
    "SndCueSheetLoad", "SndCueSheetUnload", "SndCueSheetIsReady", "MotionSetLoad", "MotionSetUnload",
    "MotionSetIsReady", "ReactorResourceLoad", "ReactorResourceUnload", "ReactorResourceUnloadAll",
    "ReactorResourceIsReady", "ReactorResourceIsReadyAll", "SurfboardLoad", "SurfboardtUnload", "SurfboardIsReady",
    "ParticleRelease", "PointLightRelease", "ResourceCache", "LoadStage", "IsStageReady", "LoadLayout",
    "LoadLayoutRealize", "IsLoadFinish",
};
constexpr const char* kSequence[] = {
    "LoadChunk", "SetInGame", "IsInGame", "ActivatePlayerControl", "SetForceLoadMode", "CreateSBObject",
    "GetStageBasePosition", "SetCameraPosition", "ResetCamera", "BGMStart", "BGMStop", "BGMAltStart", "BGMAltStop",
    "StopSEByID", "BGMBaseStop", "SetFade", "SetFadeAuthLast", "SetNowLoading", "GetModeTime", "GetRealModeTime",
    "GetElapsedTime", "InitializeAfterLoadResource", "SequenceChunkClear", "SequenceChunkAdd", "ActionChunkClear",
    "ActionChunkAdd", "IsActionChunkReady", "StartPointClear", "StartPointAdd", "SubStartPointAdd",
    "DaoChunkClear", "DaoChunkAdd", "IsDaoChunkReady", "DaoCreateHandle", "DaoReleaseHandle", "IsDaoStatus",
    "SetDaoStatus", "SetDaoAI", "SetDaoStrength", "SetDaoSequence", "SetDaoNum", "SetDaoMacro",
    "SetDaoActiveMacro", "DeleteDaoActiveMacro", "StoreDaoData", "RemoveDaoData", "GetDaoData", "StartVoiceDao",
    "EndVoiceDao", "GetVoiceDaoResult", "SelectVocabularyTable", "SetSequence", "GetSequence",
    "SetCurrentSceneName", "SetSeqMacroName", "DeleteMacroName", "SceneEnd", "ChapterEnd", "SectionEnd",
    "LoadAuth", "IsAuthReady", "PreReadyStartAuth", "ReadyStartAuth", "IsReadyStartAuth", "StartAuth", "EndAuth",
    "SkipAuth", "IsAuthFinished", "IsAuthReleased", "UnloadAuth", "SetAuthPlayFlag", "GetAuthHumanPos",
    "SetAuthPlayMatrix", "IsSetAuthPlayMatrix", "SetAuthRobotUID", "SetAuthParentAndPath", "RestartAuth",
    "IsAuthCutScene", "MoviePlay", "MovieStop", "IsMovieFinish", "SetCurrentCheckPoint", "BackupGameInfo",
    "GameLoadingBegin", "GameLoadingReady", "IsGameLoadingEnd", "SetPauseMainLock", "StaffRollStart",
    "StaffRollIsEnd", "StaffRollLoad", "StaffRollUnload", "StaffRollReady", "StopTutor", "UnlockEnemyData",
};
constexpr const char* kScript[] = {
    "AISet", "AbortReactionAI", "GetCurrentDaoAIName", "MotionPlay", "IsMotionPlay", "IsMotionFinished",
    "GetMotionLength", "SetMotionEvent", "IsMotionEventFinished", "NPCMotionPlayToReactor", "NPCMotionPlayLoopEnd",
    "NPCMotionGetStatus", "SetAttackTargetLimitRange", "SetNoTargetEnemy", "PlayerAndNPCMotionPlay",
    "PlayerAndNPCMotionGetStatus", "PlayerMotionPlay", "PlayerMotionIsFinished", "PlayerMotionStop",
    "PlayerSetNoDash", "PlayerSetNoEvade", "PlayerSetSpeed", "PlayerSetStumble", "PlayerRequestShiftStand",
    "PlayerRequestDeadAfterOverride", "PlayerIsNormalStand", "NPCMotionPlay", "NPCMotionIsFinished",
    "NPCMotionStop", "PlayerSetPostPCSFlow", "EntityChangeMoveSpeed", "SetDefaultFaceExpression",
    "EntityCoverPlay", "EntityCoverFinish", "PlayerNavigateBegin", "PlayerIsNavigating", "PlayerNavigateWarp",
    "PlayerFixedShooting", "PlayerAssistTutorialMode", "GotoAIGoal", "SetPos", "SetPosOffset",
    "SetPosReactorUIDNodeOffset", "SetPosAIGoal", "SetPosAIGoalOffset", "SetRot", "SetRotVector",
    "SetRotTargetEntity", "SetRotTargetUID", "SetRotReactorUIDNodeOffset", "MessagePlay3D",
    "IsMessagePlay3DFinish", "Message", "IsMessageFinish", "MessageStop", "GetDaoMessageID",
    "SetPlayingDaoMessage", "SetFlag", "GetFlag", "SetFlags", "ResetFlags", "ResetCategoryFlags", "BackUpFlag",
    "RestoreFlag", "SetPlayerMotionMode", "IsPlayerMotionMode", "IsFinishMotionMode", "SetPlayerLimitedMode",
    "SetPlayerInvincible", "IsButtonInput", "GetLeverInput", "SoundPlay3D", "SoundStop", "SoundPrepare",
    "IsSoundPrepared", "SoundPlayPrepared", "SoundPlayIgnoreFade", "SoundForceSlowEffect", "IsInRange",
    "IsAttacking", "IsDead", "IsNearDeath", "IsCovering", "IsDetect", "IsWatchEntity", "IsAiming", "IsStun",
    "IsDamaged", "IsCling", "IsLaddering", "IsFixedGunMg", "IsFixedGunAp", "StateIsEnableRange", "IsForceSurvive",
    "SetInvisible", "GetHp", "SetHpMax", "HUD_DaoAppear", "HUD_DaoSelect", "HUD_MissionNew", "HUD_MissionResult",
    "HUD_MissionResuming", "HUD_MissionComplete", "HUD_SetActionButton", "HUD_AppearButtonGuide",
    "HUD_IgnoreAuthConstraint", "HUD_SetNPCSelectDefault", "HUD_SetNPCSelectSub", "HUD_NPCSelectAppear",
    "HUD_GetNPCSelectParty", "HUD_GetNPCSelectSub", "HUD_AppearChapter", "HUD_AppearGameOver", "HUD_IsGameOverEnd",
    "HUD_SetInvisible", "HUD_SetRestrictionSign", "HUD_SetNpcPointerDraw", "HUD_SetTutorialWindow", "SkillPickUp",
    "GetCredit", "AddCredit", "AddTrust", "GetTrust", "SetTrust", "SetTrustBonus", "SetCameraMode",
    "GetCameraMode", "SetCameraPos", "SetCameraPosVector", "GetCameraAngle", "SetCameraInterestPos",
    "UnsetCameraInterestPos", "IsCameraLOSCollision", "SetWatchCamera", "SetWatchCameraUID",
    "SetWatchCameraOnlyButton", "ResetWatchCamera", "IsActiveWatchCamera", "PresetCameraPos",
    "PresetCameraInterestPos", "SetCameraPreset", "ReqCameraShake", "SetHalfEventCameraCharaTurn",
    "SetFollowCharaRotY", "SetIgnoreInput", "RemainTpsCamera", "SetPassageCamera", "IsInViewHorizontal",
    "SetCurrentWeapon", "SetCurrentWeaponWithMotion", "IsFinishWeaponChangeWithMotion", "GetCurrentWeapon",
    "SetSpecialWeapon", "PicUpWeapon", "EraseSpecialWeapon", "IsHaveWeaponByCategory", "IsHaveWeaponByObjectId",
    "IsHaveEntityWeapon", "GetWeaponUID", "GetWeaponBulletNum", "IsEstimateImpact", "IsEquipShield", "DropShield",
    "ResetAllEquip", "IsElectricityCharged", "DropStock", "SetNPCCurrentWeapon", "SetNPCNoWeapon", "GetEntityUID",
    "GetEntityTilt", "GetEntityDistance", "GetEntityDistancePos", "StoreEnemyNum", "GetAliveEnemyNum",
    "GetEnemyNumInRange", "GetKilledEnemyInfo", "SetLimitFatalBlow", "IsDestroyedParts", "SetInvinsible",
    "IsAffectedByGrenade", "SetTutorialLimit", "SetMonorailLimit", "KillEnemy", "KillEnemyByTerritory",
    "SetPriorTarget", "SetTalkFocusBlur", "GetConversationDaoOwner", "GetConversationDaoCommandID",
    "SetConversationDaoInfo", "GetBattleEndConvDaoOwner", "GetBattleEndConvDaoCommandID",
    "SetBattleEndConvDaoInfo", "SetDaoTriggerFlag", "SetOverrideVoideCommand", "GetOverrideVoideCommandID",
    "SetOverrideVoideCommandOwner", "ClearOverrideVoideCommandInfo", "SetSituationFlag", "ResetSituationFlag",
    "AddFixVoiceReaction", "RemoveFixVoiceReaction", "OverWriteCondition", "IgnorePreferentialAI",
    "SetCommandListNo", "EnableRadioReaction", "AddRadioReaction", "ClearRadioReaction", "SetValidNameWord",
    "BattleEvaluationModify", "CanWiregun", "BeginFlood", "EndFlood", "SetFloodSpeed", "SetFloodLevel",
    "FloodAttack", "BeginPwc", "EndPwc", "AppearPwcGuide", "BeginSPISmoke", "EndSPISmoke", "BeginPoisonEffect",
    "EndPoisonEffect", "BeginPoisonMotion", "EndPoisonMotion", "IsGuardHRI", "GetGuardianUID",
    "SetFlagApproachTarget", "HAMGetFlag", "DamageOnPuddle", "ClearPuddleDamagedUID", "GetSPIWeakPoint",
    "CheckSPIWeakPoint", "GetSPIWeakPointPos", "GetJELWeakPoint", "CheckJELWeakPoint", "GetJELWeakPointPos",
    "GetBOMIsExplodeMode", "RequestTimingGame", "RequestStickGame", "SetReactorLightStat", "SetStageLightRange",
    "SetStageLightRangeAll", "MVCIsHijack", "MVCSetMinigameHP", "MVCIsMinigameFailed",
    "MVCSetMinigameShootingPlayDelta", "CompContainerSet", "GetAmmoFASH00001", "BeginPushing", "IsPushing",
    "EndPushing", "KILIsTumbleByBlast", "ManualElapsedTimeFadeIn", "ManualElapsedTimeFadeOut",
    "SCHIsUnionDetectLaser", "WDRRequestMotion", "WDRIsMotionRequested", "WDRStartGazing", "WDRStopRequestMotion",
    "WDRRequestPoseStart", "WDRRequestPoseFinish", "WDRSetMotionIdPose", "WDRSetOnlyFaceAim", "NMRRequestMotion",
    "NMRIsMotionRequested", "NMRSetGazing", "GetRPGBulletList", "SetInitialDynamics", "SetNoPhysFeedback",
    "PKTIsFinishToTurn", "PKTSetGazing", "SetKovexCorridor", "AttackCollisionCreateBlastProxyUID", "KillAllEnemy",
    "GetMotionEventMessage", "AddMotionEvent", "WaypointGroupRelation",
};
constexpr const char* kNetGame[] = {
    "SetStartSequence", "StartNet", "CreateManager", "IsNetMatchingFinish", "SendGameSetting",
    "IsDecideGameFinish", "GetGameKind", "IsNetPlayerBuildFinish", "IsNetPlayerInit", "SetupNetPlayers",
    "CleanupNetPlayers", "StartGame",
};
constexpr const char* kCarChase[] = {
    "ServiceInitialize", "ServiceIsReady", "PlayerIsReady", "SetVanChase", "SetTruckChase", "EnableEnemySetup",
    "Finalize", "SetVanMoveLineShape", "SetVanInitialSpeed", "SetVanTargetSpeed", "SetVanAccelTime",
    "SetVanRectangularCurveCollection", "SetVanFallCurveCollection", "ChangeVanMoveLineShape",
    "SetLineShapeRelation", "SetBasisLineShape", "VanStartOnStand", "VanStartOnSquat", "VanStartOnAim",
    "VanEnableCtrl", "VanIsSquatRequestReady", "VanIsStand", "VanStandToSquatReq", "VanSquatToStandReq",
    "VanAimReq", "VanSetSquatMotionSpeed", "VanSetSquatMotionSpeedDefault", "SetSlowdownRange",
};
constexpr const char* kSliding[] = {
    "SetAccelRange", "SetFenceRangeAndPath", "SetHeadAvoidRange", "SetChangeMoveSolverRange",
};
constexpr const char* kPushing[] = {
    "SetCartAndPath", "SetSpeed",
};
constexpr const char* kTanker[] = {
    "ServiceIsReady", "SetTanker", "SetSeaEffect",
};
constexpr const char* kSwimming[] = {
    "SetSearchEnemy", "SetTankerRange", "SetAIGoalNavigatedDive", "IsNavigatedDive", "IsDive",
    "SetDiveCancelRange", "SetFixed", "SetAIGoal", "SetAIRoute", "SetAIForceDash", "SetDive",
};
constexpr const char* kPasting[] = {
    "SetTankerAndRange", "IsPasted",
};
constexpr const char* kStumble[] = {
    "SetFallRange",
};
constexpr const char* kEnemyHri[] = {
    "Find", "SetParameter", "SetHoverSpeed", "SetGlideSpeed", "SetEngineHP", "SetGenerateEnemyNum",
    "SetGenerateEnemyEndless", "SetGenerateEnemyEndlessInterval", "SetGenerateUsfNum", "SetMaxGenerateUsfNum",
    "SetBombardInterval", "SetWindPressureParam", "SetAI", "SetMissileShotNum", "SetMissileShotInterval",
    "IsAppearMoving",
};
constexpr const char* kEnemyUsf[] = {
    "SetShotableAngle", "SetSlowdownRatio", "SetSlowdownTime", "SetShotAngleOffset",
};
constexpr const char* kEnemySnp[] = {
    "PostureChangeEnable", "PostureChangeDisable",
};
constexpr const char* kMonorail[] = {
    "SetAuthBaseTrainIdx", "SetTrainDistance", "SetTrainDelinkIdx", "GetTrainDelinkIdx", "ReleaseDelinkTrain",
};
constexpr const char* kTimeCount[] = {
    "BeginTimeCount", "EndTimeCount", "SetPause", "SetAppear", "GetDisplayTime", "AddDisplayTime",
    "GetAndResetLoadFlag", "SetColor",
};
constexpr const char* kTruckChase[] = {
    "SetTruckChaseRequired", "SetTruck", "SetHitTypeReactor2", "GIAGetDir", "SetTrackChaseArea",
    "SetReactorGroupVisible", "OpenTrackContainer", "SetPassOffset", "SetPassWaitTime",
    "TrackIsReadyControllerPath", "ReDestruct_Truck",
};
constexpr const char* kJelFeeler[] = {
    "ServiceInitialize", "ServiceIsReady", "Finalize", "SetJELUid", "AddSpark", "PlayerSetStopData",
    "PlayerIsClimbTypeA",
};
constexpr const char* kWiregun[] = {
    "PlayerSetWiregun", "PlayerNavigateBegin", "PlayerIsKeepOut", "PlayerReleaseAiming", "PlayerReleaseShoot",
    "PlayerIsShooted", "PlayerEnd",
};

} // namespace script_library_names_cpp

const ScriptLibraryNames kScriptLibraryTable[kScriptLibraryCount] = {
    {"System", script_library_names_cpp::kSystem, 15},
    {"Entity", script_library_names_cpp::kEntity, 76},
    {"Resource", script_library_names_cpp::kResource, 40},
    {"Sequence", script_library_names_cpp::kSequence, 94},
    {"Script", script_library_names_cpp::kScript, 277},
    {"NetGame", script_library_names_cpp::kNetGame, 12},
    {"CarChase", script_library_names_cpp::kCarChase, 28},
    {"Sliding", script_library_names_cpp::kSliding, 4},
    {"Pushing", script_library_names_cpp::kPushing, 2},
    {"Tanker", script_library_names_cpp::kTanker, 3},
    {"Swimming", script_library_names_cpp::kSwimming, 11},
    {"Pasting", script_library_names_cpp::kPasting, 2},
    {"Stumble", script_library_names_cpp::kStumble, 1},
    {"EnemyHri", script_library_names_cpp::kEnemyHri, 16},
    {"EnemyUsf", script_library_names_cpp::kEnemyUsf, 4},
    {"EnemySnp", script_library_names_cpp::kEnemySnp, 2},
    {"Monorail", script_library_names_cpp::kMonorail, 5},
    {"TimeCount", script_library_names_cpp::kTimeCount, 8},
    {"TruckChase", script_library_names_cpp::kTruckChase, 11},
    {"JelFeeler", script_library_names_cpp::kJelFeeler, 7},
    {"Wiregun", script_library_names_cpp::kWiregun, 7},
};
