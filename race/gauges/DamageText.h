#pragma once
// A floating damage number thrown off a rover part: a small body pushed along a direction with a
// force that grows with the damage, a row of digit sprites in the part's health colour, and a
// short pop-in, hold and fade after which the number removes itself.
#include "engine/kernel/Component.h"
#include "engine/kernel/GameObject.h"
#include "engine/tween/Tween.h"
#include "engine/window/Color.h"
#include "rover/race/RaceServices.h"

#include <string>

namespace engine {
class Rigidbody2D;
class BoxCollider2D;
}  // namespace engine

namespace Zelv {

class DamageText : public engine::Component {
public:
    engine::Ref<engine::Rigidbody2D> _rb2d;
    engine::Ref<engine::BoxCollider2D> _box;
    // Parent of the digit sprites, one a character.
    engine::Ref<engine::GameObject> _numbers;
    engine::Color _startColor = engine::Color::White;
    engine::tween::Sequence _tween;

    static constexpr float kAdvance = 0.2f;  // world units a character

    // Throws the number along forceDirection and shows value in colour.
    void Init(engine::Vector2 forceDirection, int value, engine::Color colour);
    // The push a value gets along a unit direction: value^0.4 x 9.
    static float ForceOf(int value);
    const std::string& Text() const { return _text; }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void SetAlpha(float a);
    std::string _text;
};

void RegisterDamageText();

// A DamageText for a part's loss, at the request's position: a light body on a layer that meets
// nothing, the value in the part's health colour, thrown along the request's direction.
engine::GameObject* SpawnDamageText(const Physics::DamageNumberRequest& request);
// Makes the rover's damage numbers DamageTexts (through RaceServices().damageNumbers).
void InstallDamageText();

}  // namespace Zelv
