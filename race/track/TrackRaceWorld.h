#pragma once
// The track half of the race world as the game flow reaches it: the track controller (template,
// mode, checkpoint), the camera rig and the background parallax. Every other race-world call goes on to the race
// world that was installed before.
//
//   Zelv::Track::InstallTrackWorld();   // once, at start-up, after the flow's services are set
#include "core/flow/FlowServices.h"
#include "race/track/BackgroundParallax.h"
#include "race/track/TrackController.h"

namespace Zelv::Track {

class TrackRaceWorld final : public Flow::IRaceWorld {
public:
    explicit TrackRaceWorld(Flow::IRaceWorld* rest) : _rest(rest) {}

    // The scene's track controller, made on first use.
    TrackController* Track();

    void InitTrack() override;
    void SetTrackPrefab(Flow::TemplateHandle t) override;
    void SetTrackMode(Flow::TrackMode mode) override;
    void ResetCheckpoint() override;
    engine::GameObject* BackgroundParallax() override;
    void SetupParallaxProperties(const std::vector<float>& speed, const std::vector<float>& altitude) override;
    void ResetParallax() override;

    void InitAudioManager() override { _rest->InitAudioManager(); }
    void SetBackgroundState(Flow::BackgroundType state) override { _rest->SetBackgroundState(state); }
    void ChangeBackgroundAudio(bool toConstructor) override { _rest->ChangeBackgroundAudio(toConstructor); }
    void DisableBackgroundPitchEffect() override { _rest->DisableBackgroundPitchEffect(); }
    void EnableBackgroundPitchEffect() override { _rest->EnableBackgroundPitchEffect(); }
    void StopEngine(bool smooth) override { _rest->StopEngine(smooth); }
    void SetSnapshot(Flow::SnapshotTypes snapshot) override { _rest->SetSnapshot(snapshot); }
    void SelectCamera(Flow::GameCameras camera) override;
    void SetCameraTarget(Flow::GameCameras camera, engine::Transform* target) override;
    std::optional<Flow::RoverHubMileage> HubMileage() const override { return _rest->HubMileage(); }

    Flow::IRaceWorld* Rest() const { return _rest; }

private:
    Flow::IRaceWorld* _rest;
    Flow::TemplateHandle _pending;  // handed over before the controller existed
};

// Registers the track components and puts the track half in front of the installed race world
// (once; again after the services were reset).
void InstallTrackWorld();

}  // namespace Zelv::Track
