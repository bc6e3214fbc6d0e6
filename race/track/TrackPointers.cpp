/*
 * Chooses a track pointer's look by biome, stands it on the ground and celebrates the moment the
 * rover passes the best distance. PutOnPosition looks for ground around PointerPosition, and the
 * landing places, turns and shows the object; a miss lowers PointerPosition for the next call. The
 * mileage text is built from that same PointerPosition.x, so the position has to be set before
 * Start or ResetAnimation writes the text. ResetAnimation arms the celebration and starts the
 * bobbing, and the first rover collider to enter the trigger runs Cross, which stays locked until
 * the next reset.
 */
#include "race/track/TrackPointers.h"

#include "core/flow/FlowServices.h"
#include "core/toolkit/Presets.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tweens.h"
#include "rover/race/RaceServices.h"
#include "rover/race/RoverBlackBox.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zelv::Track {

namespace {

using engine::tween::Tweens;
namespace tw = engine::tween;

// Falls back to the enum's value 0 when there is no player progress or the active mission belongs
// to no location.
Data::BiomeType CurrentBiome() {
    auto* progress = Flow::PlayerProgress();
    if (!progress) return static_cast<Data::BiomeType>(0);
    auto location = Data::GameLocationsManager::Instance().GetLocationByMissionID(progress->ActiveCompanyMissionID());
    return location ? location->Biome : static_cast<Data::BiomeType>(0);
}

// Adding 0.5 before the cast rounds to the nearest byte: 0.65 gives 165.75, then 166.25, stored as
// 166. The clamp comes first, so an alpha outside 0..1 cannot wrap round in the byte.
uint8_t AlphaByte(float a) { return uint8_t(std::clamp(a, 0.f, 1.f) * 255.f + 0.5f); }

void SetAlpha(engine::render::SpriteRenderer* r, float a) {
    if (r) r->color.a = AlphaByte(a);
}

// A tween of a renderer's alpha.
tw::TweenOf<float> Fade(engine::render::SpriteRenderer* r, float to, double time) {
    // Both lambdas test the Ref on every call, so a null renderer still yields a tween that takes
    // its full time and changes nothing. Cross relies on this to keep its timing when a part is
    // unset.
    engine::Ref<engine::render::SpriteRenderer> ref = r;
    return Tweens::To<float>([ref] { return ref ? float(ref->color.a) / 255.f : 0.f; }, [ref](const float& a) { SetAlpha(ref.Get(), a); }, to, time);
}

// Scales x and y to the same value and brings z to 1. Without a renderer it runs its time with no
// effect, like Fade.
tw::TweenOf<engine::Vector3> ScaleTo(engine::render::SpriteRenderer* r, float to, double time) {
    engine::Ref<engine::Transform> t = r ? r->GetTransform() : nullptr;
    return Tweens::To<engine::Vector3>([t] { return t ? t->LocalScale() : engine::Vector3{1, 1, 1}; },
                                       [t](const engine::Vector3& v) { if (t) t->SetLocalScale(v); }, {to, to, 1}, time);
}

void SetScale(engine::render::SpriteRenderer* r, float s) {
    if (r) r->GetTransform()->SetLocalScale({s, s, 1});
}

}  // namespace

// ---- biome looks --------------------------------------------------------------------------------

void TrackPointer::OnCreate() { SetBiome(CurrentBiome()); }

// Swaps the shown visual for the one of the given biome. The disable flag blocks the first choice
// made in OnCreate too, so such a pointer keeps whatever its objects show.
void TrackPointer::SetBiome(BiomeType type) {
    if (type == _currentType || _isDisableBiomeSwap) return;
    // The old visual is hidden before the new one is shown, so an object shared by two biomes ends
    // up active.
    if (auto* shown = _currentContainer.Get()) shown->SetActive(false);
    engine::GameObject* visual = nullptr;
    switch (type) {
        case BiomeType::Terra: visual = _terraVisual.Get(); break;
        case BiomeType::Sand: visual = _sandVisual.Get(); break;
        case BiomeType::Ice: visual = _iceVisual.Get(); break;
        case BiomeType::Cave: visual = _caveVisual.Get(); break;
        case BiomeType::Acid: visual = _acidVisual.Get(); break;
        case BiomeType::Xmas: visual = _xmasVisual.Get(); break;
        case BiomeType::Halloween: visual = _halloweenVisual.Get(); break;
        default: return;  // no look for it: nothing is shown, the stored biome stays
    }
    // The biome is stored even if its visual is unset; the container is then null and the next
    // swap has nothing to hide.
    _currentType = type;
    _currentContainer = visual;
    if (visual) visual->SetActive(true);
}

// ---- standing on the ground ---------------------------------------------------------------------

std::optional<engine::RaycastHit2D> GroundedTrackPointer::TryFindGround(uint32_t terrainMask) const {
    // The ray runs straight down from 100 above the pointer to 100 below it: at y = 10 it covers
    // 110 to -90. Trigger colliders count as well as solid ones.
    const engine::Vector2 at = PointerPosition;
    auto hits = engine::Physics2D::RaycastAll({at.x, at.y + 100}, {0, -1}, 200,
                                              engine::QueryFilter2D{terrainMask, engine::QueryTriggers::Collide});
    std::optional<engine::RaycastHit2D> best;
    float bestDistance = std::numeric_limits<float>::infinity();
    // Takes the hit nearest the pointer, not the topmost one. With the pointer at y = 10 and hits
    // at 40 and 8, the one at 8 wins, so something overhead does not lift the pointer. Squared
    // distances are enough for comparing; no hit leaves the result empty.
    for (const auto& hit : hits) {
        const float dx = hit.point.x - at.x, dy = hit.point.y - at.y;
        const float d = dx * dx + dy * dy;
        if (d < bestDistance) bestDistance = d, best = hit;  // the first of equals stays
    }
    return best;
}

// Sets the object on the hit point, leans it to the slope, lifts it by its offset and only then
// shows it, so it never appears in its old place.
void GroundedTrackPointer::LandingOnGround(const engine::RaycastHit2D& hit) {
    auto* t = GetTransform();
    t->SetPosition({PointerPosition.x, hit.point.y, 0});
    if (!_isDisableRotation && hit.collider) {
        const auto normal = hit.collider->GetTransform()->TransformDirection({hit.normal.x, hit.normal.y, 0});
        const auto up = t->Up();
        // The signed angle from the object's present up direction to the surface normal, in
        // degrees: up at 90 and a normal at 120 give a turn of 30. It is applied on top of the
        // current rotation, so landing again on the same slope adds nothing.
        const float turn = (std::atan2(normal.y, normal.x) - std::atan2(up.y, up.x)) * 180.f / float(M_PI);
        t->SetRotation(engine::Quaternion::AboutZ(turn) * t->Rotation());
    }
    const bool onFluid = hit.collider && Presets::LayerHelper::IsFluid(hit.collider->GetGameObject());
    // Up is read after the turn, so the offset runs along the leaned axis and not straight up.
    // With rotation disabled it follows the object's own up.
    t->SetPosition(t->Position() + t->Up() * (onFluid ? _yOffsetFromWater : _yOffsetFromGround));
    GetGameObject()->SetActive(true);
}

void GroundedTrackPointer::PutOnPosition(uint32_t terrainMask) {
    WaitingForShow = false;
    if (auto hit = TryFindGround(terrainMask)) {
        LandingOnGround(*hit);
        return;
    }
    // The next call starts its ray at the height this one was centred on and reaches 100 further
    // down: after a miss at y = 10 it searches from 10 to -190.
    PointerPosition.y -= 100;
}

// ---- the best run's celebration -----------------------------------------------------------------

std::string BestMileageAnimation::MileageText() const {
    // Cuts the fraction off and does not round: 1234.9 reads "1234m". Without a pointer the text
    // is "0m".
    const float x = _groundedTrackPointer ? _groundedTrackPointer->PointerPosition.x : 0.f;
    return std::to_string(static_cast<long long>(std::trunc(x))) + "m";
}

void BestMileageAnimation::WriteMileage() {
    auto* row = _milageText.Get();
    if (!row) return;
    auto* t = row->GetTransform();
    while (t->ChildCount() > 0) {
        auto* child = t->GetChild(0)->GetGameObject();
        // Detaching the child is what makes ChildCount fall and the loop end, whether or not
        // Destroy takes effect at once.
        child->GetTransform()->SetParent(nullptr, false);
        engine::Destroy(child);
    }
    const std::string text = MileageText();
    constexpr float advance = 0.26f;
    // Centres the row on its parent. For "123m" the left end is -0.26 * 3 / 2 = -0.39, and the
    // characters stand at -0.39, -0.13, 0.13 and 0.39. The text always ends in "m", so size() - 1
    // cannot wrap below zero.
    const float left = -advance * float(text.size() - 1) / 2;
    for (size_t i = 0; i < text.size(); ++i) {
        auto* c = engine::GameObject::Create(std::string("Char_") + text[i], row);
        c->GetTransform()->SetLocalPosition({left + advance * float(i), 0, 0});
        auto* r = c->AddComponent<engine::render::SpriteRenderer>();
        r->sprite = engine::render::SpriteRef(text[i] == 'm' ? std::string("Track/unit_m") : "Fx/digit_" + std::string(1, text[i]));
        r->SetSortingLayer("Track");
        r->sortingOrder = 7;
    }
    // The new characters take on the alpha last set, so rewriting the text does not change how
    // faded it looks.
    SetTextAlpha(_textAlpha);
}

// Remembers the alpha as well as applying it: the tweens read it back as their start value, and
// WriteMileage gives it to new characters.
void BestMileageAnimation::SetTextAlpha(float a) {
    _textAlpha = a;
    if (auto* row = _milageText.Get())
        for (auto* r : row->GetComponentsInChildren<engine::render::SpriteRenderer>(true)) r->color.a = AlphaByte(a);
}

// Writes the text only; the bobbing begins with ResetAnimation.
void BestMileageAnimation::Start() { WriteMileage(); }

// The letter blinks are sequences of their own, started from a callback inside the crossing, so
// killing the crossing alone would leave them running.
void BestMileageAnimation::KillAllAnimations() {
    _idleSequence.Kill();
    _crossSequence.Kill();
    for (auto& s : _letterSequences) s.Kill();
    _letterSequences.clear();
}

// Bobs 0.5 up and back without end, 1.5 seconds a cycle. The move is relative, so it swings from
// wherever the object stands when this is called; place it first.
void BestMileageAnimation::Idle() {
    KillAllAnimations();
    engine::Ref<engine::Transform> t = GetTransform();
    _idleSequence = Tweens::NewSequence();
    _idleSequence.Append(Tweens::To<engine::Vector3>([t] { return t ? t->Position() : engine::Vector3{}; },
                                                     [t](const engine::Vector3& v) { if (t) t->SetPosition(v); },
                                                     {0, 0.5f, 0}, 0.75)
                             .SetRelative());
    _idleSequence.SetLoops(-1, tw::LoopType::Yoyo).SetLink(*this);
}

void BestMileageAnimation::ResetAnimation() {
    _isActive = false;
    // Stops a running crossing before the looks are restored, or its tweens would overwrite them
    // on the next step.
    KillAllAnimations();
    for (const auto& l : _recordTitleList)
        if (auto* r = l.Get()) {
            r->color = _greyColor.WithAlpha(255);
            r->GetTransform()->SetLocalScale({1, 1, 1});
        }
    SetTextAlpha(0.65f);
    SetAlpha(_starObject.Get(), 1);
    SetAlpha(_whiteStarObject.Get(), 0);
    SetScale(_whiteStarObject.Get(), 1);
    SetAlpha(_arrowObject.Get(), 1);
    WriteMileage();
    Idle();
}

// One letter's flash: after the delay it jumps to 1.35 size in white, shrinks back in 0.2 seconds,
// then turns yellow in another 0.2.
void BestMileageAnimation::LetterBlink(engine::render::SpriteRenderer* letter, float delay) {
    if (!letter) return;
    engine::Ref<engine::render::SpriteRenderer> ref = letter;
    const engine::Color yellow = _yellowColor;
    auto seq = Tweens::NewSequence();
    seq.AppendInterval(delay);
    seq.AppendCallback([ref] {
        if (!ref) return;
        ref->GetTransform()->SetLocalScale({1.35f, 1.35f, 1});
        // Only the colour is changed and the alpha kept, because the title's fade can overlap a
        // late blink. The fade starts 0.75 seconds after the blinks are launched, while the ninth
        // letter blinks from 0.40 to 0.80.
        const uint8_t a = ref->color.a;
        ref->color = engine::Color::White;
        ref->color.a = a;
    });
    seq.Append(ScaleTo(letter, 1, 0.2).SetEase(tw::EaseType::OutCubic));
    seq.Append(Tweens::Value(0, 1, 0.2, [ref, yellow](float k) {
                   if (!ref) return;
                   const uint8_t a = ref->color.a;
                   ref->color = engine::Color::Lerp(engine::Color::White, yellow, k);
                   ref->color.a = a;
               }).SetEase(tw::EaseType::OutCubic));
    seq.SetLink(*this);
    _letterSequences.push_back(seq);
}

// The star spins and swells for 0.3 seconds and settles by 0.35, when the letters start to blink
// and the white star bursts until 0.7. After a pause the title fades from 1.1 to 1.85, then
// everything else rises and fades until 2.6.
void BestMileageAnimation::Cross() {
    _isActive = true;
    // Ends the bobbing, which would otherwise compete with the final rise for the object's
    // position.
    KillAllAnimations();
    if (auto* sounds = Physics::RaceServices().sounds) sounds->PlayAudioEffect(Physics::Sounds::TypeSfx, NewRecordSound);
    auto* star = _starObject.Get();
    auto* white = _whiteStarObject.Get();
    engine::Ref<engine::Transform> starT = star ? star->GetTransform() : nullptr;
    auto seq = Tweens::NewSequence();
    seq.AppendCallback([this] { SetTextAlpha(0); });
    // A full turn the long way round.
    seq.Append(Tweens::Value(0, -360, 0.3, [starT](float deg) { if (starT) starT->SetLocalRotation(engine::Quaternion::AboutZ(deg)); }));
    seq.Join(ScaleTo(star, 1.5f, 0.25));
    seq.Join(Fade(white, 1, 0.25).SetEase(tw::EaseType::InQuart));
    seq.Append(ScaleTo(star, 1, 0.05));
    seq.Join(Tweens::To<float>([this] { return TextAlpha(); }, [this](const float& a) { SetTextAlpha(a); }, 1, 0.05));
    seq.AppendCallback([this, white] {
        // The white star has faded in at its own scale; it is set to 1 here so that the burst to
        // 2.5 starts from there.
        SetScale(white, 1);
        for (size_t i = 0; i < _recordTitleList.size(); ++i) LetterBlink(_recordTitleList[i].Get(), float(i) * 0.05f);
    });
    seq.Append(ScaleTo(white, 2.5f, 0.35));
    seq.Join(Fade(white, 0, 0.35));
    seq.AppendInterval(0.4);
    // The first letter present appends its fade and the others join it, so all fade together. With
    // no letters nothing is appended and the rise follows the pause directly.
    bool first = true;
    for (const auto& l : _recordTitleList) {
        if (!l) continue;
        auto fade = Fade(l.Get(), 0, 0.75).SetEase(tw::EaseType::OutCubic);
        if (first) seq.Append(fade); else seq.Join(fade);
        first = false;
    }
    engine::Ref<engine::Transform> self = GetTransform();
    seq.Append(Tweens::To<engine::Vector3>([self] { return self ? self->Position() : engine::Vector3{}; },
                                           [self](const engine::Vector3& v) { if (self) self->SetPosition(v); }, {0, 5, 0}, 0.75)
                   .SetRelative()
                   .SetEase(tw::EaseType::OutCubic));
    seq.Join(Tweens::To<float>([this] { return TextAlpha(); }, [this](const float& a) { SetTextAlpha(a); }, 0, 0.75)
                 .SetEase(tw::EaseType::OutCubic));
    for (auto* r : {star, white, _arrowObject.Get()})
        if (r) seq.Join(Fade(r, 0, 0.75).SetEase(tw::EaseType::OutCubic));
    seq.SetLink(*this);
    _crossSequence = seq;
}

void BestMileageAnimation::OnTriggerEnter2D(engine::Collider2D* other) {
    // A rover may have several colliders entering one after another; the flag lets just the first
    // start the celebration, until ResetAnimation clears it.
    if (_isActive || !other) return;
    auto* go = other->GetGameObject();
    // Both tests must pass: the collider's layer, and a RoverBlackBox on the object or above it.
    if (!Presets::LayerHelper::IsRoverAndHero(go) || !go->GetComponentInParent<Physics::RoverBlackBox>()) return;
    Cross();
}

void RegisterTrackPointerComponents() {
    // The fields both pointer types share, in a generic lambda because each type's Fields object
    // has a different type. The strings are separate from the member names, so renaming a member
    // does not change the name it is registered under.
    auto pointer = [](auto& f) {
        f.Add("_isDisableBiomeSwap", &TrackPointer::_isDisableBiomeSwap)
            .Add("_terraVisual", &TrackPointer::_terraVisual)
            .Add("_sandVisual", &TrackPointer::_sandVisual)
            .Add("_iceVisual", &TrackPointer::_iceVisual)
            .Add("_caveVisual", &TrackPointer::_caveVisual)
            .Add("_acidVisual", &TrackPointer::_acidVisual)
            .Add("_halloweenVisual", &TrackPointer::_halloweenVisual)
            .Add("_xmasVisual", &TrackPointer::_xmasVisual);
    };
    engine::RegisterComponent<TrackPointer>("TrackPointer", [pointer](engine::Fields<TrackPointer>& f) { pointer(f); });
    engine::RegisterComponent<GroundedTrackPointer>("GroundedTrackPointer", [pointer](engine::Fields<GroundedTrackPointer>& f) {
        pointer(f);
        f.Add("_yOffsetFromGround", &GroundedTrackPointer::_yOffsetFromGround)
            .Add("_yOffsetFromWater", &GroundedTrackPointer::_yOffsetFromWater)
            .Add("_isDisableRotation", &GroundedTrackPointer::_isDisableRotation);
    });
    engine::RegisterComponent<BestMileageAnimation>("BestMileageAnimation", [](engine::Fields<BestMileageAnimation>& f) {
        f.Add("_groundedTrackPointer", &BestMileageAnimation::_groundedTrackPointer)
            .Add("_starObject", &BestMileageAnimation::_starObject)
            .Add("_whiteStarObject", &BestMileageAnimation::_whiteStarObject)
            .Add("_arrowObject", &BestMileageAnimation::_arrowObject)
            .Add("_greyColor", &BestMileageAnimation::_greyColor)
            .Add("_yellowColor", &BestMileageAnimation::_yellowColor)
            .Add("_milageText", &BestMileageAnimation::_milageText)
            .Add("_recordTitleList", &BestMileageAnimation::_recordTitleList);
    });
}

}  // namespace Zelv::Track
