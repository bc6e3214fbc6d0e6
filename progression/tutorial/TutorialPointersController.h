#pragma once
// The animated hand that shows a gesture: it taps at one point, drags to another and lets go,
// with a ring at the tap and, when asked, the picture of the part it carries. Points are y-up
// interface points (screen pixels). Runs on unscaled time, so it also plays over a paused race.
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"

#include <string>

namespace Zelv::Tutorial {

class TutorialPointersController : public engine::Component {
public:
    static constexpr double TAP_WAIT = 0.35, MOVE_TIME = 1.0, RELEASE_WAIT = 0.5, FADE_TIME = 0.5, RETURN_TIME = 0.2;
    // One gesture, from the first wait to the faded part picture.
    static constexpr double GESTURE_TIME = TAP_WAIT + TAP_WAIT + MOVE_TIME + RELEASE_WAIT + FADE_TIME;

    engine::Ref<engine::GameObject> _pointerCanvas;  // holds the hand, the ring and the part picture
    engine::Ref<engine::ui::Image> _pointer;
    engine::Ref<engine::ui::Image> _circlePointer;
    engine::Ref<engine::ui::Image> _rollerPart;
    std::string _openPointerSprite, _tapPointerSprite;

    static void DeclareFields(engine::Fields<TutorialPointersController>& f);

    // Plays the gesture and moves the hand back to from; endlessly with isLoop.
    void MovePointerFromTo(engine::Vector2 from, engine::Vector2 to, float timeScale, bool withRoller, bool isLoop);
    // Plays the gesture once after the delay, then hides the hand.
    void MovePointerFromToOnce(engine::Vector2 from, engine::Vector2 to, float delay);
    // Stops and hides the hand.
    void HideAll();

    bool IsShowing() const;
    bool IsTapping() const;
    // The interface point the fingertip is on.
    engine::Vector2 PointerPosition() const;

    void OnDestroy() override;

private:
    engine::tween::Sequence BaseSequence(engine::Vector2 from, engine::Vector2 to);
    void PlaceAt(engine::ui::Image* image, engine::Vector2 point);
    void Stop();
    engine::tween::Sequence _sequence;
};

}  // namespace Zelv::Tutorial
