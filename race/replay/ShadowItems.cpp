/*
 * Turns the parts of a rover into short text samples, and turns such samples back into poses for
 * the shadow rover. When recording, TakeParams collects tagged entries and ParamsToString joins
 * them into text. For playback, CurrentStep captures the live pose, MakeSequence decodes a sample
 * on top of an earlier step, ApplyStep blends from one step to the next, and OnStepComplete makes
 * the changes that cannot be blended. Derived items run the base version as well and add their own
 * entries, so writer and reader must agree on the tags. The chain and track code near the end
 * works on line renderers and uses no samples.
 */
#include "race/replay/ShadowItems.h"

#include "core/toolkit/FloatRounding.h"
#include "core/toolkit/Presets.h"
#include "engine/kernel/ComponentType.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/Transform.h"
#include "engine/tween/Ease.h"
#include "rover/race/InputController.h"
#include "rover/race/RoverPhysicsElement.h"  // before the propeller, whose inline code needs it whole
#include "rover/race/Propeller.h"

#include <cmath>
#include <optional>
#include <string_view>
#include <stdexcept>

namespace Zelv::ReplaySystem {

using Utils::FloatRounding;

namespace {

// The sample stores whole numbers, so precision beyond that is lost; the MakeSequence methods undo
// the conversion with ToFloatFromIntStr.
std::string Hundredths(float v) { return std::to_string(FloatRounding::ToIntFromFloat(v)); }

// The 0..360 z angle, truncated toward zero.
int WholeDegrees(float angle) { return static_cast<int>(engine::math::Repeat360(angle)); }

float ZAngle(const engine::GameObject* o) { return o->GetTransform()->LocalEulerAngles().z; }

// The setter takes all three angles at once, so x and y are read back first to survive a change of
// z.
void SetZAngle(engine::GameObject* o, float z) {
    auto* t = o->GetTransform();
    auto e = t->LocalEulerAngles();
    t->SetLocalEulerAngles({e.x, e.y, z});
}

// Throws on text that does not parse, which abandons the whole sample instead of leaving one field
// at its earlier value.
int64_t IntOf(std::string_view entry) {
    int64_t v = 0;
    if (!ParseInt(entry, v)) throw std::runtime_error("unreadable sample entry " + std::string(entry));
    return v;
}

}  // namespace

// Searches for the controllers on every call and reads the first one found; with none present the
// boost counts as 0, so toggles are recorded as off.
float CurrentBoostForce() {
    auto inputs = engine::FindObjectsOfType<Physics::InputController>();
    return inputs.empty() ? 0.f : inputs.front()->BoostForce.Value();
}

// Blends along the signed difference between the angles, and does not wrap the result. From 350 to
// 10 the difference is 20, so t = 0.5 gives 360 rather than the 180 of a plain blend.
float LerpAngle(float from, float to, float t) { return from + engine::math::DeltaAngle(from, to) * t; }

// ---- base -------------------------------------------------------------------------------------

std::string RoverShadowBaseItem::ItemName() const {
    // The parent's name sets apart equally named parts on different parents, which matters because
    // the recorder refuses repeated item names. Item "B" under parent "A" becomes "A+B".
    if (auto* p = _parent.Get()) return p->Name() + "+" + Name();
    return Name();
}

// Key and value are joined without a separator and each entry ends in ';', the last one too: keys
// x and y with values 150 and -20 give "x150;y-20;". Nothing is escaped, so neither keys nor
// values may contain ';'.
std::string RoverShadowBaseItem::ParamsToString(const Params& params) {
    std::string out;
    for (const auto& [k, v] : params) out.append(k).append(v).push_back(';');
    return out;
}

Params RoverShadowBaseItem::TakeParams() const {
    const auto* t = GetTransform();
    const auto p = t->LocalPosition();
    // A broken part is recognised by its layer. The cockpit is exempt and reports state 0 even on
    // that layer, so its own samples do not hide it during playback.
    const bool broken = GetGameObject()->Layer() == Presets::LayerPresets::BrokenRoverPhysicParts && !IsCockpit;
    return {{PREF_X_COORD, Hundredths(p.x)},
            {PREF_Y_COORD, Hundredths(p.y)},
            {PREF_ROTATION, std::to_string(WholeDegrees(t->LocalEulerAngles().z))},
            {PREF_STATE, broken ? "1" : "0"}};
}

// Copies the live pose without rounding it; hide keeps the default of ShadowStep, since visibility
// is not read here.
ShadowStep RoverShadowBaseItem::CurrentStep() const {
    ShadowStep s;
    s.position = GetTransform()->LocalPosition();
    s.angles = GetTransform()->LocalEulerAngles();
    return s;
}

// Starts as a copy of the given step, so a coordinate or angle absent from the sample holds its
// earlier value. If a tag occurs twice, the later entry wins.
ShadowStep RoverShadowBaseItem::MakeSequence(const Sample& sample, const ShadowStep& current) const {
    ShadowStep s = current;
    // Hiding is not inherited from the earlier step: it takes an 's' entry with the value 1 in
    // this very sample.
    s.hide = false;
    for (const auto& e : sample) {
        if (e.empty()) continue;
        const std::string_view rest = std::string_view(e).substr(1);
        switch (e[0]) {
            case 'x': s.position.x = FloatRounding::ToFloatFromIntStr(rest); break;
            case 'y': s.position.y = FloatRounding::ToFloatFromIntStr(rest); break;
            case 'r': s.angles.z = static_cast<float>(IntOf(rest)); break;
            case 's': s.hide = IntOf(rest) == 1; break;
            // Entries of derived items arrive here too and are passed over. A new tag that begins
            // with x, y, r or s would be caught by the cases above instead.
            default: break;
        }
    }
    return s;
}

// Blends position and angles only; hide waits for OnStepComplete, so a part that breaks stays
// visible until its step has ended.
void RoverShadowBaseItem::ApplyStep(const ShadowStep& from, const ShadowStep& to, float t) {
    auto* tr = GetTransform();
    tr->SetLocalPosition(engine::Vector3::Lerp(from.position, to.position, t));
    tr->SetLocalEulerAngles({LerpAngle(from.angles.x, to.angles.x, t), LerpAngle(from.angles.y, to.angles.y, t),
                             LerpAngle(from.angles.z, to.angles.z, t)});
}

void RoverShadowBaseItem::OnStepComplete(const ShadowStep& step) {
    // Works in one direction: a later step with hide false does not switch the object back on.
    if (step.hide) GetGameObject()->SetActive(false);
}

// ---- wheels -----------------------------------------------------------------------------------

Params RoverShadowSimpleWheelItem::TakeParams() const {
    Params p = RoverShadowBaseItem::TakeParams();
    for (size_t i = 0; i < _wheels.size(); ++i) {
        const auto* w = _wheels[i].Get();
        // An empty slot still writes an entry, with angle 0. The index comes before the tag, so
        // the entry starts with a digit and the base decoder ignores it.
        const float angle = w ? engine::math::Repeat360(ZAngle(w)) : 0.f;
        p.emplace_back(std::to_string(i) + PREF_WHEEL_ROTATION, Hundredths(angle));
    }
    return p;
}

ShadowStep RoverShadowSimpleWheelItem::CurrentStep() const {
    ShadowStep s = RoverShadowBaseItem::CurrentStep();
    // Missing wheels get an empty value rather than being left out, so that positions in the list
    // keep matching _wheels.
    for (const auto& w : _wheels) s.wheels.push_back(w ? std::optional<float>(ZAngle(w.Get())) : std::nullopt);
    return s;
}

ShadowStep RoverShadowSimpleWheelItem::MakeSequence(const Sample& sample, const ShadowStep& current) const {
    ShadowStep s = RoverShadowBaseItem::MakeSequence(sample, current);
    // Earlier wheel angles are dropped on purpose of the decode: a wheel without an entry in this
    // sample has no target, and ApplyStep then leaves it as it stands.
    s.wheels.assign(_wheels.size(), std::nullopt);
    for (const auto& e : sample) {
        const size_t w = e.find('w');
        // Accepts one 'w' with text on both sides. "1w9000" sets wheel 1 from "9000", while "w5",
        // "2w" and "1w2w3" are skipped without an error.
        if (w == std::string::npos || w == 0 || w + 1 >= e.size() || e.find('w', w + 1) != std::string::npos) continue;
        int64_t index = 0;
        // The index is tested for being negative before the cast, as a negative number would turn
        // into a huge unsigned one.
        if (!ParseInt(std::string_view(e).substr(0, w), index) || index < 0 || size_t(index) >= _wheels.size()) continue;
        s.wheels[size_t(index)] = FloatRounding::ToFloatFromIntStr(std::string_view(e).substr(w + 1));
    }
    return s;
}

void RoverShadowSimpleWheelItem::ApplyStep(const ShadowStep& from, const ShadowStep& to, float t) {
    RoverShadowBaseItem::ApplyStep(from, to, t);
    for (size_t i = 0; i < _wheels.size() && i < to.wheels.size(); ++i) {
        auto* w = _wheels[i].Get();
        if (!w || !to.wheels[i]) continue;
        // Without a recorded start angle the blend begins at the wheel's present angle, read anew
        // on each call.
        const float a = i < from.wheels.size() && from.wheels[i] ? *from.wheels[i] : ZAngle(w);
        SetZAngle(w, LerpAngle(a, *to.wheels[i], t));
    }
}

Params RoverShadowWheelWithHubItem::TakeParams() const {
    Params p = RoverShadowSimpleWheelItem::TakeParams();
    // A wheel without a hub writes no hub entry at all, unlike an empty wheel slot.
    if (auto* h = _hub.Get()) p.emplace_back(PREF_HUB_ROTATION, Hundredths(engine::math::Repeat360(ZAngle(h))));
    return p;
}

ShadowStep RoverShadowWheelWithHubItem::CurrentStep() const {
    ShadowStep s = RoverShadowSimpleWheelItem::CurrentStep();
    if (auto* h = _hub.Get()) s.hub = ZAngle(h);
    return s;
}

ShadowStep RoverShadowWheelWithHubItem::MakeSequence(const Sample& sample, const ShadowStep& current) const {
    ShadowStep s = RoverShadowSimpleWheelItem::MakeSequence(sample, current);
    // With no 'h' entry the hub is sent to 0, not left where it was. If there are several, the
    // first one counts.
    s.hub = 0.f;
    for (const auto& e : sample)
        if (!e.empty() && e[0] == 'h') {
            s.hub = FloatRounding::ToFloatFromIntStr(std::string_view(e).substr(1));
            break;
        }
    return s;
}

void RoverShadowWheelWithHubItem::ApplyStep(const ShadowStep& from, const ShadowStep& to, float t) {
    RoverShadowSimpleWheelItem::ApplyStep(from, to, t);
    // The present hub angle stands in when the starting step has none; a target without a hub
    // value leaves the hub alone.
    if (auto* h = _hub.Get(); h && to.hub) SetZAngle(h, LerpAngle(from.hub.value_or(ZAngle(h)), *to.hub, t));
}

// ---- propeller ----------------------------------------------------------------------------------

Params RoverShadowPropellerItem::TakeParams() const {
    Params p = RoverShadowBaseItem::TakeParams();
    if (auto* pr = _propeller.Get()) {
        // A race propeller turns its blade about x by squashing the blade's look; the shadow's
        // blade turns about x.
        const auto* spin = GetGameObject()->GetComponent<Physics::RoverPartPropellerSpecialPhysics>();
        // Without the propeller physics component the angle comes from the blade's own transform.
        const float angle = spin ? spin->bladeAngle : pr->GetTransform()->LocalEulerAngles().x;
        p.emplace_back(PREF_PROPELLER_ROTATION, Hundredths(engine::math::Repeat360(angle)));
    }
    return p;
}

ShadowStep RoverShadowPropellerItem::CurrentStep() const {
    ShadowStep s = RoverShadowBaseItem::CurrentStep();
    if (auto* pr = _propeller.Get()) s.propeller = pr->GetTransform()->LocalEulerAngles().x;
    return s;
}

// The copied step brings its propeller angle along, so a sample without a 'p' entry holds the
// earlier angle; the hub, by contrast, falls back to 0.
ShadowStep RoverShadowPropellerItem::MakeSequence(const Sample& sample, const ShadowStep& current) const {
    ShadowStep s = RoverShadowBaseItem::MakeSequence(sample, current);
    for (const auto& e : sample)
        if (!e.empty() && e[0] == 'p') {
            s.propeller = FloatRounding::ToFloatFromIntStr(std::string_view(e).substr(1));
            break;
        }
    return s;
}

void RoverShadowPropellerItem::ApplyStep(const ShadowStep& from, const ShadowStep& to, float t) {
    RoverShadowBaseItem::ApplyStep(from, to, t);
    auto* pr = _propeller.Get();
    if (!pr || !to.propeller) return;
    auto* tr = pr->GetTransform();
    const auto e = tr->LocalEulerAngles();
    // Only x is blended; y and z are written back as read, so the blade keeps its mounting angle.
    tr->SetLocalEulerAngles({LerpAngle(from.propeller.value_or(e.x), *to.propeller, t), e.y, e.z});
}

// ---- toggle ---------------------------------------------------------------------------------------

Params RoverShadowToggleItem::TakeParams() const {
    Params p = RoverShadowBaseItem::TakeParams();
    // The boost is one value shared by all toggles, so unbroken toggles sampled at the same boost
    // record the same state. A broken one records off whatever the boost is.
    const bool on = GetGameObject()->Layer() != Presets::LayerPresets::BrokenRoverPhysicParts && CurrentBoostForce() > 0;
    p.emplace_back(PREF_TOGGLE_ON, on ? "1" : "0");
    return p;
}

ShadowStep RoverShadowToggleItem::MakeSequence(const Sample& sample, const ShadowStep& current) const {
    ShadowStep s = RoverShadowBaseItem::MakeSequence(sample, current);
    s.toggleOn = false;
    for (const auto& e : sample)
        if (!e.empty() && e[0] == 't') {
            // Compares the whole entry, so "t1" means on and anything else starting with 't' means
            // off, as does a sample without such an entry.
            s.toggleOn = e == "t1";
            break;
        }
    return s;
}

// Keeps the two objects in opposite states and calls SetActive just where the state differs.
// Either object may be missing.
void RoverShadowToggleItem::Show(bool on) {
    if (auto* o = _stateOn.Get(); o && o->ActiveSelf() != on) o->SetActive(on);
    if (auto* o = _stateOff.Get(); o && o->ActiveSelf() == on) o->SetActive(!on);
}

void RoverShadowToggleItem::OnStepComplete(const ShadowStep& step) {
    // An on/off state cannot be blended, so it switches when the step ends.
    Show(step.toggleOn);
    RoverShadowBaseItem::OnStepComplete(step);
}

// Ends in the off look even if the last sample was on.
void RoverShadowToggleItem::OnSequenceComplete() { Show(false); }

// ---- airbag -------------------------------------------------------------------------------------

namespace {

// The pieces of the first entry that starts with `key`, split on the key (empty pieces dropped);
// none when no entry starts with it.
std::optional<std::vector<std::string_view>> KeyedPieces(const Sample& sample, const std::string& key) {
    // The first match is used, and the key for slot 1 also begins the entry of slot 10. Finding
    // the right one therefore relies on TakeParams writing the slots in ascending order.
    for (const auto& e : sample) {
        if (e.compare(0, key.size(), key) != 0) continue;
        std::vector<std::string_view> out;
        std::string_view rest(e);
        // With key "K0", the entry "K0150K0-20" yields an empty piece before the first key, which
        // is dropped, then "150" and "-20". The pieces are views into the sample's strings and
        // must not outlive it.
        while (!rest.empty()) {
            const size_t at = rest.find(key);
            const std::string_view piece = rest.substr(0, at);
            if (!piece.empty()) out.push_back(piece);
            if (at == std::string_view::npos) break;
            rest.remove_prefix(at + key.size());
        }
        return out;
    }
    return std::nullopt;
}

std::vector<std::string_view> Pieces(const Sample& sample, const std::string& key, size_t need) {
    auto pieces = KeyedPieces(sample, key);
    // Too few pieces counts as a missing entry, so callers may index up to need - 1 without
    // checking.
    if (!pieces || pieces->size() < need) throw std::runtime_error("the airbag sample has no entry " + key);
    return *pieces;
}

}  // namespace

Params RoverShadowAirbagItem::TakeParams() const {
    Params p = RoverShadowBaseItem::TakeParams();
    for (size_t i = 0; i < _spriteRendererList.size(); ++i) {
        const auto* sr = _spriteRendererList[i].Get();
        if (!sr) continue;
        const std::string n = std::to_string(i);
        const std::string size = SPRITE_RENDERER_SIZE + n, pos = SPRITE_POSITION + n, rot = SPRITE_ROTATION + n;
        const auto local = sr->GetTransform()->LocalPosition();
        // The key doubles as the separator between the two numbers: with key "K0", 150 and -20
        // become "K0150K0-20" once key and value are joined.
        p.emplace_back(size, Hundredths(sr->size.x) + size + Hundredths(sr->size.y));
        p.emplace_back(pos, Hundredths(local.x) + pos + Hundredths(local.y));
        p.emplace_back(rot, Hundredths(engine::math::Repeat360(sr->GetTransform()->LocalEulerAngles().z)));
    }
    return p;
}

ShadowStep RoverShadowAirbagItem::CurrentStep() const {
    ShadowStep s = RoverShadowBaseItem::CurrentStep();
    for (const auto& ref : _spriteRendererList) {
        ShadowStep::SpritePose pose;
        if (const auto* sr = ref.Get()) {
            const auto local = sr->GetTransform()->LocalPosition();
            pose = {sr->size, {local.x, local.y}, sr->GetTransform()->LocalEulerAngles().z};
        }
        // A slot without a renderer adds a default pose, which keeps the indices in line with
        // _spriteRendererList.
        s.sprites.push_back(pose);
    }
    return s;
}

ShadowStep RoverShadowAirbagItem::MakeSequence(const Sample& sample, const ShadowStep& current) const {
    ShadowStep s = RoverShadowBaseItem::MakeSequence(sample, current);
    s.sprites.resize(_spriteRendererList.size());
    for (size_t i = 0; i < _spriteRendererList.size(); ++i) {
        // Empty slots are skipped because TakeParams writes nothing for them. A slot that has a
        // renderer must find all three of its entries, otherwise Pieces throws; wheels are more
        // lenient.
        if (!_spriteRendererList[i]) continue;
        const std::string n = std::to_string(i);
        const auto size = Pieces(sample, SPRITE_RENDERER_SIZE + n, 2);
        const auto pos = Pieces(sample, SPRITE_POSITION + n, 2);
        const auto rot = Pieces(sample, SPRITE_ROTATION + n, 1);
        auto& pose = s.sprites[i];
        pose.size = {FloatRounding::ToFloatFromIntStr(size[0]), FloatRounding::ToFloatFromIntStr(size[1])};
        pose.position = {FloatRounding::ToFloatFromIntStr(pos[0]), FloatRounding::ToFloatFromIntStr(pos[1])};
        pose.rotation = FloatRounding::ToFloatFromIntStr(rot[0]);
    }
    return s;
}

void RoverShadowAirbagItem::ApplyStep(const ShadowStep& from, const ShadowStep& to, float t) {
    RoverShadowBaseItem::ApplyStep(from, to, t);
    // The size grows evenly; place and turn take the engine's default ease.
    const float eased = float(engine::tween::DefaultEase().Evaluate(t));
    for (size_t i = 0; i < _spriteRendererList.size() && i < to.sprites.size(); ++i) {
        auto* sr = _spriteRendererList[i].Get();
        if (!sr) continue;
        // If the starting step lacks this sprite, the target serves as the start too, so the
        // sprite takes its final pose at once.
        const ShadowStep::SpritePose a = i < from.sprites.size() ? from.sprites[i] : to.sprites[i];
        const auto& b = to.sprites[i];
        sr->size = a.size + (b.size - a.size) * t;
        auto* tr = sr->GetTransform();
        // Samples hold just x and y, so the depth is taken from the live transform to keep the
        // sprite's place in z.
        const float z = tr->LocalPosition().z;
        const engine::Vector2 p = a.position + (b.position - a.position) * eased;
        tr->SetLocalPosition({p.x, p.y, z});
        tr->SetLocalEulerAngles({0, 0, LerpAngle(a.rotation, b.rotation, eased)});
    }
}

// ---- chain ----------------------------------------------------------------------------------------

void RoverShadowChainItem::Start() {
    // The speed is handed to the material once; changing the field afterwards does not reach the
    // material through this code.
    if (auto* line = lineRenderer.Get()) line->GetMaterial().SetFloat("_Speed", float(speed));
}

// ---- registration ---------------------------------------------------------------------------------

void RegisterShadowComponents() {
    // The lists of derived items repeat the base fields they carry, so a field added to a base
    // item has to be added to each derived list that needs it.
    engine::RegisterComponent<RoverShadowBaseItem>("RoverShadowBaseItem", [](engine::Fields<RoverShadowBaseItem>& f) {
        f.Add("_parent", &RoverShadowBaseItem::_parent);
    });
    engine::RegisterComponent<RoverShadowSimpleWheelItem>("RoverShadowSimpleWheelItem", [](engine::Fields<RoverShadowSimpleWheelItem>& f) {
        f.Add("_parent", &RoverShadowBaseItem::_parent).Add("_wheels", &RoverShadowSimpleWheelItem::_wheels);
    });
    engine::RegisterComponent<RoverShadowWheelWithHubItem>("RoverShadowWheelWithHubItem", [](engine::Fields<RoverShadowWheelWithHubItem>& f) {
        f.Add("_parent", &RoverShadowBaseItem::_parent)
            .Add("_wheels", &RoverShadowSimpleWheelItem::_wheels)
            .Add("_hub", &RoverShadowWheelWithHubItem::_hub);
    });
    engine::RegisterComponent<RoverShadowPropellerItem>("RoverShadowPropellerItem", [](engine::Fields<RoverShadowPropellerItem>& f) {
        f.Add("_parent", &RoverShadowBaseItem::_parent).Add("_propeller", &RoverShadowPropellerItem::_propeller);
    });
    engine::RegisterComponent<RoverShadowToggleItem>("RoverShadowToggleItem", [](engine::Fields<RoverShadowToggleItem>& f) {
        f.Add("_parent", &RoverShadowBaseItem::_parent)
            .Add("_stateOn", &RoverShadowToggleItem::_stateOn)
            .Add("_stateOff", &RoverShadowToggleItem::_stateOff);
    });
    engine::RegisterComponent<RoverShadowAirbagItem>("RoverShadowAirbagItem", [](engine::Fields<RoverShadowAirbagItem>& f) {
        f.Add("_parent", &RoverShadowBaseItem::_parent).Add("_spriteRendererList", &RoverShadowAirbagItem::_spriteRendererList);
    });
    engine::RegisterComponent<RoverShadowChainItem>("RoverShadowChainItem", [](engine::Fields<RoverShadowChainItem>& f) {
        f.Add("lineRenderer", &RoverShadowChainItem::lineRenderer).Add("speed", &RoverShadowChainItem::speed);
    });
    // The leading :: is needed because this type is declared outside the namespace.
    engine::RegisterComponent<::RoverShadowTrackItem>("RoverShadowTrackItem", [](engine::Fields<::RoverShadowTrackItem>& f) {
        f.Add("trackLineRenderer", &::RoverShadowTrackItem::trackLineRenderer)
            .Add("wheel", &::RoverShadowTrackItem::wheel)
            .Add("trackPoints", &::RoverShadowTrackItem::trackPoints)
            .Add("rotationMultiplier", &::RoverShadowTrackItem::rotationMultiplier);
    });
}

}  // namespace Zelv::ReplaySystem

// ---- caterpillar track (no namespace: the track part's shadow template names it so) --------------------

void RoverShadowTrackItem::Start() {
    // Remembers the starting angle so that the first FixedUpdate scrolls by the turn made since
    // then, not by the wheel's whole angle.
    if (auto* w = wheel.Get()) oldRotationZ = w->GetTransform()->LocalEulerAngles().z;
}

void RoverShadowTrackItem::FixedUpdate() {
    auto* line = trackLineRenderer.Get();
    auto* w = wheel.Get();
    if (!line || !w) return;
    auto& material = line->GetMaterial();
    const engine::Vector2 offset = material.GetTextureOffset("_MainTex");
    const float z = w->GetTransform()->LocalEulerAngles().z;
    // Scrolls the texture by the wheel's turn since the last call and drops whole repeats. With an
    // offset of 0.95, a turn of 10 and a multiplier of 0.01, the sum 1.05 becomes 0.05. A negative
    // sum keeps its sign.
    material.SetTextureOffset("_MainTex", {std::fmod(offset.x + (z - oldRotationZ) * rotationMultiplier, 1.f), offset.y});
    oldRotationZ = z;
    // The count is set before the positions so that each index written below exists. A missing
    // track point still takes up its index, but its position is not written.
    line->SetPositionCount(int(trackPoints.size()));
    for (size_t i = 0; i < trackPoints.size(); ++i)
        if (auto* p = trackPoints[i].Get()) line->SetPosition(int(i), p->GetTransform()->Position());
}
