/*
 * Acts as the hub of the racing rover: it holds the parts, their shared property multipliers and
 * the observable telemetry. CollectPhysicsModels fills the part lists, then InitPhysicElements
 * drops what is not linked to the cockpit, subscribes to the remaining parts and freezes them
 * until the first input. During the race a broken joint makes the hub search the links again from
 * the cockpit, while a broken part leaves the model directly. The fixed step turns the cockpit's
 * position into mileage and speeds, and the frame update uses that mileage to tell whether the
 * rover is stuck.
 */
#include "rover/race/RoverBlackBox.h"
#include "rover/race/PartLooks.h"

#include "core/toolkit/Presets.h"
#include "data/catalogue/CoreData.h"
#include "engine/base/Time.h"
#include "rover/construction/ConnectionGraph.h"
#include "rover/race/InputController.h"
#include "rover/race/NitroParts.h"
#include "rover/race/PilotController.h"
#include "rover/race/RaceServices.h"
#include "rover/race/RoverPartBaseSpecialPhysics.h"
#include "rover/race/RoverPartWheelSpecialPhysics.h"
#include "rover/race/RoverPhysicsElement.h"
#include "rover/race/UtilityParts.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_set>

namespace Zelv::Physics {

using Data::RoverPartCategories;
using Data::RoverPartProperties;
using ElementStates = RoverPhysicsElement::ElementStates;

namespace {
engine::Ref<RoverBlackBox> g_instance;

// To 5 decimal places, halves to the even digit.
float Round5(float v) {
    // Scaling in double keeps digits a float would lose: 12.3456789 becomes 1234567.89, then
    // 1234568, then 12.34568. Halves go to the even digit because nearbyint follows the current
    // rounding mode, which is that one by default.
    const double scaled = double(v) * 100000.0;
    return float(std::nearbyint(scaled) / 100000.0);
}
}  // namespace

RoverBlackBox* RoverBlackBox::Instance() { return g_instance.Get(); }

std::mt19937& RoverBlackBox::RaceRandom() {
    if (RoverBlackBox* hub = g_instance.Get()) return hub->_random;
    // Used while no hub exists. It is static, so its sequence goes on from call to call instead of
    // starting again from the seed.
    static std::mt19937 spare{RandomSeed};
    return spare;
}

RoverBlackBox::~RoverBlackBox() = default;

void RoverBlackBox::Awake() {
    g_instance = this;
    Data::DataHooks::SetRoverHub(this);
    // The handler holds a checked reference instead of this, so a press that arrives after the hub
    // is gone does nothing.
    engine::Ref<RoverBlackBox> self(this);
    _inputToken = InputController::OnInputPressed.Add([self] {
        if (self) self->OnInputPressed();
    });
}

void RoverBlackBox::UnsubscribeInput() {
    // A token of 0 means not subscribed, so repeated calls from the first input, OnDisable and
    // OnDestroy remove the handler once.
    if (_inputToken) InputController::OnInputPressed.Remove(_inputToken);
    _inputToken = 0;
}

void RoverBlackBox::OnDisable() { UnsubscribeInput(); }

void RoverBlackBox::OnDestroy() {
    UnsubscribeInput();
    for (auto& f : _partUnsubscribers) f();
    _partUnsubscribers.clear();
    _disposables.Dispose();
    _batteryCapacityObservable.Dispose();
    // Both globals are cleared only if they still point here: a newer hub may have taken them over
    // in its Awake before this one is destroyed.
    if (Data::DataHooks::RoverHub() == this) Data::DataHooks::SetRoverHub(nullptr);
    if (g_instance.Get() == this) g_instance.Reset();
}

void RoverBlackBox::AttachToCockpit(RoverPhysicsElement* cockpit) {
    _cockpit = cockpit;
    // Without a cockpit the body is cleared as well, and UpdateTelemetry then leaves all its
    // values as they were.
    _blackBoxRigidbody = cockpit ? cockpit->_partRigidbody2D : nullptr;
    // The rover's sound player lives on the cockpit, beside the hub.
    if (cockpit)
        if (IRoverSounds* sounds = RaceServices().sounds) sounds->AttachRoverSounds(cockpit->GetGameObject());
}

RoverPhysicsElement* RoverBlackBox::RoverCockpitPE() const { return _cockpit.Get(); }
PilotController* RoverBlackBox::Pilot() const { return _pilot.Get(); }

std::vector<RoverPhysicsElement*> RoverBlackBox::GetRoverPhysicsModel() const { return Live(_roverPhysicsModel); }
std::vector<RoverPartWheelSpecialPhysics*> RoverBlackBox::Wheels() const { return Live(_roverWheels); }
std::vector<RoverPartBatterySpecialPhysics*> RoverBlackBox::RoverBattery() const { return Live(_roverBattery); }
std::vector<RoverPartRepairKitSpecialPhysics*> RoverBlackBox::RepairKits() const { return Live(_roverRepairKit); }
std::vector<RoverPartCargoBombSpecialPhysics*> RoverBlackBox::CargoBombs() const { return Live(_roverCargoBombs); }
std::vector<RoverPartNitroSpecialPhysics*> RoverBlackBox::Nitros() const { return Live(_roverNitros); }

std::vector<RoverPartNitroSpecialPhysics*> RoverBlackBox::AvailablesNitro() const {
    std::vector<RoverPartNitroSpecialPhysics*> out;
    for (auto* n : Nitros()) {
        RoverPhysicsElement* e = n->RPE();
        if (e && e->ElementState == ElementStates::Enabled && n->Power() > 0 && !n->Used()) out.push_back(n);
    }
    return out;
}

bool RoverBlackBox::CanUseNitro() const {
    for (auto* n : Nitros())
        if (n->CanUse()) return true;
    return false;
}

void RoverBlackBox::ActivateNitros() {
    for (auto* n : Nitros()) n->ActivateNitro();
}

void RoverBlackBox::CollectPhysicsModels(const std::vector<RoverPhysicsElement*>& model) {
    // The model is replaced, but the lists below are appended to and the multipliers added up, so
    // a second call on the same hub would count the parts twice.
    _roverPhysicsModel.assign(model.begin(), model.end());
    for (RoverPhysicsElement* e : model) {
        if (!e) continue;
        engine::GameObject* go = e->GetGameObject();
        if (auto* b = go->GetComponent<RoverPartBaseSpecialPhysics>()) _roverSpecialPhysicsElements.emplace_back(b);
        if (auto* w = go->GetComponent<RoverPartWheelSpecialPhysics>()) _roverWheels.emplace_back(w);
        if (auto* b = go->GetComponent<RoverPartBatterySpecialPhysics>()) _roverBattery.emplace_back(b);
        if (auto* k = go->GetComponent<RoverPartRepairKitSpecialPhysics>()) _roverRepairKit.emplace_back(k);
        if (auto* c = go->GetComponent<RoverPartCargoBombSpecialPhysics>()) _roverCargoBombs.emplace_back(c);
        if (auto* n = go->GetComponent<RoverPartNitroSpecialPhysics>()) _roverNitros.emplace_back(n);
        // The pilot is looked for only under the part that sits on the hub's own object.
        if (go == GetGameObject()) _pilot = go->GetComponentInChildren<PilotController>(true);
        const std::string id = e->GetElementID();
        // Walks the properties numbered 1 to 10. The category starts again from None for each of
        // them, so that none carries over from the property before; a part with an empty id adds 0
        // and changes nothing.
        for (int p = 1; p <= 10; ++p) {
            const auto property = static_cast<RoverPartProperties>(p);
            RoverPartCategories category = RoverPartCategories::None;
            const float value = id.empty() ? 0.f : GetPartModifier(id, property, category);
            RoverPropertyMultiplier[property][category] += value;
        }
    }
}

float RoverBlackBox::GetPropertyMultiplier(RoverPartProperties property, RoverPartCategories category) const {
    auto it = RoverPropertyMultiplier.find(property);
    if (it == RoverPropertyMultiplier.end()) return 1;
    // Shares are added to 1, not multiplied together: 0.1 under None and 0.2 under the asked
    // category give 1.3. Asking for None gives 1.1, and a property without an entry gives 1.
    float m = 1;
    if (auto n = it->second.find(RoverPartCategories::None); n != it->second.end()) m += n->second;
    if (category != RoverPartCategories::None)
        if (auto c = it->second.find(category); c != it->second.end()) m += c->second;
    return m;
}

RoverPartDirtFX* RoverBlackBox::DirtOf(RoverPhysicsElement* e) const {
    auto it = _dirtFX.find(e);
    return it == _dirtFX.end() ? nullptr : it->second.Get();
}

void RoverBlackBox::InitPhysicElements() {
    GuiRoverControllers.SetValue(0);
    _dirtFX.clear();
    // Comes before the loop so that loose parts get no handlers, and without the camera shake
    // because nothing has broken yet.
    RemoveNotConnectedElements(false);
    int32_t controls = GuiRoverControllers.Value();
    for (RoverPhysicsElement* e : GetRoverPhysicsModel()) {
        controls |= e->NeededGuiController();
        engine::Ref<RoverBlackBox> self(this);
        engine::Ref<RoverPhysicsElement> ref(e);
        auto broken = e->PartWasBroken.Add([self](RoverPhysicsElement* el) {
            if (self) self->OnPartBroken(el);
        });
        auto joint = e->OnJointBreak.Add([self](RoverPhysicsElement* el) {
            if (self) self->ProcessJointBreaking(el);
        });
        auto trigger = e->OnTriggerEnterRPE.Add([self, el = e](engine::GameObject* other) {
            if (!self || !other || !Presets::LayerHelper::IsFluid(other)) return;
            // The hit is reported with the velocity and position of the hub's body, not of the
            // part that touched the fluid; both stay zero when that body is gone.
            engine::Vector2 v{0, 0}, p{0, 0};
            if (self->_blackBoxRigidbody && self->_blackBoxRigidbody->Alive()) {
                v = self->_blackBoxRigidbody->Velocity();
                p = self->_blackBoxRigidbody->Position();
            }
            RaceServices().sounds->PlayPartHitEffect(SpecialAudioFX::PartGroundHit, other->Layer(), v, p);
            if (auto* dirt = self->DirtOf(el)) dirt->SetRenderEnabled(true);
        });
        auto leave = e->OnTriggerExitRPE.Add([self, el = e](engine::GameObject* other) {
            if (!self || !other || !Presets::LayerHelper::IsFluid(other)) return;
            if (auto* dirt = self->DirtOf(el)) dirt->SetRenderEnabled(false);
        });
        if (auto* dirt = e->GetGameObject()->GetComponent<RoverPartDirtFX>()) _dirtFX[e] = dirt;
        // The part is held by reference because it may be destroyed before the hub runs this in
        // OnDestroy; its handlers are then gone with it.
        _partUnsubscribers.push_back([ref, broken, joint, trigger, leave] {
            if (auto* el = ref.Get()) {
                el->PartWasBroken.Remove(broken);
                el->OnJointBreak.Remove(joint);
                el->OnTriggerEnterRPE.Remove(trigger);
                el->OnTriggerExitRPE.Remove(leave);
            }
        });
        // Parts stay frozen until OnInputPressed releases them.
        FreezeElement(e);
    }
    GuiRoverControllers.SetValue(controls);
    _isRoverStuck = false;
    _stuckTimer = 0;
    // The stuck check measures from here, so the baseline has to be set before the check is
    // switched on.
    _lastNonStuckPosition = RealMileage.Value();
    _stuckCheckRunning = true;
}

void RoverBlackBox::FreezeElement(RoverPhysicsElement* e) {
    if (auto* b = e->GetGameObject()->GetComponent<RoverPartBaseSpecialPhysics>()) b->DisablePartPhysicsUntilInput();
    _isPartsPhysicsDisabled = true;
}

void RoverBlackBox::OnInputPressed() {
    // One press is enough for the whole race, so the handler goes first. It is removed from inside
    // its own event, which therefore has to allow removal while it is being raised.
    UnsubscribeInput();
    if (!_isPartsPhysicsDisabled) return;
    for (RoverPhysicsElement* e : GetRoverPhysicsModel())
        if (auto* b = e->GetGameObject()->GetComponent<RoverPartBaseSpecialPhysics>()) b->EnablePartPhysicsOnInput();
    _isPartsPhysicsDisabled = false;
}

void RoverBlackBox::RemoveNotConnectedElements(bool withCameraEffect) {
    // Mutual links only: a neighbour counts when each of the two lists the other.
    std::unordered_set<RoverPhysicsElement*> connected;
    // Without a cockpit the set stays empty, and every part in the model counts as lost.
    if (RoverPhysicsElement* root = _cockpit.Get()) {
        auto neighbours = [](RoverPhysicsElement* e) {
            std::vector<RoverPhysicsElement*> out;
            for (const auto& near : e->NearElements)
                if (RoverPhysicsElement* n = near.element.Get()) out.push_back(n);
            return out;
        };
        for (RoverPhysicsElement* e : Construction::GetAllConnectedElements(root, neighbours)) connected.insert(e);
    }
    // This is a copy, so the loop and the size comparison further down are not disturbed when the
    // model is replaced or changed by handlers.
    const auto model = GetRoverPhysicsModel();
    std::vector<engine::Ref<RoverPhysicsElement>> kept;
    int32_t flags = 0;
    std::vector<RoverPhysicsElement*> lost;
    for (RoverPhysicsElement* e : model) {
        if (connected.count(e)) {
            kept.emplace_back(e);
            // The flags are joined by OR, so a control remains as long as one kept part needs it
            // and disappears with the last.
            flags |= e->NeededGuiController();
        } else {
            lost.push_back(e);
        }
    }
    // The model changes before the lost parts are told, so their handlers see the rover as it is.
    _roverPhysicsModel = kept;
    for (RoverPhysicsElement* e : lost) e->MakePartDisabled(true);
    // Shakes the camera once however many parts fell off: 8 parts with 5 kept still give a single
    // shake.
    if (kept.size() < model.size() && withCameraEffect) RaceServices().effects->ExplosionCamera();
    GuiRoverControllers.SetValue(flags);
}

// Which part's joint broke does not matter, because the links are searched afresh from the
// cockpit; a part still held by another route stays.
void RoverBlackBox::ProcessJointBreaking(RoverPhysicsElement*) { RemoveNotConnectedElements(true); }

void RoverBlackBox::OnPartBroken(RoverPhysicsElement* element) {
    if (!element) return;
    // The part on the hub's object is recognised by its object name, so no other part's object may
    // bear that name, or its loss would end the race too.
    if (element->Name() == Name()) {
        CatapultPilot();
        RaceServices().states->RequestFail(RaceEndReason::PilotDown);
    }
    // Only the broken part itself leaves the model here. Parts that hung on it are dropped by
    // RemoveNotConnectedElements when a joint break is reported.
    std::erase_if(_roverPhysicsModel, [element](const engine::Ref<RoverPhysicsElement>& r) { return r.Get() == element; });
    RaceServices().effects->ExplosionCamera();
}

void RoverBlackBox::CatapultPilot() {
    if (PilotController* pilot = _pilot.Get()) {
        // The joints are broken first, so that the throw acts on a pilot no longer held by them.
        pilot->BreakJoints();
        pilot->CatapultPilot();
    }
}

std::vector<RoverPhysicsElement*> RoverBlackBox::Packages() const {
    std::vector<RoverPhysicsElement*> out;
    for (RoverPhysicsElement* e : GetRoverPhysicsModel())
        if (e->Category() == RoverPartCategories::Package) out.push_back(e);
    return out;
}

RoverPhysicsElement* RoverBlackBox::FindFirstPartByID(std::string_view partId) const {
    for (RoverPhysicsElement* e : GetRoverPhysicsModel())
        if (e->GetElementID() == partId && e->IsActiveAndEnabled()) return e;
    return nullptr;
}

engine::Vector2 RoverBlackBox::MaxPosition() const {
    // This is the cockpit's present height, not its height at the farthest point, and 0 without a
    // cockpit.
    const float y = _cockpit ? _cockpit->GetTransform()->Position().y : 0.f;
    return {MaxMileage.Value(), y};
}

bool RoverBlackBox::CheckRaceAvalibleByCurrentUserActivity(GameModes::UserActivityGameState activity) const {
    using GameModes::UserActivityGameState;
    auto hasEnabled = [this](RoverPartCategories category) {
        for (RoverPhysicsElement* e : GetRoverPhysicsModel())
            if (e->ElementState == ElementStates::Enabled && e->Category() == category) return true;
        return false;
    };
    // Farming needs no cargo; the other two need at least one enabled part of their category, so
    // the answer turns false once the last one is lost. A value outside the three cases gives
    // false.
    switch (activity) {
        case UserActivityGameState::Farming: return true;
        case UserActivityGameState::Delivery: return hasEnabled(RoverPartCategories::CargoBox);
        case UserActivityGameState::Campaign: return hasEnabled(RoverPartCategories::Package);
    }
    return false;
}

float RoverBlackBox::HubX() const { return GetTransform()->Position().x; }

void RoverBlackBox::FixedUpdate() { UpdateTelemetry(); }

void RoverBlackBox::UpdateTelemetry() {
    if (!_cockpit || !_blackBoxRigidbody) return;
    engine::Transform* t = _cockpit->GetTransform();
    const engine::Vector3 pos = t->Position();
    CockpitPosition.SetValue(pos);
    Tilt.SetValue(t->EulerAngles().z);
    float m = (pos.x - RaceServices().track->StartTrackPosition().x) / METRIC_COEFF;
    // Behind the start line the mileage reads 0 instead of going negative, while MaxMileage keeps
    // the farthest point reached.
    if (m <= 0) m = 0;
    RealMileage.SetValue(m);
    if (m > MaxMileage.Value()) MaxMileage.SetValue(m);
    Altitude.SetValue(pos.y / METRIC_COEFF);

    const float dt = static_cast<float>(engine::Time::fixedDeltaTime);
    const engine::Vector2 p{pos.x / METRIC_COEFF, pos.y / METRIC_COEFF};
    // Taking the present position as the previous one makes the first displacement zero; otherwise
    // the jump from the initial value to the start would show up as speed.
    if (_isFirstFixedTick) {
        _previousMileage = p;
        _isFirstFixedTick = false;
    }
    const engine::Vector2 d = p - _previousMileage;
    if (dt > 0) {
        // The global speed takes the full length of the path and only its sign from x. A step of
        // (0.3, 0.4) in 0.02 s gives 0.5 / 0.02 * 3.6 = 90, while the horizontal speed below gives
        // 54.
        const float s = d.x < 0 ? -1.f : 1.f;
        const float v = Round5(s * d.Magnitude() / dt * 3.6f);
        // Moves a share of the gap each step: with dt 0.02 that is 0.1, so from 0 towards 90 the
        // first step shows 9. The horizontal speed uses dt alone and follows five times more
        // slowly. The clamp prevents overshooting on long steps.
        RealSpeedGlobal.SetValue(RealSpeedGlobal.Value() + (v - RealSpeedGlobal.Value()) * std::clamp(dt * 5.f, 0.f, 1.f));
        const float h = Round5(d.x / dt * 3.6f);
        RealSpeedHorizontal.SetValue(RealSpeedHorizontal.Value() + (h - RealSpeedHorizontal.Value()) * std::clamp(dt, 0.f, 1.f));
    }
    // Stored before the wheel section, which can return early; a stale position would make the
    // next step's speed too large.
    _previousMileage = p;

    const auto wheels = Wheels();
    // With no wheels left the last acceleration and RPM stay in place, whereas wheels that are all
    // disabled set both to 0.
    if (wheels.empty()) return;
    float acc = 0, rpm = 0;
    int n = 0;
    for (auto* w : wheels) {
        RoverPhysicsElement* e = w->RPE();
        // Skipped wheels do not count in the average either: with four wheels and one broken, the
        // sums are divided by 3.
        if (!e || e->ElementState != ElementStates::Enabled) continue;
        acc += w->CurrentAcceleration();
        rpm += w->CurrentRPM();
        ++n;
    }
    RealAccelerate.SetValue(n ? acc / float(n) : 0.f);
    RealRPM.SetValue(n ? rpm / float(n) : 0.f);
}

void RoverBlackBox::Update() {
    if (!_roverNitros.empty() && InputController::NitroKeyDown()) ActivateNitros();
    if (_stuckCheckRunning) StuckCheck(static_cast<float>(engine::Time::deltaTime));
}

void RoverBlackBox::StuckCheck(float dt) {
    const float mileage = RealMileage.Value();
    // Near the start or outside a running race the rover is reported as not stuck on each frame.
    // Once it is stuck this branch is skipped, so only moving away can end that state.
    if ((mileage < 10 || RaceServices().states->State() != GameModeState::GAME_RUNING) && !_isRoverStuck) {
        OnRoverStuck.Invoke(false);
        return;
    }
    const float d = std::fabs(mileage - _lastNonStuckPosition);
    if (!_isRoverStuck) {
        // The timer grows only while the rover stays close to the baseline, in either direction;
        // covering StuckStartDistance resets the timer and moves the baseline along.
        if (d < StuckStartDistance) {
            _stuckTimer += dt;
            if (_stuckTimer > StuckTimeBeforeStuckEvent) {
                _isRoverStuck = true;
                OnRoverStuck.Invoke(true);
                _stuckTimer = 0;
            }
        } else {
            _stuckTimer = 0;
            _lastNonStuckPosition = mileage;
        }
    } else if (d > StuckFinishDistance) {
        // The baseline did not move while the rover was stuck, so StuckFinishDistance is measured
        // from where it had stopped making progress.
        _isRoverStuck = false;
        OnRoverStuck.Invoke(false);
        _lastNonStuckPosition = mileage;
    }
}

}  // namespace Zelv::Physics
