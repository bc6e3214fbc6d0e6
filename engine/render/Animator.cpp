/*
 * Builds animation controllers from JSON and plays them on game objects. FromText parses and
 * checks a document, Get loads one by name and remembers the result, and SetController gives an
 * animator its own copy of the parameters. After that a frame runs from Update into Advance, which
 * moves the clock of the current state, looks for a transition that holds and ends in Apply,
 * directly or through Enter. Controllers are shared and read-only during playback, while parameter
 * values, state name and time belong to one animator.
 */
#include "engine/render/Animator.h"

#include "engine/base/JsonDocument.h"
#include "engine/base/Log.h"
#include "engine/base/Paths.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Transform.h"
#include "engine/render/SpriteRenderer.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>

namespace engine::render {
namespace {

std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>>& Cache() {
    static std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> cache;
    return cache;
}

const char* kKnownProperties[] = {"position.x", "position.y", "rotation", "scale", "scale.x", "scale.y",
                                  "color.r", "color.g", "color.b", "color.a", "active"};

bool KnownProperty(const std::string& p) {
    // The prefix is 9 characters long, so the size test refuses a bare "material." with no name
    // after it.
    if (p.rfind("material.", 0) == 0 && p.size() > 9) return true;
    for (auto* k : kKnownProperties)
        if (p == k) return true;
    return false;
}

}  // namespace

// Sections are read in dependency order: states look up clips, and transitions look up states and
// parameters, so moving a section up would make valid names unknown. The first fault ends the load
// and nothing partial is returned.
std::shared_ptr<AnimatorController> AnimatorController::FromText(std::string name, std::string_view json, std::string* error) {
    auto fail = [&](const std::string& what) -> std::shared_ptr<AnimatorController> {
        if (error) *error = name + ": " + what;
        return nullptr;
    };
    std::string why;
    auto doc = engine::json::ParseDocument(json, &why);
    if (doc.is_discarded()) return fail("not valid JSON (" + why + ")");
    if (!doc.is_object()) return fail("not a JSON object");
    auto c = std::make_shared<AnimatorController>();
    c->name = name;
    try {
        // Kept in a local because items() refers to the object it was called on; a temporary would
        // be gone before the loop body ran. The clips and states below do the same.
        const nlohmann::json parametersDoc = doc.value("parameters", nlohmann::json::object());
        for (auto& [pname, p] : parametersDoc.items()) {
            auto type = EnumParse<AnimatorParameterType>(p.value("type", "Float"));
            if (!type) return fail("parameter " + pname + ": unknown type " + p.value("type", ""));
            // Values of all four types are stored as float, so a default of true becomes 1 and
            // false becomes 0. Without a default the parameter starts at 0.
            float def = p.contains("default") ? (p["default"].is_boolean() ? (p["default"].get<bool>() ? 1.f : 0.f) : p["default"].get<float>()) : 0.f;
            c->parameters[pname] = {*type, def};
        }
        const nlohmann::json clipsDoc = doc.value("clips", nlohmann::json::object());
        for (auto& [cname, j] : clipsDoc.items()) {
            AnimationClip clip;
            clip.name = cname;
            clip.length = j.value("length", 1.f);
            // Written as a negated test so that NaN fails too. The length is later a divisor and
            // the modulus for looping, which a zero would break.
            if (!(clip.length > 0) || !std::isfinite(clip.length)) return fail("clip " + cname + ": length must be a number above 0");
            clip.loop = j.value("loop", true);
            clip.frameRate = j.value("frameRate", 12.f);
            if (!(clip.frameRate > 0) || clip.frameRate > 1000) return fail("clip " + cname + ": frameRate must be above 0 and at most 1000");
            for (auto& f : j.value("frames", nlohmann::json::array())) {
                auto sprite = Sprites::Get(f.get<std::string>());
                if (!sprite) return fail("clip " + cname + ": no sprite " + f.get<std::string>());
                clip.frames.push_back(sprite);
            }
            for (auto& t : j.value("tracks", nlohmann::json::array())) {
                AnimationTrack track;
                track.path = t.value("path", "");
                track.property = t.value("property", "");
                if (!KnownProperty(track.property)) return fail("clip " + cname + ": property \"" + track.property + "\" cannot be animated");
                std::vector<tween::Keyframe> keys;
                // A key needs a time and a value; at() throws on a shorter one and the catch below
                // turns that into a load failure. The third and fourth numbers are optional and
                // default to 0.
                for (auto& k : t.at("curve"))
                    keys.push_back({k.at(0).get<float>(), k.at(1).get<float>(), k.size() > 2 ? k[2].get<float>() : 0.f,
                                    k.size() > 3 ? k[3].get<float>() : 0.f});
                track.curve = tween::AnimationCurve(std::move(keys));
                clip.tracks.push_back(std::move(track));
            }
            c->clips[cname] = std::move(clip);
        }
        const nlohmann::json statesDoc = doc.value("states", nlohmann::json::object());
        for (auto& [sname, j] : statesDoc.items()) {
            AnimatorState s;
            s.name = sname;
            s.speed = j.value("speed", 1.f);
            if (!std::isfinite(s.speed)) return fail("state " + sname + ": speed is not a number in range");
            // A state may have no clip. It then poses nothing and its normalised time stays 0, so
            // an exit time above 0 is not reached there.
            if (j.contains("clip")) {
                auto it = c->clips.find(j["clip"].get<std::string>());
                if (it == c->clips.end()) return fail("state " + sname + ": no clip " + j["clip"].get<std::string>());
                s.clip = &it->second;
            }
            c->states[sname] = s;
        }
        // The map is sorted by name, so the fallback is the alphabetically first state, not the
        // first one listed: with "Run" written before "Idle", the default is "Idle".
        c->defaultState = doc.value("defaultState", c->states.empty() ? "" : c->states.begin()->first);
        if (!c->defaultState.empty() && !c->states.count(c->defaultState)) return fail("no default state " + c->defaultState);
        for (auto& j : doc.value("transitions", nlohmann::json::array())) {
            AnimatorTransition t;
            t.from = j.value("from", "Any");
            t.to = j.at("to").get<std::string>();
            if (t.from != "Any" && !c->states.count(t.from)) return fail("transition from unknown state " + t.from);
            if (!c->states.count(t.to)) return fail("transition to unknown state " + t.to);
            if (j.contains("exitTime") && !j["exitTime"].is_null()) t.exitTime = j["exitTime"].get<float>();
            for (auto& k : j.value("conditions", nlohmann::json::array())) {
                AnimatorCondition cond;
                cond.parameter = k.at("parameter").get<std::string>();
                if (!c->parameters.count(cond.parameter)) return fail("condition on unknown parameter " + cond.parameter);
                auto mode = EnumParse<AnimatorConditionMode>(k.value("mode", "If"));
                if (!mode) return fail("unknown condition mode " + k.value("mode", ""));
                cond.mode = *mode;
                cond.threshold = k.value("threshold", 0.f);
                t.conditions.push_back(cond);
            }
            // With nothing to wait for, such a transition would hold at the first check and cut
            // its source state short every time.
            if (t.conditions.empty() && !t.exitTime) return fail("transition to " + t.to + " has neither conditions nor an exit time");
            c->transitions.push_back(std::move(t));
        }
    } catch (const std::exception& e) {
        // Missing required keys and values of the wrong type throw inside the JSON library; they
        // end up here as ordinary load errors with the library's text.
        return fail(e.what());
    }
    // Clip pointers into the map stay valid: the map is not changed after the states were made.
    return c;
}

std::shared_ptr<const AnimatorController> AnimatorController::Get(std::string_view name) {
    auto& cache = Cache();
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    const auto file = paths::ContentDir() / "Render" / "animators" / (std::string(name) + ".json");
    std::ifstream in(file);
    std::shared_ptr<const AnimatorController> c;
    if (!in) {
        log::Errorf("AnimatorController.Get: no controller \"{}\" ({})", name, file.string());
    } else {
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        c = FromText(std::string(name), text.str(), &error);
        if (!c) log::Errorf("AnimatorController.Get: {}", error);
    }
    // Failures are cached as well. A missing or malformed controller is logged once, and later
    // calls return nullptr without touching the disk, so a file corrected while running is not
    // picked up.
    cache.emplace(std::string(name), c);
    return c;
}

// Parameter values are copied, so animators that share a controller don't change each other's.
// Setting a controller drops earlier values and the current state, even if it is the same
// controller. With no default state the animator stays idle until Play is called.
void Animator::SetController(std::shared_ptr<const AnimatorController> c) {
    _controller = std::move(c);
    _values.clear();
    _state.clear();
    if (!_controller) return;
    _values = _controller->parameters;
    if (!_controller->defaultState.empty()) Enter(_controller->defaultState, 0);
}

// The type must match as well as the name, which keeps SetFloat from writing to a trigger, for
// instance. The pointer leads into this animator's own values and is used at once by the setters.
AnimatorController::Parameter* Animator::Find(std::string_view name, AnimatorParameterType type, const char* what) {
    auto it = _values.find(name);
    if (it == _values.end() || it->second.type != type) {
        log::Errorf("Animator.{}: {} has no {} parameter \"{}\"", what, Name(), EnumName(type), name);
        return nullptr;
    }
    return &it->second;
}

void Animator::SetFloat(std::string_view n, float v) {
    if (auto* p = Find(n, AnimatorParameterType::Float, "SetFloat")) p->value = v;
}
void Animator::SetInt(std::string_view n, int v) {
    if (auto* p = Find(n, AnimatorParameterType::Int, "SetInteger")) p->value = float(v);
}
void Animator::SetBool(std::string_view n, bool v) {
    if (auto* p = Find(n, AnimatorParameterType::Bool, "SetBool")) p->value = v ? 1.f : 0.f;
}
void Animator::SetTrigger(std::string_view n) {
    if (auto* p = Find(n, AnimatorParameterType::Trigger, "SetTrigger")) p->value = 1;
}
void Animator::ResetTrigger(std::string_view n) {
    if (auto* p = Find(n, AnimatorParameterType::Trigger, "ResetTrigger")) p->value = 0;
}
// Reads don't check the type, which lets Advance test parameters of any type through this one
// method. An unknown name gives 0 without a log entry, unlike the setters.
float Animator::GetFloat(std::string_view n) const {
    auto it = _values.find(n);
    return it == _values.end() ? 0 : it->second.value;
}
// Rounds to the nearest whole number instead of cutting off, so a float parameter at 2.6 reads as
// 3.
int Animator::GetInt(std::string_view n) const { return int(std::lround(GetFloat(n))); }
bool Animator::GetBool(std::string_view n) const { return GetFloat(n) != 0; }

// The state must exist in the controller, since at() throws otherwise; Play checks this and
// FromText has checked the transition targets. The pose is applied right away, so a change shows
// without waiting for the next Update. Start time is a fraction of the clip: 0.5 in a 2 second
// clip starts at 1 second.
void Animator::Enter(const std::string& state, float normalizedTime) {
    _state = state;
    const AnimatorState& s = _controller->states.at(state);
    _time = s.clip ? normalizedTime * s.clip->length : 0;
    Apply();
}

// Playing the state that is already current restarts it at the given time. Transitions are not
// consulted, and triggers stay as they are.
void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    if (!_controller || !_controller->states.count(state)) {
        log::Errorf("Animator.Play: {} has no state \"{}\"", Name(), state);
        return;
    }
    if (layer != 0) log::Warningf("Animator.Play: {}: only layer 0 exists; played on it", Name());
    Enter(std::string(state), normalizedTime);
}

// The time is not wrapped or clamped here. At 3 seconds into a 2 second clip the result is 1.5,
// whether or not the clip loops, so an exit time of 0.9 remains met during later loops while time
// runs forward.
float Animator::NormalizedTime() const {
    if (!_controller || _state.empty()) return 0;
    const AnimatorState& s = _controller->states.at(_state);
    return s.clip ? _time / s.clip->length : 0;
}

void Animator::Advance(float dt) {
    if (!_controller || _state.empty()) return;
    const AnimatorState& s = _controller->states.at(_state);
    // The animator's speed and the state's speed multiply: a dt of 0.02 with speeds 2 and 0.5
    // moves the clock by 0.02. A negative product runs the clip backwards.
    _time += dt * speed * s.speed;
    // The first transition that holds is taken.
    const float norm = NormalizedTime();
    for (const AnimatorTransition& t : _controller->transitions) {
        // A transition that names its own state as both ends passes this test and restarts the
        // state when it holds; the next line bars that for "Any" alone.
        if (t.from != "Any" && t.from != _state) continue;
        if (t.from == "Any" && t.to == _state) continue;  // no re-entry of the state it is in
        if (t.exitTime && norm < *t.exitTime) continue;
        bool ok = true;
        // All conditions must hold, and the first that fails ends the check. An empty list leaves
        // ok true, so the exit time alone decides.
        for (const AnimatorCondition& c : t.conditions) {
            float v = GetFloat(c.parameter);
            switch (c.mode) {
                case AnimatorConditionMode::If: ok = v != 0; break;
                case AnimatorConditionMode::IfNot: ok = v == 0; break;
                case AnimatorConditionMode::Greater: ok = v > c.threshold; break;
                case AnimatorConditionMode::Less: ok = v < c.threshold; break;
                // Exact comparison, meant for whole numbers; a float parameter that was computed
                // may miss its threshold by a tiny amount.
                case AnimatorConditionMode::Equals: ok = v == c.threshold; break;
                case AnimatorConditionMode::NotEqual: ok = v != c.threshold; break;
            }
            if (!ok) break;
        }
        if (!ok) continue;
        // Triggers are cleared once the whole transition has been accepted. One that is set while
        // its transition is still blocked, by an exit time for example, stays set and can fire in
        // a later frame.
        for (const AnimatorCondition& c : t.conditions) {
            auto it = _values.find(c.parameter);
            if (it != _values.end() && it->second.type == AnimatorParameterType::Trigger) it->second.value = 0;
        }
        // At most one transition is taken per call. The new state starts at 0, and any time by
        // which the old one overran is dropped.
        Enter(t.to, 0);
        return;
    }
    Apply();
}

void Animator::Apply() {
    const AnimatorState& s = _controller->states.at(_state);
    const AnimationClip* clip = s.clip;
    if (!clip) return;
    float t = _time;
    // fmod keeps the sign of its first argument, so backwards play needs the extra step: -0.25 in
    // a 1 second clip becomes 0.75.
    if (clip->loop) t = std::fmod(t, clip->length), t = t < 0 ? t + clip->length : t;
    else t = std::clamp(t, 0.f, clip->length);
    if (!clip->frames.empty()) {
        if (auto* r = GetComponent<SpriteRenderer>()) {
            // At 12 frames a second, 0.5 seconds selects frame 6. If the clip has just 4 frames
            // the index is held at 3, so the last sprite stays until the clip loops; the frames
            // don't repeat within one pass. The clamp also covers a clip that rests at its very
            // end.
            int frame = std::clamp(int(t * clip->frameRate), 0, int(clip->frames.size()) - 1);
            r->SetSprite(clip->frames[size_t(frame)]);
        }
    }
    for (const AnimationTrack& track : clip->tracks) {
        // The child is looked up by path on every call, so one added or renamed later is found. A
        // path that leads nowhere skips the track without a log entry.
        Transform* target = track.path.empty() ? GetTransform() : GetTransform()->Find(track.path);
        if (!target) continue;
        const float v = track.curve.Evaluate(t);  // curve time in seconds of the clip
        const std::string& p = track.property;
        // Read anew for each track, so a track that sets one axis keeps the others, including what
        // an earlier track in the same pass has written.
        Vector3 pos = target->LocalPosition(), scale = target->LocalScale();
        if (p == "position.x") pos.x = v, target->SetLocalPosition(pos);
        else if (p == "position.y") pos.y = v, target->SetLocalPosition(pos);
        else if (p == "rotation") target->SetLocalEulerAngles({0, 0, v});
        else if (p == "scale") target->SetLocalScale({v, v, scale.z});
        else if (p == "scale.x") scale.x = v, target->SetLocalScale(scale);
        else if (p == "scale.y") scale.y = v, target->SetLocalScale(scale);
        else if (p == "active") target->GetGameObject()->SetActive(v > 0.5f);
        else if (auto* r = target->GetGameObject()->GetComponent<SpriteRenderer>()) {
            // Adding 0.5 rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 1 gives
            // 255.5, cut to 255. The clamp comes first so that a curve overshooting 0..1 can't
            // wrap around.
            auto byte = [](float f) { return uint8_t(std::clamp(f, 0.f, 1.f) * 255 + 0.5f); };
            if (p == "color.r") r->color.r = byte(v);
            else if (p == "color.g") r->color.g = byte(v);
            else if (p == "color.b") r->color.b = byte(v);
            else if (p == "color.a") r->color.a = byte(v);
            else if (p.rfind("material.", 0) == 0) r->GetMaterial().SetFloat(p.substr(9), v);
        }
    }
}

void Animator::DeclareFields(Fields<Animator>& f) { f.Add("controller", &Animator::controller).Add("speed", &Animator::speed); }

void Animator::Awake() {
    // A controller set in code before Awake takes precedence over the name in the field. The field
    // is read here once, so changing it later has no effect by itself.
    if (!_controller && !controller.empty()) SetController(AnimatorController::Get(controller));
}

void Animator::Update() { Advance(float(engine::Time::deltaTime)); }

}  // namespace engine::render
