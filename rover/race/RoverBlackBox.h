#pragma once
// The hub of the running rover and its one face to the rest of the game. It gathers the part
// elements and behaviours, builds the rover-wide property multipliers, publishes telemetry,
// keeps the race controls the live parts need, holds the parts still until the first pedal input,
// cuts off parts that lose their link to the cockpit, watches for a stuck rover and fails the run
// when the cockpit is lost. It also keeps the energy pool, the repair points, refuelling, finish
// braking and the cargo-bomb timers (RoverBlackBoxEnergy.cpp).
#include "core/flow/GameModeTypes.h"
#include "core/toolkit/HandlerList.h"
#include "data/catalogue/PlayerState.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Math.h"
#include "engine/reactive/Disposable.h"
#include "engine/reactive/ReactiveProperty.h"
#include "rover/race/PartPhysics.h"

#include <functional>
#include <map>
#include <random>
#include <vector>

namespace Zelv::Physics {

class RoverPhysicsElement;
class RoverPartBaseSpecialPhysics;
class RoverPartWheelSpecialPhysics;
class RoverPartBatterySpecialPhysics;
class RoverPartRepairKitSpecialPhysics;
class RoverPartCargoBombSpecialPhysics;
class RoverPartNitroSpecialPhysics;
class PilotController;

// A behaviour that brakes at the finish on its own (propellers); wheels brake through their class.
class IFinishBrakingPart {
public:
    virtual ~IFinishBrakingPart() = default;
    virtual void StartAutoBraking(float brakingDistance) = 0;
};

class RoverPartDirtFX;

class RoverBlackBox : public engine::Component, public Data::IRoverHubMultipliers {
public:
    // Race controls, bit flags (no member has the value 1).
    enum class GUI_ROVER_CONTROLLERS : int32_t {
        None = 0, Gas = 2, Brake = 4, Boost = 8, Repair = 16, Nitro = 32, BombTimer = 64
    };
    enum class RoverAutopilotMode { None = 0, OnFinishBraking = 1 };

    static constexpr float METRIC_COEFF = 1;
    static constexpr float LowFuelAlarmPercent = 0.2f;
    static constexpr float StuckTimeBeforeStuckEvent = 2.0f;
    static constexpr float StuckStartDistance = 0.5f;
    static constexpr float StuckFinishDistance = 1.5f;

    // The hub of the current rover (registered when created, gone when destroyed).
    static RoverBlackBox* Instance();
    static inline bool EndlessFuel = false;
    // The race's chance draws (a damaged nitro's leak, a loose turbo's spin) come from the current
    // hub's generator, seeded when the hub is made, so the same input races the same way each run.
    // Without a hub: a generator of the same seed.
    static constexpr uint32_t RandomSeed = 0x5eed2du;
    static std::mt19937& RaceRandom();

    RoverBlackBox() = default;
    ~RoverBlackBox() override;

    // ---- observable values
    engine::rx::ReactiveProperty<float> MaxEnergy{0}, RealEnergy{0};
    engine::rx::ReactiveProperty<float> RealSpeedGlobal{0}, RealSpeedHorizontal{0};
    engine::rx::ReactiveProperty<float> RealMileage{0}, MaxMileage{0};
    engine::rx::ReactiveProperty<float> Tilt{0};  // cockpit rotation about z, degrees
    engine::rx::ReactiveProperty<float> Altitude{0};
    engine::rx::ReactiveProperty<engine::Vector3> CockpitPosition{engine::Vector3{}};
    engine::rx::ReactiveProperty<int32_t> GuiRoverControllers{0};
    engine::rx::ReactiveProperty<float> RealRPM{0}, RealAccelerate{0};
    engine::rx::ReactiveProperty<int> RepairPoints{0};

    CoreToolkit::HandlerList<bool> OnRoverStuck;
    CoreToolkit::HandlerList<bool> OnFuelEmpty;

    int MaxRepairPoints = 0;
    RoverAutopilotMode CurrentAutopilotMode = RoverAutopilotMode::None;
    // property -> category -> sum of the parts' modifier values
    std::map<Data::RoverPartProperties, std::map<Data::RoverPartCategories, float>> RoverPropertyMultiplier;

    // ---- set-up, in the builder's order
    void AttachToCockpit(RoverPhysicsElement* cockpit);
    void CollectPhysicsModels(const std::vector<RoverPhysicsElement*>& model);
    void SetupProperties();
    void InitPhysicElements();

    // ---- reads
    RoverPhysicsElement* RoverCockpitPE() const;
    PilotController* Pilot() const;
    std::vector<RoverPhysicsElement*> GetRoverPhysicsModel() const;
    // The behaviour lists (behaviours already destroyed are left out).
    std::vector<RoverPartWheelSpecialPhysics*> Wheels() const;
    std::vector<RoverPartBatterySpecialPhysics*> RoverBattery() const;
    std::vector<RoverPartRepairKitSpecialPhysics*> RepairKits() const;
    std::vector<RoverPartCargoBombSpecialPhysics*> CargoBombs() const;
    std::vector<RoverPartNitroSpecialPhysics*> Nitros() const;
    // The nitros that may still fire (Enabled, Power above 0, not used); true when any can fire now.
    std::vector<RoverPartNitroSpecialPhysics*> AvailablesNitro() const;
    bool CanUseNitro() const;
    // The nitro button: fires every nitro part at once (the N key does the same).
    void ActivateNitros();
    std::vector<RoverPhysicsElement*> Packages() const;
    RoverPhysicsElement* FindFirstPartByID(std::string_view partId) const;
    engine::Vector2 MaxPosition() const;
    BodyPtr BlackBoxRigidbody() const { return _blackBoxRigidbody; }
    bool IsEnergyInRedZone() const { return MaxEnergy.Value() > 0 && RealEnergy.Value() / MaxEnergy.Value() < LowFuelAlarmPercent; }
    bool IsRepairAvailable() const { return RepairPoints.Value() > 0; }
    bool IsRoverStuck() const { return _isRoverStuck; }
    bool IsPartsPhysicsDisabled() const { return _isPartsPhysicsDisabled; }

    float GetPropertyMultiplier(Data::RoverPartProperties property, Data::RoverPartCategories category) const override;
    bool CheckRaceAvalibleByCurrentUserActivity(GameModes::UserActivityGameState activity) const;

    // ---- events of the parts
    void ProcessJointBreaking(RoverPhysicsElement* element);
    void RemoveNotConnectedElements(bool withCameraEffect);
    // The part's fluid-dirt effect (none when its object has none).
    RoverPartDirtFX* DirtOf(RoverPhysicsElement* element) const;
    void CatapultPilot();

    // ---- energy, repair, finish braking, bombs
    void SpendEnergy(float amount);
    void CheckBatteriesEnergy(float fillFraction);
    void Refuel(engine::GameObject* collector);
    void StartChargingFX(engine::GameObject* from);
    void Repair(RoverPhysicsElement* part);
    void RepairAllEvenly();
    // Throws std::out_of_range naming "mode" for a value outside the enumeration.
    void SetAutopilotMode(RoverAutopilotMode mode);
    void ResetPhysics();
    void StartBombTimerIfExists();
    void StopBombTimerIfExists();

    // The rover's x position as the finish braking measures it.
    float HubX() const;

protected:
    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;
    void FixedUpdate() override;
    void Update() override;

private:
    std::map<RoverPhysicsElement*, engine::Ref<RoverPartDirtFX>> _dirtFX;  // the dirt-effect map
    void OnInputPressed();
    void OnPartBroken(RoverPhysicsElement* element);
    void FreezeElement(RoverPhysicsElement* element);
    void UpdateTelemetry();
    void StuckCheck(float dt);
    void SubscribeBatteries();
    void EmptyFuelEvent();
    void UnsubscribeInput();

    engine::Ref<RoverPhysicsElement> _cockpit;
    BodyPtr _blackBoxRigidbody;
    engine::Ref<PilotController> _pilot;
    std::vector<engine::Ref<RoverPhysicsElement>> _roverPhysicsModel;
    template <typename T>
    static std::vector<T*> Live(const std::vector<engine::Ref<T>>& refs) {
        std::vector<T*> out;
        out.reserve(refs.size());
        for (const auto& r : refs)
            if (T* t = r.Get()) out.push_back(t);
        return out;
    }

    std::vector<engine::Ref<RoverPartBaseSpecialPhysics>> _roverSpecialPhysicsElements;
    std::vector<engine::Ref<RoverPartWheelSpecialPhysics>> _roverWheels;
    std::vector<engine::Ref<RoverPartBatterySpecialPhysics>> _roverBattery;
    std::vector<engine::Ref<RoverPartRepairKitSpecialPhysics>> _roverRepairKit;
    std::vector<engine::Ref<RoverPartCargoBombSpecialPhysics>> _roverCargoBombs;
    std::vector<engine::Ref<RoverPartNitroSpecialPhysics>> _roverNitros;
    std::vector<std::function<void()>> _partUnsubscribers;
    engine::rx::CompositeDisposable _disposables;
    engine::rx::CompositeDisposable _batteryCapacityObservable;
    uint64_t _inputToken = 0;
    std::mt19937 _random{RandomSeed};
    engine::Vector2 _previousMileage{0, 0};
    bool _isFirstFixedTick = true;
    bool _isPartsPhysicsDisabled = false;
    bool _stuckCheckRunning = false;
    float _lastNonStuckPosition = 0;
    bool _isRoverStuck = false;
    float _stuckTimer = 0;
};

}  // namespace Zelv::Physics
