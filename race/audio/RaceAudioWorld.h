#pragma once
// The sound half of the race world as the game flow reaches it: the audio start-up step, the music
// states and failure pitch, the mixer snapshots and the engine's stop. Every other race-world call
// goes on to the race world that was installed before.
//
//   Zelv::Audio::InstallRaceAudio();   // once, at start-up, after the flow's services are set
#include "core/flow/FlowServices.h"

namespace Zelv::Audio {

class RaceAudioWorld final : public Flow::IRaceWorld {
public:
    explicit RaceAudioWorld(Flow::IRaceWorld* rest) : _rest(rest) {}

    void InitAudioManager() override;
    void SetBackgroundState(Flow::BackgroundType state) override;
    void ChangeBackgroundAudio(bool toConstructor) override;
    void DisableBackgroundPitchEffect() override;
    void EnableBackgroundPitchEffect() override;
    void StopEngine(bool smooth) override;
    void SetSnapshot(Flow::SnapshotTypes snapshot) override;

    void InitTrack() override { _rest->InitTrack(); }
    void SetTrackPrefab(Flow::TemplateHandle t) override { _rest->SetTrackPrefab(std::move(t)); }
    void SetTrackMode(Flow::TrackMode mode) override { _rest->SetTrackMode(mode); }
    void ResetCheckpoint() override { _rest->ResetCheckpoint(); }
    void SelectCamera(Flow::GameCameras camera) override { _rest->SelectCamera(camera); }
    void SetCameraTarget(Flow::GameCameras camera, engine::Transform* target) override { _rest->SetCameraTarget(camera, target); }
    engine::GameObject* BackgroundParallax() override { return _rest->BackgroundParallax(); }
    void SetupParallaxProperties(const std::vector<float>& speed, const std::vector<float>& altitude) override {
        _rest->SetupParallaxProperties(speed, altitude);
    }
    void ResetParallax() override { _rest->ResetParallax(); }
    std::optional<Flow::RoverHubMileage> HubMileage() const override { return _rest->HubMileage(); }

    Flow::IRaceWorld* Rest() const { return _rest; }

private:
    Flow::IRaceWorld* _rest;
};

// Registers the sound components and puts the sound half in front of the installed race world
// (once; again after the services were reset).
void InstallRaceAudio();

}  // namespace Zelv::Audio
