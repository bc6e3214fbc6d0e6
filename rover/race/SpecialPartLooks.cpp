/*
 * Turns the state of the behaviour found on a part into one strength value per frame and applies
 * it to particles, a blade and a belt line. LateUpdate passes the frame's time to Show, and Show
 * asks Effect once for that frame. That single call matters, because Effect also advances the
 * remembered counter and the hold timer. Counted pushes become an on/off signal, while the other
 * behaviours give a graded value. The three outputs are optional and are skipped when their
 * references are empty.
 */
#include "rover/race/SpecialPartLooks.h"

#include "engine/base/Time.h"
#include "engine/kernel/Transform.h"
#include "rover/construction/TrackPoints.h"
#include "rover/race/GyroParts.h"
#include "rover/race/InputController.h"
#include "rover/race/NitroParts.h"
#include "rover/race/Propeller.h"
#include "rover/race/RoverPhysicsElement.h"
#include "rover/race/Turbines.h"
#include "rover/race/WheelVariants.h"

#include <algorithm>
#include <cmath>

namespace Zelv::Physics {

using ElementStates = RoverPhysicsElement::ElementStates;

namespace {
constexpr float HoldSeconds = 0.12f;  // a push counted in a physics step shows for this long
}

float SpecialPartLook::Effect(float dt) {
    RoverPhysicsElement* e = GetGameObject()->GetComponentInParent<RoverPhysicsElement>(true);
    // Without an element above it, the look searches its own object for a behaviour.
    engine::GameObject* root = e ? e->GetGameObject() : GetGameObject();
    // A counter of pushes (particles emitted by the behaviour): on while it grows.
    auto counted = [&](int count) {
        // The first reading only stores the counter, as _lastCount starts at -1, so earlier pushes
        // show nothing. With 0.05 s frames a push leaves a hold of 0.07, then 0.02, then 0, so it
        // shows for two frames.
        if (_lastCount >= 0 && count > _lastCount) _hold = HoldSeconds;
        _lastCount = count;
        _hold = std::max(0.f, _hold - dt);
        return _hold > 0 ? 1.f : 0.f;
    };
    if (auto* t = root->GetComponent<RoverPartTurboSpecialPhysics>()) return counted(t->effects.emitted);
    if (auto* t = root->GetComponent<RoverPartAutoTurboSpecialPhysics>()) return counted(t->effects.emitted);
    if (auto* b = root->GetComponent<RoverPartTurboBroomSpecialPhysics>()) return counted(b->boostParticles);
    // A leak shows through the nitro's own leak particles, not its flame.
    if (auto* n = root->GetComponent<RoverPartNitroSpecialPhysics>()) return n->Firing() ? 1.f : 0.f;
    if (auto* x = root->GetComponent<RoverPartExhaustSpecialPhysics>()) {
        // The floor of 1 prevents a division by zero. Rates of 10 and 5 with a start emission of
        // 20 give 0.75.
        const float full = std::max(1.f, x->_psAccelerateStartEmission);
        return std::clamp((x->AccelerateSmokeRate() + x->NeutralSmokeRate()) / full, 0.f, 1.f);
    }
    if (auto* p = root->GetComponent<RoverPartPropellerSpecialPhysics>()) {
        // The blade's turn per frame shows its spin; the wind follows the spin's speed.
        return std::clamp(std::fabs(p->windStartSpeed) / 5.f, 0.f, 1.f);
    }
    if (auto* g = root->GetComponent<RoverPartGravitySpecialPhysics>()) return g->particlesOn ? 0.5f + 0.5f * g->MaxForceUsage().y : 0.f;
    if (root->GetComponent<RoverPartGyroSpecialPhysics>()) {
        InputController* input = InputController::Instance();
        const float h = input ? input->HorizontalForce.Value() : 0.f;
        // The sign is kept so that the spinner can turn both ways; Show takes the size for the
        // particle rate.
        return e && e->ElementState == ElementStates::Enabled ? h : 0.f;
    }
    if (auto* s = root->GetComponent<RoverPartChainSawSpecialPhysics>()) return counted(s->CutSteps());
    return 0;
}

void SpecialPartLook::Show(float dt) {
    const float effect = Effect(dt);
    _shown = effect;
    _rate = particleRate * std::fabs(effect);
    if (auto* ps = _particles.Get()) {
        ps->emission = _rate > 0;
        ps->rateOverTime = _rate;
    }
    if (engine::GameObject* spin = _spin.Get()) {
        RoverPhysicsElement* e = GetGameObject()->GetComponentInParent<RoverPhysicsElement>(true);
        auto* propeller = e ? e->GetGameObject()->GetComponent<RoverPartPropellerSpecialPhysics>() : nullptr;
        if (squashBlade) {
            const float angle = propeller ? propeller->bladeAngle : (_angle += effect * spinSpeed * dt);
            const float c = std::cos(angle * 0.017453292f);
            engine::Vector3 s = spin->GetTransform()->LocalScale();
            // The height keeps the cosine's sign but never gets smaller than 0.08 in size, so an
            // edge-on blade stays visible: 60 degrees gives 0.5, 180 gives -1.
            s.y = std::copysign(std::max(0.08f, std::fabs(c)), c);
            spin->GetTransform()->SetLocalScale(s);
        } else {
            // Wrapping keeps the angle small, so float steps stay precise: 350 plus 20 becomes 10.
            _angle = std::fmod(_angle + effect * spinSpeed * dt, 360.f);
            spin->GetTransform()->SetLocalRotation(engine::Quaternion::Euler(0, 0, _angle));
        }
    }
    if (auto* belt = _belt.Get())
        if (ChainLine* points = _beltPoints.Get()) {
            if (!points->Positions.empty()) belt->positions = points->Positions;
            const auto& floats = points->MaterialFloats;
            if (auto it = floats.find("_MainTexOffsetX"); it != floats.end())
                belt->GetMaterial().SetTextureOffset("_MainTex", {it->second, 0});
            else if (auto speed = floats.find("_Speed"); speed != floats.end())
                belt->GetMaterial().SetTextureOffset("_MainTex", {std::fmod(speed->second * beltScroll, 1.f), 0});
        }
}

void SpecialPartLook::LateUpdate() { Show(float(engine::Time::deltaTime)); }

}  // namespace Zelv::Physics
