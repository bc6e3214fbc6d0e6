#pragma once
// Small self-contained components placed on interface objects by the content: a countdown text, an
// image sized by its sprite, a graphic that adds its shape to the mask it sits in, a text showing a
// localisation key, a rect that takes another rect's size once per activation, and a transparent
// layer that passes clicks and drags to what lies under it.
#include "engine/ui/Mask.h"
#include "core/toolkit/InGameText.h"
#include "core/toolkit/HandlerList.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace Zelv::UI {

// Counts down to a moment (Unix seconds) on the clock's once-a-second tick.
class UITimer : public engine::Component {
public:
    static constexpr int64_t MaxTime = std::numeric_limits<int64_t>::max();

    engine::Ref<engine::ui::Text> _timer;
    engine::Ref<engine::ui::Text> _label;  // optional caption
    int64_t _targetTime = 0;
    CoreToolkit::HandlerList<> TimerExpired;

    static void DeclareFields(engine::Fields<UITimer>& f);
    UITimer();

    // Counts to targetTime from now on, with the caption when there is one.
    void SetTime(int64_t targetTime, const std::string& label);
    // Stops counting and shows no time left.
    void ZeroTime();
    // The text for a time now: days and hours, hours and minutes, minutes and seconds, or seconds.
    static std::string Format(int64_t secondsLeft);
    // One tick of the clock (the watch calls it).
    void OnTick(int64_t now);
    bool Watching() const { return _watching; }
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Draw(int64_t now);
    void EndWatch();
    bool _watching = false;
    uint64_t _token = 0;
};

// Sizes its image to the sprite's size times (1 + _scaleOffset) in the layout passes.
class ImageNativeSize : public engine::Component, public engine::ui::ILayoutController {
public:
    float _scaleOffset = 0;
    static void DeclareFields(engine::Fields<ImageNativeSize>& f);

    void SetLayout(engine::ui::Axis axis) override;
    void OnEnable() override;
    void OnDisable() override;
    // The image asks for its material: the layout is marked for rebuild, so a sprite change resizes.
    void MaterialRequested();
    bool Driven(engine::ui::Axis axis) const { return _driven[int(axis)]; }

private:
    bool _driven[2] = {false, false};
};

// Stencil state a graphic draws with.
struct StencilDraw {
    int stencil = 0;             // the reference value
    bool alwaysPass = false;     // the test always passes
    bool replace = false;        // the reference replaces the stencil
    bool writeAllColors = true;  // every colour channel written
    bool operator==(const StencilDraw&) const = default;
};

// Adds its graphic's shape to the stencil of the mask it is drawn in.
class MaskChild : public engine::Component, public engine::ui::IMaskShape {
public:
    static inline const std::string SencilIDString = "_Stencil";
    bool _isAffectingParentMask = true;
    static void DeclareFields(engine::Fields<MaskChild>& f);

    bool IsAffectingParentMask() const { return _isAffectingParentMask; }
    // The interface's masks read this: the graphic's shape widens the mask it is drawn in.
    bool AddsToMask() const override { return _isAffectingParentMask; }
    void SetIsAffectingParentMask(bool value);
    // The draw for a base material whose "_Stencil" is baseStencil: the base unchanged under no
    // mask (0) or when not affecting it; else a variant that always passes and replaces it.
    StencilDraw GetModifiedMaterial(int baseStencil) const;
    // Marked when the flag changes: the material is rebuilt and the masking told.
    int MaterialRebuilds() const { return _rebuilds; }

private:
    int _rebuilds = 0;
};

// Shows the localised text of a key each time it becomes active.
class UITextLocalization : public engine::Component {
public:
    engine::Ref<engine::ui::Text> _text;
    Presets::InGameText _textEnum = Presets::InGameText::CURRENT_LANGUAGE;
    static void DeclareFields(engine::Fields<UITextLocalization>& f);

    Presets::InGameText TextEnum() const { return _textEnum; }
    void SetTextEnum(Presets::InGameText key);
    void OnEnable() override;

private:
    void Apply();
};

// At the end of the frame it becomes active in, the target takes the source's width and height.
class ResizeByAnotherRectUI : public engine::Component {
public:
    engine::Ref<engine::ui::RectTransform> _sourceRect;
    engine::Ref<engine::ui::RectTransform> _targetRect;
    static void DeclareFields(engine::Fields<ResizeByAnotherRectUI>& f);
    void OnEnable() override;
};

// Passes clicks and drags to the object under it; a drag goes to the object found at its begin.
class UIRaycastForwarder : public engine::Component,
                           public engine::ui::IPointerClickHandler,
                           public engine::ui::IBeginDragHandler,
                           public engine::ui::IDragHandler,
                           public engine::ui::IEndDragHandler {
public:
    std::vector<engine::Ref<engine::GameObject>> _ignoreObjects;
    static void DeclareFields(engine::Fields<UIRaycastForwarder>& f);

    void OnPointerClick(engine::ui::PointerEventData& e) override;
    void OnBeginDrag(engine::ui::PointerEventData& e) override;
    void OnDrag(engine::ui::PointerEventData& e) override;
    void OnEndDrag(engine::ui::PointerEventData& e) override;
    engine::GameObject* Target() const { return _targetGO.Get(); }

private:
    engine::GameObject* Search(const engine::ui::PointerEventData& e);
    std::vector<engine::ui::RaycastResult> raycastHits;
    engine::Ref<engine::GameObject> _targetGO;
};

void RegisterSmallWidgets();

}  // namespace Zelv::UI
