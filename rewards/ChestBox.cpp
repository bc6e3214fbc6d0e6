/*
 * Builds the opening of a chest as a chain of tween phases, each of which turns a progress running
 * from 0 to 1 into scales, positions and alphas by evaluating curves. ChestOpenPhases strings the
 * main phases together, while the item pop and item glow are separate phases whose duration the
 * caller supplies. Durations are handed to the tweens when a sequence is built, but curves are
 * read on every update, so ApplyData belongs before building. Callbacks that touch the chest reach
 * it through a Ref and do nothing once that yields null.
 */
#include "rewards/ChestBox.h"

#include "engine/base/JsonDocument.h"
#include "engine/base/Time.h"
#include "engine/tween/Tweens.h"
#include "ui/InterfaceSounds.h"
#include "ui/widgets/CountingText.h"
#include "ui/widgets/Particles.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <stdexcept>

using engine::Vector2;
using engine::Vector3;
using engine::tween::Sequence;
using engine::tween::Tweens;
using Zelv::UI::InterfaceClip;
using Zelv::UI::InterfaceSounds;
namespace eui = engine::ui;

namespace {

const Vector3 kOne{1, 1, 1};
const Vector3 kUp{0, 1, 0};

// A phase: `start` when the progress tween starts, `update` with every new progress value.
Sequence Phase(float duration, std::function<void()> start, std::function<void(float)> update) {
    auto s = Tweens::NewSequence();
    auto progress = Tweens::Value(0, 1, duration, std::move(update));
    // An empty start is left unregistered, because calling an empty std::function throws;
    // GetItemJumpGlow passes none.
    if (start) progress.OnStart(std::move(start));
    s.Append(progress);
    return s;
}

// The scale and alpha helpers accept null, so the phases can pass optional parts of the chest
// unchecked and a missing part is just not animated.
void SetScale(eui::RectTransform* r, Vector3 s) {
    if (r) r->GetTransform()->SetLocalScale(s);
}
void SetScale(eui::CanvasGroup* g, Vector3 s) {
    if (g) g->GetTransform()->SetLocalScale(s);
}
void SetAlpha(eui::CanvasGroup* g, float a) {
    if (g) g->alpha = a;
}
// Plays a particle system with its children: a burst of each one's particle budget.
void PlayParticles(Zelv::UI::UIParticleSystem* p) {
    if (!p) return;
    for (auto* s : p->GetGameObject()->GetComponentsInChildren<Zelv::UI::UIParticleSystem>(false)) s->Emit(s->maxParticles);
}
void StopParticles(Zelv::UI::UIParticleSystem* p) {
    if (!p) return;
    for (auto* s : p->GetGameObject()->GetComponentsInChildren<Zelv::UI::UIParticleSystem>(true)) s->Stop(false);
}

}  // namespace

// Only x and y are carried over; z is 0, and a null rect gives the origin.
Vector3 UIChestComponent::WorldPosition(const eui::RectTransform* r) {
    if (!r) return {};
    const Vector2 p = r->Position();
    return {p.x, p.y, 0};
}

// Converts the world point into the parent's space through the inverse of its matrix. Without a
// parent, or when the matrix has no inverse (a zero scale, for example), world x and y are used as
// local values unchanged. World z is ignored.
void UIChestComponent::SetWorldPosition(eui::RectTransform* r, Vector3 world) {
    if (!r) return;
    Vector2 local{world.x, world.y};
    if (auto* parent = r->Parent())
        if (auto inverse = parent->WorldMatrix().Inverse()) local = inverse->Apply(local);
    r->SetLocalPivotPosition(local);
}

eui::RectTransform* UIChestComponent::BoxRect() const { return eui::RectOf(GetGameObject()); }

// Falls back from the card anchor to the bounds of the box itself, and to an empty rect if the
// chest has no rect either.
eui::Rect UIChestComponent::CardPosition() const {
    if (auto* r = _cardPosition.Get()) return r->WorldBounds();
    return BoxRect() ? BoxRect()->WorldBounds() : eui::Rect{};
}

// Restores just the offset and scale of body and lid. The position and scale of the box and the
// alphas of its groups keep what the last phase left.
void UIChestComponent::ResetChest() {
    for (auto* r : {_bodyTransform.Get(), _lidTransform.Get()})
        if (r) {
            r->SetAnchoredPosition({0, 0});
            r->GetTransform()->SetLocalScale(kOne);
        }
}

Sequence UIChestComponent::GetJumpSequence(Vector3 finishPosition, bool openFirstFromRaceStats) {
    struct State {
        Vector3 s0, p0, dS, dP;
    };
    // The start callback fills this state and the update callback reads it. Both outlive this
    // function, hence the shared ownership.
    auto st = std::make_shared<State>();
    engine::Ref<UIChestComponent> self(this);
    const Vector3 startScale = openFirstFromRaceStats ? _jumpStartScaleFromRaceStat : kOne;
    return Phase(
        _jumpDuration,
        [self, st, startScale, finishPosition] {
            auto* c = self.Get();
            if (!c) return;
            st->s0 = startScale;
            // The start position is read when the jump begins, not when the sequence is built, so
            // moving the box in between is respected.
            st->p0 = WorldPosition(c->BoxRect());
            st->dS = c->targetScale - st->s0;
            st->dP = finishPosition - st->p0;
            InterfaceSounds::Play(InterfaceClip::ChestDrop);
        },
        [self, st](float p) {
            auto* c = self.Get();
            if (!c) return;
            const Vector3 jump{c->_jumpCurveJumpX.Evaluate(p), c->_jumpCurveJumpY.Evaluate(p), 0};
            // Straight travel plus a hop on top. Going from x 100 to 300 with a position curve at
            // 0.5, a jumpX curve at 0.1 and a height of 50 gives 100 + 100 + 5 = 205. The box
            // lands exactly on the finish only if the position curve ends at 1 and both jump
            // curves end at 0.
            SetWorldPosition(c->BoxRect(), st->p0 + st->dP * c->_jumpCurvePosition.Evaluate(p) + jump * c->_jumpHeight);
            // x and y blend from the start scale to targetScale, each by its own curve: from 0.5
            // to 1.5 at curve value 0.25 gives 0.75. z stays at the start value until the impact
            // phase sets it.
            SetScale(c->BoxRect(), {st->s0.x + st->dS.x * c->_jumpScaleCurveX.Evaluate(p),
                                    st->s0.y + st->dS.y * c->_jumpScaleCurveY.Evaluate(p), st->s0.z});
            SetAlpha(c->_chestShadow.Get(), c->_jumpShadowAlphaCurve.Evaluate(p));
        });
}

Sequence UIChestComponent::GetImpactSequence() {
    engine::Ref<UIChestComponent> self(this);
    return Phase(
        _impactDuration,
        [self] {
            if (auto* c = self.Get()) PlayParticles(c->_chestImpactParticles.Get());
        },
        [self](float p) {
            // These curves give the x and y scale outright, not as factors of targetScale. Their
            // first values should match the scale the jump ends with, or the box visibly snaps.
            if (auto* c = self.Get())
                SetScale(c->BoxRect(), {c->_impactScaleCurveX.Evaluate(p), c->_impactScaleCurveY.Evaluate(p), c->targetScale.z});
        });
}

Sequence UIChestComponent::GetLidLightBlink() {
    auto s = Tweens::NewSequence();
    for (const auto& blink : _lidBlinks) {
        engine::Ref<UIChestComponent> self(this);
        engine::Ref<eui::Image> image = blink;
        // One tween per image, all joined so that they blink together. Only the alpha is written,
        // which leaves the tint of the image alone.
        s.Join(Tweens::Value(0, 1, _blinkDuration, [self, image](float p) {
            auto* c = self.Get();
            auto* i = image.Get();
            if (c && i) i->color.a = c->_lidBlinkCurve.Evaluate(p);
        }));
    }
    // With no images to blink, an empty interval keeps the phase at its normal length, so the
    // timing of the later phases does not shift.
    if (_lidBlinks.empty()) s.AppendInterval(_blinkDuration);
    return s;
}

Sequence UIChestComponent::GetPrewarm() {
    auto lid0 = std::make_shared<Vector2>();
    engine::Ref<UIChestComponent> self(this);
    return Phase(
        _prewarmDuration,
        [self, lid0] {
            // The resting offset of the lid is taken at the start of the phase; the lid jump is
            // added to it, so the updates do not accumulate.
            if (auto* c = self.Get(); c && c->_lidTransform) *lid0 = c->_lidTransform->anchoredPosition;
        },
        [self, lid0](float p) {
            auto* c = self.Get();
            if (!c) return;
            // The particles leave on the frame before the progress passes their time.
            const float step = c->_prewarmDuration > 0 ? float(engine::Time::deltaTime) / c->_prewarmDuration : 1;
            // step estimates how far the next frame will advance. With a 0.5 s prewarm and 0.02 s
            // frames it is 0.04, so for an emit time of 0.5 a progress of 0.48 emits (0.52 is past
            // it), while 0.44 is too early and 0.52 too late.
            if (p < c->_lidParticlesEmitTime && p + step > c->_lidParticlesEmitTime) PlayParticles(c->_lidParticles.Get());
            SetScale(c->_bodyTransform.Get(), kOne * c->_bodyScaleCurve.Evaluate(p));
            SetScale(c->_lidTransform.Get(), kOne * c->_lidScaleCurve.Evaluate(p));
            if (auto* lid = c->_lidTransform.Get())
                lid->SetAnchoredPosition(*lid0 + Vector2{0, c->_lidJumpHeight * c->_lidJumpCurve.Evaluate(p)});
        });
}

namespace {
// The flash group at the argument q of its curves; `sign` turns the rotation's direction.
void ApplyFlash(UIChestComponent& c, float q, float sign) {
    auto* g = c._lidFlashGroup.Get();
    if (!g) return;
    g->alpha = c._lidFlashGroupAlphaCurve.Evaluate(q);
    // The group unwinds towards 0 degrees as the curve nears 1: from 90 degrees, a curve value of
    // 0.25 leaves 67.5 and a value of 1 leaves none.
    g->GetTransform()->SetEulerAngles({0, 0, sign * c._lidFlashGroupInitZRotation * (1 - c._lidFlashGroupRotateCurve.Evaluate(q))});
    g->GetTransform()->SetLocalScale(kOne * c._lidFlashGroupScaleCurve.Evaluate(q));
}
}  // namespace

Sequence UIChestComponent::GetLidFlash() {
    engine::Ref<UIChestComponent> self(this);
    return Phase(
        _lidFlashDuration, [] { InterfaceSounds::Play(InterfaceClip::ChestOpen); },
        [self](float p) {
            auto* c = self.Get();
            if (!c) return;
            const float d = c->_lidFlashDuration, g = c->_lidFlashGroupDuration;
            SetScale(c->_lidTransform.Get(), kOne * c->_lidScaleCurveLidFlash.Evaluate(p));
            SetScale(c->_bodyTransform.Get(), {c->_bodyScaleXCurveLidFlash.Evaluate(p), c->_bodyScaleYCurveLidFlash.Evaluate(p), 1});
            // d * p is the elapsed time, so q is negative until g seconds have passed, then climbs
            // to 1 at the end. With d = 1 and g = 0.4, p = 0.4 gives 0, p = 0.7 gives 0.5 and p =
            // 1 gives 1. Equal durations would divide by zero, so q is then fixed at 1.
            const float q = d != g ? (d * p - g) / (d - g) : 1;
            ApplyFlash(*c, q, 1);
        });
}

Sequence UIChestComponent::GetLidFinalJump() {
    // These three steps run while the sequence is being built, before any phase plays. In the full
    // opening they hide the trail and stop the glow ahead of the first jump; the start callback
    // below turns them on again.
    SetAlpha(_lidTrailGroup.Get(), 0);
    StopParticles(_bodyTrailParticleSystem.Get());
    if (auto* glow = _bodyInternalGlowAnimation.Get()) glow->Kill();
    engine::Ref<eui::Canvas> canvas;
    // The canvas is looked up through the parent at build time, so the box must already be in its
    // hierarchy when this is called.
    if (auto* r = BoxRect(); r && r->Parent()) canvas = r->Parent()->GetCanvas();
    struct State {
        Vector3 l0, v;
    };
    auto st = std::make_shared<State>();
    engine::Ref<UIChestComponent> self(this);
    return Phase(
        _lidJumpDuration,
        [self, st, canvas] {
            auto* c = self.Get();
            if (!c) return;
            // Read only now because the prewarm phase may have moved the lid.
            st->l0 = WorldPosition(c->_lidTransform.Get());
            SetAlpha(c->_lidTrailGroup.Get(), 1);
            PlayParticles(c->_bodyTrailParticleSystem.Get());
            if (auto* cv = canvas.Get()) {
                auto* cr = eui::RectOf(cv->GetGameObject());
                // Multiplying by the lossy scale turns the canvas height from local into world
                // units.
                const float height = cr->Size().y * cr->GetTransform()->LossyScale().y;
                // The lid travels to a point one canvas height above the canvas position. A canvas
                // at y 500 with a height of 1000 and a lid at y 300 give a travel of 1200, ending
                // at y 1500 when the curve reaches 1. x moves to that of the canvas as well.
                st->v = WorldPosition(cr) + kUp * height - st->l0;
            } else {
                // Without a canvas there is no distance to cover, so the lid stays where it is
                // while the rest of the phase plays.
                st->v = {};
            }
            if (auto* glow = c->_bodyInternalGlowAnimation.Get())
                glow->DoSizeAnimation(engine::tween::EaseType::InOutCubic, engine::tween::EaseType::OutBack, -1).Play();
        },
        [self, st](float p) {
            auto* c = self.Get();
            if (!c) return;
            SetScale(c->_bodyTransform.Get(), {c->_bodyFinalJumpScaleX.Evaluate(p), c->_bodyFinalJumpScaleY.Evaluate(p), 1});
            SetWorldPosition(c->_lidTransform.Get(), st->l0 + st->v * c->_lidFinalJumpCurve.Evaluate(p));
            if (auto* trail = c->_lidTrailGroup.Get()) {
                auto* r = eui::RectOf(trail->GetGameObject());
                const float k = std::clamp(c->_lidTrailSizeCurve.Evaluate(p), 0.f, 1.f);
                // The trail keeps its width; _lidTrailSize holds the two ends of its height, not a
                // width and a height. From 100 to 500, k = 0.25 gives 200. The clamp keeps an
                // overshooting curve within those ends.
                r->SetSizeDelta({r->sizeDelta.x, c->_lidTrailSize.x + (c->_lidTrailSize.y - c->_lidTrailSize.x) * k});
            }
            const float g = c->_lidFlashGroupDuration;
            // Runs the flash backwards with the opposite rotation. q starts at 1, where
            // GetLidFlash left it, and drops to 0 after g seconds: with a 0.5 s jump and g = 0.25,
            // p = 0.25 gives 0.5 and p = 0.5 gives 0. After that it goes negative. A g of 0 goes
            // straight to 0 instead of dividing by it.
            ApplyFlash(*c, g > 0 ? 1 - c->_lidJumpDuration * p / g : 0, -1);
        });
}

Sequence UIChestComponent::GetItemPop(float duration) {
    engine::Ref<UIChestComponent> self(this);
    return Phase(
        duration, [] { InterfaceSounds::Play(InterfaceClip::ChestCardFly); },
        [self](float p) {
            if (auto* c = self.Get())
                SetScale(c->_bodyTransform.Get(), {c->_bodyItemPopScaleX.Evaluate(p), c->_bodyItemPopScaleY.Evaluate(p), 1});
        });
}

Sequence UIChestComponent::GetItemJumpGlow(float duration) {
    engine::Ref<UIChestComponent> self(this);
    // Both glow layers follow the same progress, each with its own alpha and scale curves. Nothing
    // has to be captured first, since the curves give absolute values.
    return Phase(duration, nullptr, [self](float p) {
        auto* c = self.Get();
        if (!c) return;
        SetAlpha(c->_bodyItemJumpGlowGroup.Get(), c->_bodyItemJumpGlowAlphaCurve.Evaluate(p));
        SetAlpha(c->_bodyItemJumpInternalGlowGroup.Get(), c->_bodyItemJumpInternalGlowAlphaCurve.Evaluate(p));
        SetScale(c->_bodyItemJumpGlowGroup.Get(), kOne * c->_bodyItemJumpGlowScaleCurve.Evaluate(p));
        SetScale(c->_bodyItemJumpInternalGlowGroup.Get(), kOne * c->_bodyItemJumpInternalScaleCurve.Evaluate(p));
    });
}

// The order matters: a phase picks up positions when it starts, so it continues from where the one
// before it stopped. The final jump in particular takes over the flash group at the value the lid
// flash ends on.
Sequence ChestOpenPhases(UIChestComponent& chest, Vector3 finishPosition, bool openFirstFromRaceStats) {
    auto s = Tweens::NewSequence();
    s.Append(chest.GetJumpSequence(finishPosition, openFirstFromRaceStats));
    s.Append(chest.GetImpactSequence());
    s.Append(chest.GetLidLightBlink());
    s.Append(chest.GetPrewarm());
    s.Append(chest.GetLidFlash());
    s.Append(chest.GetLidFinalJump());
    return s;
}

// Overrides the fields named in the JSON object and leaves the others as they are. Bad input
// throws std::invalid_argument. Fields are written key by key, so those handled before a bad key
// keep their new values.
void UIChestComponent::ApplyData(const std::string& json) {
    std::string why;
    const auto j = engine::json::ParseDocument(json, &why);
    if (j.is_discarded()) throw std::invalid_argument("the chest box data is not valid JSON (" + why + ")");
    if (!j.is_object()) throw std::invalid_argument("the chest box data is not an object");
    using C = UIChestComponent;
    // Each table maps a JSON key to the member it fills. A new tunable of either type needs a row
    // here, otherwise its key is rejected as unknown.
    static const std::pair<const char*, float C::*> floats[] = {
        {"jumpDuration", &C::_jumpDuration}, {"jumpHeight", &C::_jumpHeight}, {"impactDuration", &C::_impactDuration},
        {"blinkDuration", &C::_blinkDuration}, {"prewarmDuration", &C::_prewarmDuration}, {"lidJumpHeight", &C::_lidJumpHeight},
        {"lidParticlesEmitTime", &C::_lidParticlesEmitTime}, {"lidFlashDuration", &C::_lidFlashDuration},
        {"lidFlashGroupDuration", &C::_lidFlashGroupDuration}, {"lidFlashGroupInitZRotation", &C::_lidFlashGroupInitZRotation},
        {"lidJumpDuration", &C::_lidJumpDuration}};
    static const std::pair<const char*, Curve C::*> curves[] = {
        {"jumpCurvePosition", &C::_jumpCurvePosition}, {"jumpCurveJumpX", &C::_jumpCurveJumpX},
        {"jumpCurveJumpY", &C::_jumpCurveJumpY}, {"jumpScaleCurveX", &C::_jumpScaleCurveX},
        {"jumpScaleCurveY", &C::_jumpScaleCurveY}, {"jumpShadowAlphaCurve", &C::_jumpShadowAlphaCurve},
        {"impactScaleCurveX", &C::_impactScaleCurveX}, {"impactScaleCurveY", &C::_impactScaleCurveY},
        {"lidBlinkCurve", &C::_lidBlinkCurve}, {"bodyScaleCurve", &C::_bodyScaleCurve}, {"lidScaleCurve", &C::_lidScaleCurve},
        {"lidJumpCurve", &C::_lidJumpCurve}, {"lidScaleCurveLidFlash", &C::_lidScaleCurveLidFlash},
        {"bodyScaleXCurveLidFlash", &C::_bodyScaleXCurveLidFlash}, {"bodyScaleYCurveLidFlash", &C::_bodyScaleYCurveLidFlash},
        {"lidFlashGroupAlphaCurve", &C::_lidFlashGroupAlphaCurve}, {"lidFlashGroupRotateCurve", &C::_lidFlashGroupRotateCurve},
        {"lidFlashGroupScaleCurve", &C::_lidFlashGroupScaleCurve}, {"lidFinalJumpCurve", &C::_lidFinalJumpCurve},
        {"bodyFinalJumpScaleX", &C::_bodyFinalJumpScaleX}, {"bodyFinalJumpScaleY", &C::_bodyFinalJumpScaleY},
        {"lidTrailSizeCurve", &C::_lidTrailSizeCurve}, {"bodyItemPopScaleX", &C::_bodyItemPopScaleX},
        {"bodyItemPopScaleY", &C::_bodyItemPopScaleY}, {"bodyItemJumpGlowAlphaCurve", &C::_bodyItemJumpGlowAlphaCurve},
        {"bodyItemJumpGlowScaleCurve", &C::_bodyItemJumpGlowScaleCurve},
        {"bodyItemJumpInternalGlowAlphaCurve", &C::_bodyItemJumpInternalGlowAlphaCurve},
        {"bodyItemJumpInternalScaleCurve", &C::_bodyItemJumpInternalScaleCurve}};
    // Integers and decimals both pass; strings and booleans are refused, even those that look like
    // numbers.
    auto number = [](const nlohmann::json& v, const std::string& key) {
        if (!v.is_number()) throw std::invalid_argument("chest box " + key + " must be a number");
        return v.get<float>();
    };
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const auto& v = it.value();
        bool known = false;
        for (auto& [name, field] : floats)
            if (key == name) {
                const float f = number(v, key);
                // The name of the key decides the range: any float whose key contains "Duration"
                // must be 0 or more, while others such as jumpHeight may be negative.
                if (key.find("Duration") != std::string::npos && f < 0)
                    throw std::invalid_argument("chest box " + key + " must not be below 0");
                this->*field = f, known = true;
            }
        for (auto& [name, field] : curves)
            if (key == name) {
                // The conversion error is thrown again with the key in front, so the message tells
                // which curve is malformed. The field keeps its old curve in that case.
                try {
                    this->*field = v.get<Curve>();
                } catch (const std::exception& e) {
                    throw std::invalid_argument("chest box " + key + ": " + e.what());
                }
                known = true;
            }
        // The array must have exactly n entries, which makes the fixed indexing below valid.
        auto vector = [&](int n) {
            if (!v.is_array() || int(v.size()) != n) throw std::invalid_argument("chest box " + key + " must be " + std::to_string(n) + " numbers");
            std::vector<float> out;
            for (const auto& x : v) out.push_back(number(x, key));
            return out;
        };
        if (key == "jumpStartScaleFromRaceStat") {
            auto f = vector(3);
            _jumpStartScaleFromRaceStat = {f[0], f[1], f[2]}, known = true;
        } else if (key == "targetScale") {
            auto f = vector(3);
            targetScale = {f[0], f[1], f[2]}, known = true;
        } else if (key == "lidTrailSize") {
            auto f = vector(2);
            _lidTrailSize = {f[0], f[1]}, known = true;
        }
        // A misspelt key stops the load here instead of silently leaving a default in place.
        if (!known) throw std::invalid_argument("unknown chest box key: " + key);
    }
}
