/*
 * Places scenery by geometry in three ways. A path turns its control points into sampled positions
 * with running distances, and answers what world point lies at a given distance. A row setter asks
 * the path for such points to stand its objects along it, and subscribes to the path so that a
 * rebuild lays the row out again. Apart from these two, a stretcher turns and sizes a sprite each
 * frame to span two objects. The path must have been rebuilt before its length or points mean
 * anything.
 */
#include "race/track/SplinePlacement.h"

#include "engine/kernel/ComponentType.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/Transform.h"
#include "engine/render/SpriteRenderer.h"

#include <algorithm>
#include <cmath>

namespace Zelv::Track {

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

namespace {

constexpr float kRadToDeg = 57.29577951308232f;

// Centripetal Catmull-Rom between p1 and p2 (p0 and p3 the neighbours).
Vector2 CatmullRom(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3, float t) {
    // Knot spacing is the square root of the distance between points: 4 units apart gives an
    // interval of 2. The 1e-6 floor keeps the interval at 0.001 or more when two points coincide,
    // so the divisions in lerp below never divide by zero.
    auto knot = [](float ti, Vector2 a, Vector2 b) {
        const float d = std::sqrt(std::max(1e-6f, (b - a).Magnitude()));
        return ti + d;
    };
    const float t0 = 0, t1 = knot(t0, p0, p1), t2 = knot(t1, p1, p2), t3 = knot(t2, p2, p3);
    // The parameter t runs from 0 to 1 over the middle interval alone, so t = 0 yields p1 and t =
    // 1 yields p2; p0 and p3 merely shape the tangents.
    const float u = t1 + (t2 - t1) * t;
    auto lerp = [](Vector2 a, Vector2 b, float ta, float tb, float x) { return a * ((tb - x) / (tb - ta)) + b * ((x - ta) / (tb - ta)); };
    const Vector2 a1 = lerp(p0, p1, t0, t1, u), a2 = lerp(p1, p2, t1, t2, u), a3 = lerp(p2, p3, t2, t3, u);
    const Vector2 b1 = lerp(a1, a2, t0, t2, u), b2 = lerp(a2, a3, t1, t3, u);
    return lerp(b1, b2, t1, t2, u);
}

// The rotation turning `from` onto `to` (both of length 1).
Quaternion FromTo(const Vector3& from, const Vector3& to) {
    // The axis comes from the cross product and the angle from the dot product, clamped because
    // rounding can push it just past 1, where acos gives NaN.
    const Vector3 axis = Vector3::Cross(from, to);
    const float dot = std::clamp(Vector3::Dot(from, to), -1.f, 1.f);
    // Parallel vectors have no usable cross product. Same direction means no turn; opposite
    // directions get a half turn about z, which keeps a sprite in its plane.
    if (axis.Magnitude() < 1e-6f) return dot > 0 ? Quaternion::Identity() : Quaternion::AngleAxis(180, {0, 0, 1});
    return Quaternion::AngleAxis(std::acos(dot) * kRadToDeg, axis.Normalized());
}

}  // namespace

// ---- path ------------------------------------------------------------------------------------

void SplinePath2D::Rebuild() {
    // Samples and distances are rebuilt together and stay the same size, entry i of one belonging
    // to entry i of the other. With no points both stay empty and the length is 0, yet the
    // handlers still run.
    _samples.clear();
    _distances.clear();
    _length = 0;
    if (points.size() == 1) _samples.push_back(points[0]);
    if (points.size() >= 2) {
        const int steps = std::max(1, samplesPerSegment);
        const size_t n = points.size();
        for (size_t i = 0; i + 1 < n; ++i) {
            const Vector2 p1 = points[i], p2 = points[i + 1];
            // The end segments lack an outer neighbour, so one is made by mirroring: with p1 =
            // (0,0) and p2 = (2,1) the invented p0 is (-2,-1).
            const Vector2 p0 = i > 0 ? points[i - 1] : p1 * 2.f - p2;
            const Vector2 p3 = i + 2 < n ? points[i + 2] : p2 * 2.f - p1;
            // Later segments skip s = 0, since that point was already added as the end of the
            // segment before. Three points at 16 steps give 33 samples, not 34.
            for (int s = (i == 0 ? 0 : 1); s <= steps; ++s) _samples.push_back(CatmullRom(p0, p1, p2, p3, float(s) / float(steps)));
        }
    }
    for (size_t i = 0; i < _samples.size(); ++i) {
        if (i > 0) _length += (_samples[i] - _samples[i - 1]).Magnitude();
        _distances.push_back(_length);
    }
    // Handlers may subscribe or leave while they run: a copy is called.
    auto handlers = _onSetup;
    for (auto& [key, handler] : handlers)
        if (handler) handler();
}

// The distance is measured in the path's local units, and only the found point is taken to world
// space. A path without samples answers with its own object's position.
Vector2 SplinePath2D::GetPointAtDistance(float distance) const {
    Vector2 local{0, 0};
    if (_samples.size() == 1 || (!_samples.empty() && distance <= 0)) local = _samples.front();
    else if (!_samples.empty() && distance >= _length) local = _samples.back();
    else if (!_samples.empty()) {
        // Here the distance lies strictly between 0 and the length, so the first greater entry has
        // index 1 or more and i - 1 is valid. With distances 0, 2, 5 and a request for 3, i is 2
        // and t is (3 - 2) / (5 - 2), a third of the way along the second piece.
        const size_t i = size_t(std::upper_bound(_distances.begin(), _distances.end(), distance) - _distances.begin());
        const float d0 = _distances[i - 1], d1 = _distances[i];
        const float t = d1 > d0 ? (distance - d0) / (d1 - d0) : 0;
        local = _samples[i - 1] + (_samples[i] - _samples[i - 1]) * t;
    }
    const Vector3 w = GetTransform()->TransformPoint({local.x, local.y, 0});
    return {w.x, w.y};
}

// ---- row along a path ------------------------------------------------------------------------

void ObjectInSplineSetter::OnEnable() {
    // Stops the path's per-frame rebuild, which would otherwise raise the set-up action and lay
    // out this row every frame. From then on the row follows explicit rebuilds.
    if (auto* spline = _spline.Get()) spline->autoUpdate = false;
}

void ObjectInSplineSetter::OnDestroy() {
    if (auto* spline = _spline.Get()) spline->RemoveSetupHandler(this);
}

void ObjectInSplineSetter::MoveToSpline() {
    auto* spline = _spline.Get();
    if (!spline) return;
    // This method also runs as the path's own handler, so it replaces its entry rather than adding
    // a second one.
    spline->RemoveSetupHandler(this);
    engine::Ref<ObjectInSplineSetter> self = this;
    // The handler holds a Ref and checks it on each call, so it does nothing once the setter is
    // gone.
    spline->AddSetupHandler(this, [self] {
        if (auto* s = self.Get()) s->MoveToSpline();
    });
    switch (_objectsAllocationType) {
        case ObjectsAllocationType::InOrder: SetObjectsInOrder(); break;
        case ObjectsAllocationType::Uniform: SetObjectsUniform(); break;
        default: break;
    }
}

void ObjectInSplineSetter::SetObjectsUniform() {
    auto* spline = _spline.Get();
    if (!spline || _objectForMoving.empty()) return;
    const size_t n = _objectForMoving.size();
    // A single object has no spacing to share out: it stands at the start.
    const float step = n > 1 ? spline->Length() / float(n - 1) : 0.f;
    // A length of 10 with 5 objects gives a step of 2.5 and places at 0, 2.5, 5, 7.5 and 10. A
    // missing object still uses up its place, leaving a gap, and z is kept as it was.
    for (size_t i = 0; i < n; ++i) {
        auto* go = _objectForMoving[i].Get();
        if (!go) continue;
        auto* t = go->GetTransform();
        const Vector2 p = spline->GetPointAtDistance(step * float(i));
        t->SetPosition({p.x, p.y, t->Position().z});
    }
}

void ObjectInSplineSetter::SetObjectsInOrder() {
    auto* spline = _spline.Get();
    if (!spline) return;
    float s = 0;
    for (const auto& ref : _objectForMoving) {
        auto* go = ref.Get();
        auto* renderer = go ? go->GetComponent<engine::render::SpriteRenderer>() : nullptr;
        if (!renderer) continue;
        auto* t = go->GetTransform();
        // The turn is cleared before the bounds are read, so that laying the row out again
        // measures the upright sprite and not the box around one turned by the previous pass.
        t->SetRotation(Quaternion::Identity());
        const auto bounds = renderer->GetBounds();
        const float a = bounds.Size().y / 2, w = bounds.Size().x, e = w / 2;
        // s is the far edge of the current object and d its middle. Widths 2 and 4 with a
        // multiplier of 1 put the middles at 1 and 4; a multiplier of 0.5 packs them at 0.5 and 2.
        // Objects without a sprite renderer take up no room.
        s += w * _offsetXMult;
        const float d = s - e * _offsetXMult;
        const Vector2 p = spline->GetPointAtDistance(d);
        const Vector2 q = spline->GetPointAtDistance(s == 0 ? d + 0.01f : d - 0.01f);
        const Vector2 dir = p - q;
        t->SetRotation(Quaternion::AboutZ(std::atan2(dir.y, dir.x) * kRadToDeg));
        // The object is lowered by half its upright height along world y, whatever its turn.
        t->SetPosition({p.x, p.y - a, t->Position().z});
    }
}

// ---- stretched sprite ------------------------------------------------------------------------

void SpriteRotatorBy2Points::Awake() {
    // Two keys of value 1 make a flat curve, so the width factor is 1 when none was supplied.
    if (_spriteSizeXDeformationCurve.Length() == 0) {
        _spriteSizeXDeformationCurve.AddKey(-1000, 1);
        _spriteSizeXDeformationCurve.AddKey(1000, 1);
    }
}

void SpriteRotatorBy2Points::Start() {
    cachedTransform = GetTransform();
    // The width is taken before Update first resizes the sprite. The xySize mode scales this fixed
    // width; scaling the current one would compound from frame to frame.
    if (auto* sprite = _spriteForScale.Get()) _startSizeX = sprite->LocalSize().x;
}

float SpriteRotatorBy2Points::CalculateDistance() const {
    auto *a = _targetObject1.Get(), *b = _targetObject2.Get();
    if (!a || !b) return 0;
    return (b->GetTransform()->Position() - a->GetTransform()->Position()).Magnitude();
}

void SpriteRotatorBy2Points::Update() {
    auto *a = _targetObject1.Get(), *b = _targetObject2.Get();
    if (!a || !b) return;
    // Covers an Update that comes before Start.
    if (!cachedTransform) Start();
    const Vector3 p1 = a->GetTransform()->Position(), p2 = b->GetTransform()->Position();
    const Vector3 d = p2 - p1;
    // Coinciding points have no direction; the zero vector leads to the identity rotation below.
    const Vector3 u = d.Magnitude() > 1e-5f ? d.Normalized() : Vector3{0, 0, 0};
    Quaternion rotation = cachedTransform->Rotation();
    // Straight down the turn is ambiguous (either way round): the sprite keeps how it stood.
    if ((u - Vector3{0, -1, 0}).Magnitude() >= 1e-5f) {
        // The sprite's own up axis is turned onto the direction to the second point. The offset is
        // multiplied on the right, so it acts in the sprite's turned frame.
        rotation = u.Magnitude() > 0 ? FromTo({0, 1, 0}, u) : Quaternion::Identity();
        if (rotationOffset.Magnitude() > 0) rotation = rotation * Quaternion::Euler(rotationOffset);
    }
    Vector3 position = translateObject ? p1 + d * 0.5f : p1;
    if (positionOffset.Magnitude() > 0) position = position + positionOffset;
    cachedTransform->SetPositionAndRotation(position, rotation);

    auto* sprite = _spriteForScale.Get();
    if (!sprite) return;
    const float l = CalculateDistance();
    const Vector2 current = sprite->LocalSize();
    Vector2 size;
    // xySize takes precedence over xSize. With a starting width of 2, a curve value of 0.5, a
    // distance of 6 and a multiplier of 1, the size becomes 1 by 6. The other two modes stretch a
    // single side and keep the other as it is.
    if (xySize) size = {_startSizeX * _spriteSizeXDeformationCurve.Evaluate(l), l * scaleMultiplier};
    else if (xSize) size = {l * scaleMultiplier, current.y};
    else size = {current.x, l * scaleMultiplier};
    // A simple sprite is drawn at its picture's size: stretched, it is drawn sliced to the size.
    if (sprite->drawMode == engine::render::SpriteDrawMode::Simple) sprite->drawMode = engine::render::SpriteDrawMode::Sliced;
    sprite->size = size;
}

void RegisterSplineComponents() {
    // Fields are listed by string name. Values worked out at run time, such as the samples, the
    // cached transform and the starting width, are not among them.
    engine::RegisterComponent<SplinePath2D>("SplinePath2D", [](engine::Fields<SplinePath2D>& f) {
        f.Add("points", &SplinePath2D::points).Add("autoUpdate", &SplinePath2D::autoUpdate).Add("samplesPerSegment", &SplinePath2D::samplesPerSegment);
    });
    engine::RegisterComponent<ObjectInSplineSetter>("ObjectInSplineSetter", [](engine::Fields<ObjectInSplineSetter>& f) {
        f.Add("_offsetXMult", &ObjectInSplineSetter::_offsetXMult)
            .Add("_objectsAllocationType", &ObjectInSplineSetter::_objectsAllocationType)
            .Add("_objectForMoving", &ObjectInSplineSetter::_objectForMoving)
            .Add("_spline", &ObjectInSplineSetter::_spline);
    });
    engine::RegisterComponent<SpriteRotatorBy2Points>("SpriteRotatorBy2Points", [](engine::Fields<SpriteRotatorBy2Points>& f) {
        f.Add("_targetObject1", &SpriteRotatorBy2Points::_targetObject1)
            .Add("_targetObject2", &SpriteRotatorBy2Points::_targetObject2)
            .Add("_spriteForScale", &SpriteRotatorBy2Points::_spriteForScale)
            .Add("xSize", &SpriteRotatorBy2Points::xSize)
            .Add("scaleMultiplier", &SpriteRotatorBy2Points::scaleMultiplier)
            .Add("xySize", &SpriteRotatorBy2Points::xySize)
            .Add("translateObject", &SpriteRotatorBy2Points::translateObject)
            .Add("positionOffset", &SpriteRotatorBy2Points::positionOffset)
            .Add("rotationOffset", &SpriteRotatorBy2Points::rotationOffset);
    });
}

}  // namespace Zelv::Track
