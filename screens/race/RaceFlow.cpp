/*
 * Joins the race to the rest of the game by filling hooks: component registrations, service slots,
 * static callbacks and one input event. The hooks look up the state machine, rover, track or
 * camera when they are called, so they can be installed before any of these exist, and they do
 * nothing or give a neutral answer while one is absent. Two adapters wrap what already sits in the
 * garage and effects slots and pass on the calls they don't handle themselves. The rover asks for
 * the game state and reports a fail through a third adapter, which talks to the state machine.
 */
#include "screens/race/RaceFlow.h"

#include "core/flow/FlowServices.h"
#include "core/flow/GameManager.h"
#include "core/flow/GameModeManager.h"
#include "core/flow/RaceScreen.h"
#include "screens/race/GameModeRaceNormal.h"
#include "engine/kernel/GameObject.h"
#include "race/audio/EngineAudioController.h"
#include "race/audio/RoverSounds.h"
#include "race/gauges/DamageText.h"
#include "race/replay/ReplaySystem.h"
#include "race/track/CameraManager.h"
#include "race/track/TrackController.h"
#include "race/track/TrackObjects.h"
#include "rover/race/InputController.h"
#include "rover/race/RaceServices.h"
#include "rover/race/Register.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverBuilder.h"
#include "rover/race/RoverPhysicsElement.h"
#include "rover/race/physics/PhysicsBindings.h"
#include "screens/RaceStatsWindowConfig.h"
#include "ui/widgets/Widgets.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"

#include <memory>

namespace Zelv::RaceFlow {

using GameModes::GameModeManager;
using GameModes::GameModeState;

namespace {

// Searches again on every call instead of keeping a pointer, so a machine that went away with its
// scene is not used afterwards. The result is null when there is none, and each caller here tests
// for that.
GameModeManager* Machine() {
    auto found = engine::FindObjectsOfType<GameModeManager>();
    return found.empty() ? nullptr : found.front();
}

// The rover's view of the game state: the state machine's, and its fails deferred to the next frame.
class MachineGameStates final : public Physics::IGameStates {
public:
    GameModeState State() const override {
        auto* m = Machine();
        return m ? m->State() : GameModeState::NONE;
    }
    // The reason travels in the context object to the state that handles the fail. Without a
    // machine the request is dropped.
    void RequestFail(GameModes::RaceEndReason reason) override {
        if (auto* m = Machine())
            m->SetGameState(GameModeState::FAIL_NEXT_FRAME, std::make_shared<GameModes::FailStateContext>(reason, false));
    }
};

// The garage slot with the built rover's clearing: back in the garage the physics rover goes.
class RaceGarage final : public Flow::IGarage {
public:
    // The wrapped garage is borrowed, not owned, and the forwarding methods call it without a null
    // test, so the slot must be filled before the install.
    explicit RaceGarage(Flow::IGarage* rest) : _rest(rest) {}
    void SetConstructorWorldPos(float x, float y) override { _rest->SetConstructorWorldPos(x, y); }
    void ShowConstructor() override { _rest->ShowConstructor(); }
    void ClearPhysicsModel() override {
        _rest->ClearPhysicsModel();
        if (auto* builder = Physics::RoverBuilder::Instance()) builder->ClearPhysicsModel();
    }
    engine::Transform* ConstructorTransform() override { return _rest->ConstructorTransform(); }
    // From here on the calls that concern the built rover are answered by the builder alone and do
    // not reach the wrapped garage.
    void DisablePhysics() override {
        if (auto* builder = Physics::RoverBuilder::Instance()) builder->DisablePhysics();
    }
    // The rover is moved to its spawn position only after a successful build. A missing builder
    // and a failed build both give false, and the caller can't tell them apart.
    bool BuildRealRover() override {
        auto* builder = Physics::RoverBuilder::Instance();
        if (!builder || !builder->BuildRealRover()) return false;
        builder->SetSpawnPositionRealRover();
        return true;
    }
    engine::Transform* HubTransform() override {
        auto* builder = Physics::RoverBuilder::Instance();
        auto* hub = builder ? builder->Hub() : nullptr;
        return hub ? hub->GetGameObject()->GetTransform() : nullptr;
    }
    // Joins two subscriptions into one handle, so disposing it ends both. They belong to the hub
    // present at the time of the call: a rover built later needs a new subscription, and with no
    // hub the handle is empty and neither callback runs.
    engine::rx::Disposable SubscribeHubTelemetry(std::function<void(float)> onMileage, std::function<void(float)> onAltitude) override {
        auto* builder = Physics::RoverBuilder::Instance();
        auto* hub = builder ? builder->Hub() : nullptr;
        if (!hub) return {};
        auto mileage = hub->RealMileage.Subscribe([onMileage](const float& v) { onMileage(v); });
        auto altitude = hub->Altitude.Subscribe([onAltitude](const float& v) { onAltitude(v); });
        return engine::rx::Disposable::Create([mileage, altitude]() mutable {
            mileage.Dispose();
            altitude.Dispose();
        });
    }
    Flow::IGarage* Rest() const { return _rest; }

private:
    Flow::IGarage* _rest;
};

// The rover's effects in the race scene: an explosion (parts breaking off, a cockpit hit) shakes the
// race camera, one shake at a time; vibrations go on to the effects installed before.
class RaceRoverEffects final : public Physics::IRoverEffects {
public:
    // Unlike the garage, the effects installed before may be null, so each forwarded call tests
    // for them.
    explicit RaceRoverEffects(Physics::IRoverEffects* rest) : _rest(rest) {}
    void ExplosionCamera() override {
        if (auto* camera = Track::CameraManager::Instance()) camera->ExplosionCamera();
    }
    void Vibrate(Vibration::VibrationTypes type) override {
        if (_rest) _rest->Vibrate(type);
    }
    // Both get the call: the race camera's pilot view takes the body as its target first, then the
    // earlier effects follow it too.
    void FollowWithPilotCamera(engine::Transform* body) override {
        if (auto* camera = Track::CameraManager::Instance()) camera->SetCameraTarget(Flow::GameCameras::Pilot, body);
        if (_rest) _rest->FollowWithPilotCamera(body);
    }

private:
    Physics::IRoverEffects* _rest;
};

}  // namespace

// The type checks on the two slots and the kept input token stop a repeated call from stacking
// wrappers or handlers.
void InstallRaceFlow() {
    Physics::RegisterRaceComponents();
    Track::RegisterTrackComponents();
    ReplaySystem::RegisterReplayComponents();
    Physics::InstallPhysicsBindings();
    InstallDamageText();

    // The factory serves machines made later; the next statement deals with one that already
    // exists. Its race mode is replaced only when it is of another type, so a mode of the right
    // type keeps its state.
    GameModeManager::SetRaceModeFactory([] { return std::make_shared<GameModes::GameModeRaceNormal>(); });
    if (auto* m = Machine(); m && !dynamic_cast<GameModes::GameModeRaceNormal*>(m->GetGameMode(GameModes::GameModeId::RACE_NORMAL)))
        m->SetGameMode(GameModes::GameModeId::RACE_NORMAL, std::make_shared<GameModes::GameModeRaceNormal>());

    // A reference to the slot itself, so the assignment below changes what the whole game gets
    // from the services.
    auto& garage = Flow::Services().garage;
    // The slot holds a plain pointer, so the static owner keeps the wrapper alive after this
    // function returns. If another garage has been put into the slot since, a new wrapper is made
    // around that one and the old wrapper is destroyed.
    if (!dynamic_cast<RaceGarage*>(garage)) {
        static std::unique_ptr<RaceGarage> wrapped;
        wrapped = std::make_unique<RaceGarage>(garage);
        garage = wrapped.get();
    }

    // The results' coin total is the number of coin pick-ups placed on the spawned track.
    UI::RaceStatsWindowConfig::Sources::TrackCoinsCount = [] {
        // Counts what the spawned track holds at the moment of asking; with no track or no objects
        // the total is 0.
        auto* track = Track::TrackController::Instance();
        auto* objects = track ? track->Objects() : nullptr;
        return objects ? int(objects->CoinsList.size()) : 0;
    };

    Physics::RaceServices().stopReplayPlayer = [] {
        if (auto* replay = ReplaySystem::ReplayController::Instance()) replay->StopPlayer();
    };
    auto& effects = Physics::RaceServices().effects;
    if (!dynamic_cast<RaceRoverEffects*>(effects)) {
        static std::unique_ptr<RaceRoverEffects> wrapped;
        wrapped = std::make_unique<RaceRoverEffects>(effects);
        effects = wrapped.get();
    }

    // The rover's sounds are heard: one-off sounds, engine, skids, boosts, hits and the alarm.
    Audio::InstallRoverSounds();
    // The engine sound follows the racing rover's wheel speed and throttle.
    Audio::EngineAudioController::Rover = []() -> std::optional<Audio::EngineReadings> {
        auto* hub = Physics::RoverBlackBox::Instance();
        if (!hub) return std::nullopt;
        return Audio::EngineReadings{hub->RealRPM.Value(), hub->RealAccelerate.Value()};
    };

    // Static because the services keep only its address. It has no fields, so one object serves
    // every race.
    static MachineGameStates states;
    Physics::RaceServices().states = &states;

    Track::TrackController::OnGetSomeLoot = [](engine::GameObject* collector, std::string_view lootClass, int quantity) {
        if (auto* m = Machine())
            if (auto* mode = m->ActiveGameMode()) mode->OnGetSomeLoot(collector, lootClass, quantity);
    };
    // A collected coin flies into its currency's slot of the top bar, when the bar shows one.
    Track::CoinLootObst::CurrencySlot = [](int currency) -> std::optional<Track::CoinFlightTarget> {
        // Kept between coins so that the scene is searched only while the reference is empty, not
        // for each coin collected.
        static engine::Ref<UI::CurrencyTopPanel> bar;
        if (!bar) {
            auto found = engine::FindObjectsOfType<UI::CurrencyTopPanel>();
            bar = found.empty() ? nullptr : found.front();
        }
        // A hidden bar or slot counts as none: the coin then gets no flight target.
        if (!bar || !bar->GetGameObject()->ActiveInHierarchy()) return std::nullopt;
        auto* slot = bar->GetCurrencySlotPosition(static_cast<GameCurrency::CurrencyTypes>(currency));
        if (!slot || !slot->GetGameObject()->ActiveInHierarchy()) return std::nullopt;
        engine::ui::RectTransform* view = slot->ViewContainer();
        if (!view) view = slot->GetGameObject()->GetComponent<engine::ui::RectTransform>();
        if (!view) return std::nullopt;
        const auto rect = view->GetRect();
        // The target lies an eighth of the width from the left edge, at half height. For a rect
        // with xMin -40, width 80, yMin -20 and height 40 the local point is (-30, 0), which the
        // view then transforms.
        const auto at = view->TransformPoint({rect.xMin() + 0.125f * rect.width, rect.yMin() + 0.5f * rect.height});
        // The callback may run after the view is gone, so it holds a reference it can test instead
        // of the plain pointer.
        engine::Ref<engine::ui::RectTransform> ref = view;
        return Track::CoinFlightTarget{at, [ref] {
                                           if (ref) engine::tween::Tweens::Kill(ref.Get());
                                       }};
    };
    Track::FinishObst::OnRoverFinished = [] {
        // The machine decides whether a finish is still allowed, so crossing the line in an
        // unsuitable state changes nothing.
        if (auto* m = Machine(); m && m->CanSetFinish()) m->SetGameState(GameModeState::FINISH);
    };
    // A checkpoint is written only while the run goes on and the rover has energy left.
    Track::CheckpointObst::IsSaveAllowed = [] {
        auto* m = Machine();
        auto* hub = Physics::RoverBlackBox::Instance();
        return m && m->State() == GameModeState::GAME_RUNING && hub && hub->RealEnergy.Value() > 0;
    };
    // The token outlives the call, so a second install removes the handler of the first before
    // adding its own, and one press is handled once.
    static CoreToolkit::HandlerList<>::Token firstInput = 0;
    Physics::InputController::OnInputPressed.Remove(firstInput);
    firstInput = Physics::InputController::OnInputPressed.Add([] {
        // Read at each press, not at install, so the race screen can take over the first input
        // later without removing this handler.
        if (Flow::RaceScreen::HandlesFirstInput) return;
        if (auto* m = Machine(); m && m->State() == GameModeState::WAITING_RUN && m->CanSetRunGame())
            m->SetGameState(GameModeState::RUN_GAME);
    });
}

}  // namespace Zelv::RaceFlow
