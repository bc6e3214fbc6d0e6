/*
 * Adds sound to seven of the race world's calls: each override first passes the call to the world
 * installed earlier, then acts through the audio manager if one exists. Before InitAudioManager
 * has created the manager, the other calls may find none and then do no more than forward.
 * InstallRaceAudio chains this object in front of the pointer in the flow's services, which must
 * already be set because forwarding does not check it for null.
 */
#include "race/audio/RaceAudioWorld.h"

#include "race/audio/AudioManager.h"
#include "race/audio/BackgroundAudioController.h"
#include "race/audio/EngineAudioController.h"

#include <memory>

namespace Zelv::Audio {

namespace {
BackgroundAudioController* Music() {
    auto* manager = AudioManager::Existing();
    return manager ? manager->Background() : nullptr;
}
}  // namespace

void RaceAudioWorld::InitAudioManager() {
    _rest->InitAudioManager();
    AudioManager::CreateAndInit();
}

void RaceAudioWorld::SetBackgroundState(Flow::BackgroundType state) {
    _rest->SetBackgroundState(state);
    if (auto* music = Music()) music->SetBackgroundState(state);
}

void RaceAudioWorld::ChangeBackgroundAudio(bool toConstructor) {
    _rest->ChangeBackgroundAudio(toConstructor);
    if (auto* music = Music()) music->SetBackgroundState(toConstructor ? BackgroundType::Constructor : BackgroundType::Menu);
    if (auto* manager = AudioManager::Existing()) manager->PlayAudioEffect(AudioClipTypes::Interface, AudioClipsEnum::CloudsFly);
}

void RaceAudioWorld::DisableBackgroundPitchEffect() {
    _rest->DisableBackgroundPitchEffect();
    if (auto* music = Music()) music->DisableBackgroundPitchEffect();
}

void RaceAudioWorld::EnableBackgroundPitchEffect() {
    _rest->EnableBackgroundPitchEffect();
    if (auto* music = Music()) music->EnableBackgroundPitchEffect();
}

void RaceAudioWorld::StopEngine(bool smooth) {
    _rest->StopEngine(smooth);
    if (auto* manager = AudioManager::Existing())
        if (auto* engineSound = manager->EngineAudioController.Get()) engineSound->StopEngine(smooth);
}

void RaceAudioWorld::SetSnapshot(Flow::SnapshotTypes snapshot) {
    _rest->SetSnapshot(snapshot);
    if (auto* manager = AudioManager::Existing()) manager->SetSnapshot(snapshot);
}

void InstallRaceAudio() {
    RegisterAudioComponents();
    auto& slot = Flow::Services().raceWorld;
    if (dynamic_cast<RaceAudioWorld*>(slot)) return;
    static std::unique_ptr<RaceAudioWorld> world;
    // The slot's present world is read before the slot is overwritten; in the other order the new
    // object would forward to itself without end. The static pointer owns the object, since the
    // slot holds a bare pointer.
    world = std::make_unique<RaceAudioWorld>(slot);
    slot = world.get();
}

}  // namespace Zelv::Audio
