#pragma once
// Fitting the interface to the screen's aspect and safe area: the resolution checker widens the
// canvas scalers' reference resolution by the safe-area insets, safe-area containers anchor a
// panel to the safe area (or stretch a strip out under the cut-off edge), the panel scaler fits
// the garage grid between two reference sizes. Plus a hit-only graphic and two small helpers.
#include "core/toolkit/HandlerList.h"
#include "core/toolkit/Singleton.h"
#include "engine/kernel/Fields.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace Zelv::UI {
namespace Universal {

class ResolutionChangeChecker : public CoreToolkit::MBSingleton<ResolutionChangeChecker> {
public:
    engine::Ref<engine::ui::CanvasScaler> _overlayCanvasScaler;
    engine::Ref<engine::ui::CanvasScaler> _ssCameraCanvasScaler;
    engine::Ref<engine::ui::CanvasScaler> _tutorialHandCanvasScaler;
    engine::Ref<engine::ui::CanvasScaler> _tutorialShadowCanvasScaler;
    CoreToolkit::HandlerList<engine::ui::Rect> SafeAreaChanged;

    static void DeclareFields(engine::Fields<ResolutionChangeChecker>& f);

    engine::Vector2 CurrentReferenceResolution() const { return _currentReferenceResolution; }
    static engine::ui::Rect CurrentSafeArea();
    void Awake() override;
    void Update() override;
    // Compares the device's safe area with the stored one and applies a change (the per-frame step).
    void Check();

private:
    engine::ui::Rect _currentSafeArea;
    engine::Vector2 _currentScreenResolution{0, 0};  // the screen size at the last change
    engine::Vector2 _defaultReferenceResolution{1920, 1080};
    engine::Vector2 _currentReferenceResolution{1920, 1080};
};

class SafeAreaContainerUI : public engine::Component {
public:
    CoreToolkit::HandlerList<> OnViewRescale;
    bool _ignoreWidth = false;
    bool _ignoreHeight = false;

    static void DeclareFields(engine::Fields<SafeAreaContainerUI>& f);
    virtual void ApplySafeArea();
    void OnEnable() override;
    void OnDisable() override;

protected:
    engine::ui::Rect _currentSafeArea;
    CoreToolkit::HandlerList<engine::ui::Rect>::Token _token = 0;
};

// A strip reaching out of the safe area, sized from its source rect.
class RectWithOutsideSafeAreaUI : public SafeAreaContainerUI {
public:
    engine::Ref<engine::ui::RectTransform> _sourceRect;
    static void DeclareFields(engine::Fields<RectWithOutsideSafeAreaUI>& f);
    void ApplySafeArea() override;
};

}  // namespace Universal

using Universal::RectWithOutsideSafeAreaUI;
using Universal::ResolutionChangeChecker;
using Universal::SafeAreaContainerUI;

class CanvasScalerOverrider : public engine::Component {
public:
    engine::Vector2 _overrideReferenceSizeDelta{2267, 1280};
    engine::Vector2 _rootCanvasReferenceSizeDelta{1920, 1280};
    bool _stretchByWidth = true;
    bool _stretchByHeight = false;
    bool _fitInParentRect = true;
    float ScaleFactor = 1;

    static void DeclareFields(engine::Fields<CanvasScalerOverrider>& f);
    void Awake() override;
    void Rescale();

private:
    // Its own rect and its parent's, taken when it is made.
    engine::Ref<engine::ui::RectTransform> _rect, _parentRect;
};

// Takes taps, draws nothing.
class NonDrawingGraphicUI : public engine::ui::EmptyGraphic {
public:
    static void DeclareFields(engine::Fields<NonDrawingGraphicUI>& f) { f.Include<engine::ui::EmptyGraphic>(); }
};

struct RectTransformHelper {
    // The world position of the rect's centre; (0, 0) without a rect.
    static engine::Vector2 GetRectTransformCenter(const engine::ui::RectTransform* rect);
};

struct Vector3Helper {
    // A random float between v.x and v.y, both included.
    static float GetRandomBetweenXY(engine::Vector2 v);
};

}  // namespace Zelv::UI
