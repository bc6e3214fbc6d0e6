#pragma once
// Shadow items: small components on the parts of a rover. On the player's rover they write one
// sample of their part's pose as text; on a shadow rover they turn a recorded sample back into a
// pose step, which the shadow player blends in over one sample's time.
#include "engine/kernel/Component.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Math.h"
#include "engine/kernel/Object.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "race/replay/ReplayStream.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Zelv::ReplaySystem {

// Key-to-value entries of one sample, in written order.
using Params = std::vector<std::pair<std::string, std::string>>;

// The pose one sample asks for. Angles in degrees.
struct ShadowStep {
    engine::Vector3 position{0, 0, 0};
    engine::Vector3 angles{0, 0, 0};
    bool hide = false;
    std::vector<std::optional<float>> wheels;  // per wheel of the part; none: the wheel stays
    std::optional<float> hub;
    std::optional<float> propeller;  // angle about x
    bool toggleOn = false;
    // Per sprite of an airbag: its drawn size, local position and z angle.
    struct SpritePose {
        engine::Vector2 size{1, 1};
        engine::Vector2 position{0, 0};
        float rotation = 0;
    };
    std::vector<SpritePose> sprites;
};

class RoverShadowBaseItem : public engine::Component {
public:
    static constexpr const char* PREF_X_COORD = "x";
    static constexpr const char* PREF_Y_COORD = "y";
    static constexpr const char* PREF_ROTATION = "r";
    static constexpr const char* PREF_STATE = "s";

    engine::Ref<engine::GameObject> _parent;
    bool IsCockpit = false;

    // The object's name, or "<parent>+<name>" when _parent is set.
    std::string ItemName() const;
    std::string TakeFrame() const { return ParamsToString(TakeParams()); }
    static std::string ParamsToString(const Params& params);

    virtual Params TakeParams() const;
    // The pose of one recorded sample; keys it lacks keep the values of `current`.
    virtual ShadowStep MakeSequence(const Sample& sample, const ShadowStep& current) const;
    // The pose of the part as it stands.
    virtual ShadowStep CurrentStep() const;
    // Places the part between two steps (t from 0 to 1).
    virtual void ApplyStep(const ShadowStep& from, const ShadowStep& to, float t);
    // The end of a step (hides a part recorded broken).
    virtual void OnStepComplete(const ShadowStep& step);
    // The end of the whole playback.
    virtual void OnSequenceComplete() {}
};

class RoverShadowSimpleWheelItem : public RoverShadowBaseItem {
public:
    static constexpr const char* PREF_WHEEL_ROTATION = "w";
    std::vector<engine::Ref<engine::GameObject>> _wheels;

    Params TakeParams() const override;
    ShadowStep MakeSequence(const Sample& sample, const ShadowStep& current) const override;
    ShadowStep CurrentStep() const override;
    void ApplyStep(const ShadowStep& from, const ShadowStep& to, float t) override;
};

class RoverShadowWheelWithHubItem : public RoverShadowSimpleWheelItem {
public:
    static constexpr const char* PREF_HUB_ROTATION = "h";
    engine::Ref<engine::GameObject> _hub;

    Params TakeParams() const override;
    ShadowStep MakeSequence(const Sample& sample, const ShadowStep& current) const override;
    ShadowStep CurrentStep() const override;
    void ApplyStep(const ShadowStep& from, const ShadowStep& to, float t) override;
};

class RoverShadowPropellerItem : public RoverShadowBaseItem {
public:
    static constexpr const char* PREF_PROPELLER_ROTATION = "p";
    engine::Ref<engine::GameObject> _propeller;

    Params TakeParams() const override;
    ShadowStep MakeSequence(const Sample& sample, const ShadowStep& current) const override;
    ShadowStep CurrentStep() const override;
    void ApplyStep(const ShadowStep& from, const ShadowStep& to, float t) override;
};

class RoverShadowToggleItem : public RoverShadowBaseItem {
public:
    static constexpr const char* PREF_TOGGLE_ON = "t";
    engine::Ref<engine::GameObject> _stateOn;
    engine::Ref<engine::GameObject> _stateOff;

    Params TakeParams() const override;
    ShadowStep MakeSequence(const Sample& sample, const ShadowStep& current) const override;
    void OnStepComplete(const ShadowStep& step) override;
    void OnSequenceComplete() override;

private:
    void Show(bool on);
};

// An airbag: the drawn size, place and turn of each of its sprites (the bag inflating).
class RoverShadowAirbagItem : public RoverShadowBaseItem {
public:
    static constexpr const char* SPRITE_RENDERER_SIZE = "a";
    static constexpr const char* SPRITE_POSITION = "aP";
    static constexpr const char* SPRITE_ROTATION = "aR";
    std::vector<engine::Ref<engine::render::SpriteRenderer>> _spriteRendererList;

    Params TakeParams() const override;
    // A sample lacking a sprite's entries is refused (std::runtime_error).
    ShadowStep MakeSequence(const Sample& sample, const ShadowStep& current) const override;
    ShadowStep CurrentStep() const override;
    void ApplyStep(const ShadowStep& from, const ShadowStep& to, float t) override;
};

}  // namespace Zelv::ReplaySystem

// A shadow caterpillar track: its texture scrolls with the replayed turn of its wheel and its line
// follows the track points, each physics step.
class RoverShadowTrackItem : public engine::Component {
public:
    engine::Ref<engine::render::LineRenderer> trackLineRenderer;
    engine::Ref<engine::GameObject> wheel;
    std::vector<engine::Ref<engine::GameObject>> trackPoints;
    float rotationMultiplier = 0.25f;
    float oldRotationZ = 0;

    void Start() override;
    void FixedUpdate() override;
};

namespace Zelv::ReplaySystem {

// A shadow chain: its line's material runs at `speed` from the start.
class RoverShadowChainItem : public engine::Component {
public:
    engine::Ref<engine::render::LineRenderer> lineRenderer;
    int speed = -8;

    void Start() override;
};

// The boost axis of the race input, read by the toggle items (0 when there is no race input).
float CurrentBoostForce();

// Shortest-way blend of two angles in degrees.
float LerpAngle(float from, float to, float t);

void RegisterShadowComponents();

}  // namespace Zelv::ReplaySystem
