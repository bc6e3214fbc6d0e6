/*
 * Defines the vocabulary of a sound request: a channel, a sound id and, when the defaults do not
 * fit, an AudioClipConfig. Each set of ids is written once as a list of name and number pairs,
 * from which ROVER_NAMED_ENUM makes the enum, so a new id is added to the list alone. The snapshot
 * and background kinds are aliases of the Flow types, which lets sound code and flow code pass the
 * same values.
 */
#pragma once
// The ids the game's sound calls use: channels, sound ids (fixed numbers), list kinds, volume kinds
// and the per-play configuration.
#include "core/flow/FlowServices.h"
#include "engine/base/EnumNames.h"
#include "engine/kernel/Math.h"

#include <optional>

namespace Zelv::Audio {

// Numbers are written out, not counted, so inserting or reordering entries leaves the others'
// values alone. The clip ids below start blocks at the same numbers (MusicMenu 200, LevelStart
// 400, TyresSkidGround 500), yet a play call still names its channel separately.
#define ZELV_AUDIO_CLIP_TYPES(X) X(Interface, 1) X(Music, 200) X(Sfx, 400) X(Sfx3D, 500)
ROVER_NAMED_ENUM(AudioClipTypes, int, ZELV_AUDIO_CLIP_TYPES)

#define ZELV_AUDIO_CLIPS(X)                                                                                           \
    X(None, 0) X(BaseClick, 3) X(BackClick, 4) X(IncorrectAction, 5) X(SwitchClick, 6) X(EditorClean, 7)              \
    X(PutPart, 11) X(GetPart, 12) X(RotatePart, 13) X(PartOutOfZone, 14) X(PartToHomePositionFinish, 15)              \
    X(GarageChange, 16) X(PartUpgrade, 17) X(PartUpgradeFlash, 18) X(ClothesApply, 25) X(PauseEnable, 40)             \
    X(PauseDisable, 41) X(OpenRaceEndWindow, 42) X(CloudsFly, 45) X(ShowField, 46) X(LevelUp, 50) X(ScoreTick, 51)    \
    X(DoubleCoinsProposal, 53) X(AddRewardCard, 55) X(ChestDrop, 60) X(ChestOpen, 61) X(ChestSwing, 62)               \
    X(ChestCardFly, 63) X(ChestAward, 64) X(ChestNewPart, 65) X(MusicMenu, 200) X(MusicConstructor, 201)              \
    X(MusicRaceTerra, 205) X(MusicRaceDesert, 206) X(MusicRaceIce, 207) X(MusicRaceCave, 208) X(MusicRaceAcid, 209)   \
    X(LevelStart, 400) X(LevelFinish, 401) X(LevelFail, 402) X(DefaultItemCollect, 410) X(EnergyCollect, 412)         \
    X(CoinCollectStart, 416) X(BellCollectStart, 417) X(CheckpointCollect, 420) X(NewRecord, 422)                     \
    X(FarmingNewRecord, 423) X(PilotHit, 430) X(IceWallObstacleHit, 431) X(IceWallObstacleDestroy, 432)               \
    X(RockWhoosh, 440) X(RockDamage, 441) X(RockFall, 442) X(RockDemolition, 444) X(PumpkingSmash, 450)               \
    X(AcidGeyserFx, 460) X(TyresSkidGround, 500) X(TyresSkidLiquid, 501) X(TyresSkidSand, 502)                        \
    X(TyresSkidSnow, 503) X(TyresSkidAcid, 504) X(PartGroundHit, 512) X(PartLiquidHit, 513) X(PartSandHit, 514)       \
    X(PartSnowHit, 515) X(FuelLowDefault, 520) X(FuelLowTerra, 521) X(FuelLowCave, 522) X(FuelLowAcid, 523)           \
    X(OutOfFuel, 524) X(BoostActive, 525) X(PartBrokenExplosion, 530) X(PartDisconnect, 531)
ROVER_NAMED_ENUM(AudioClipsEnum, int, ZELV_AUDIO_CLIPS)

#define ZELV_AUDIO_LIST_IDS(X) X(Single, 0) X(Multi, 1)
ROVER_NAMED_ENUM(AudioListIDs, int, ZELV_AUDIO_LIST_IDS)

#define ZELV_VOLUME_TYPES(X) X(Music, 0) X(Effects, 1)
ROVER_NAMED_ENUM(VolumeTypes, int, ZELV_VOLUME_TYPES)

using SnapshotTypes = Flow::SnapshotTypes;
using BackgroundType = Flow::BackgroundType;

// One play's settings, made by the caller.
struct AudioClipConfig {
    // The defaults describe a plain play, so a caller sets just what differs, for example
    // ClipListIndex = 2 for one fixed alternative.
    float Volume = 1;
    int ClipListIndex = -1;  // which alternative of a Multi id; -1: a random one
    std::optional<engine::Vector3> GlobalPosition;  // set: a positioned sound at this world point
};

}  // namespace Zelv::Audio
