#pragma once
// The two ground markers of a track: where the player's best run on the mission ended and where
// the last run failed. Each stands on the ground below its distance, placed when the rover comes
// by, in the look of the mission's biome. The best-run marker bobs while it waits and celebrates
// once when the rover passes it.
#include "data/catalogue/GameLocations.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Math.h"
#include "engine/tween/Tween.h"
#include "engine/window/Color.h"

#include <optional>
#include <vector>

namespace engine {
class Collider2D;
struct RaycastHit2D;
}
namespace engine::render {
class SpriteRenderer;
}

namespace Zelv::Track {

class TrackPointer : public engine::Component {
public:
    using BiomeType = Data::BiomeType;
    bool _isDisableBiomeSwap = false;
    engine::Ref<engine::GameObject> _terraVisual, _sandVisual, _iceVisual, _caveVisual, _acidVisual, _halloweenVisual,
        _xmasVisual;

    // Shows the visual of the biome (hiding the one shown); a biome without a visual shows none.
    void SetBiome(BiomeType type);
    BiomeType CurrentType() const { return _currentType; }
    engine::GameObject* CurrentVisual() const { return _currentContainer.Get(); }

    void Awake() override { OnCreate(); }

protected:
    // Takes the look of the current mission's biome.
    virtual void OnCreate();

private:
    BiomeType _currentType = static_cast<BiomeType>(0);
    engine::Ref<engine::GameObject> _currentContainer;
};

class GroundedTrackPointer : public TrackPointer {
public:
    float _yOffsetFromGround = 0.16f;
    float _yOffsetFromWater = -0.33f;
    bool _isDisableRotation = false;
    bool WaitingForShow = false;
    engine::Vector2 PointerPosition;

    engine::Vector2 GroundPosition() const { return engine::Vector2(GetTransform()->Position()); }
    // Places the marker on the ground below PointerPosition (once per preparation); with no ground
    // there it stays hidden.
    void PutOnPosition(uint32_t terrainMask);
    std::optional<engine::RaycastHit2D> TryFindGround(uint32_t terrainMask) const;
    void LandingOnGround(const engine::RaycastHit2D& hit);

protected:
    void OnCreate() override {}
};

// The best-run marker's look: its distance in metres, a bob while it waits, and when the rover
// passes it a star spin, the record title's letter wave and the NewRecord sound, once a run.
class BestMileageAnimation : public engine::Component {
public:
    engine::Ref<GroundedTrackPointer> _groundedTrackPointer;
    engine::Ref<engine::render::SpriteRenderer> _starObject, _whiteStarObject, _arrowObject;
    engine::Color _greyColor = engine::Color::Hex(0x9AA3AD);
    engine::Color _yellowColor = engine::Color::Hex(0xFFD23F);
    // The distance text: a row of character sprites.
    engine::Ref<engine::GameObject> _milageText;
    // One object a letter of the record title (a sprite each).
    std::vector<engine::Ref<engine::render::SpriteRenderer>> _recordTitleList;

    void ResetAnimation();
    void Cross();
    void Idle();
    void KillAllAnimations();
    void LetterBlink(engine::render::SpriteRenderer* letter, float delay);
    bool Passed() const { return _isActive; }
    // "{0}m" of the pointer's distance.
    std::string MileageText() const;

    void Start() override;
    void OnTriggerEnter2D(engine::Collider2D* other) override;
    void OnDestroy() override { KillAllAnimations(); }

    static constexpr int NewRecordSound = 422;

private:
    void WriteMileage();
    void SetTextAlpha(float a);
    float TextAlpha() const { return _textAlpha; }
    bool _isActive = false;
    float _textAlpha = 1;
    engine::tween::Sequence _idleSequence, _crossSequence;
    std::vector<engine::tween::Sequence> _letterSequences;
};

void RegisterTrackPointerComponents();

}  // namespace Zelv::Track
