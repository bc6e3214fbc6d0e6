#pragma once
// Bases of every screen and window: ViewUI (opens and closes by activating its object, with an
// optional view animation on the same object), WindowUI (the stacking data the window manager
// reads and writes), window configuration records, window groups and the view animations.
#include "core/toolkit/HandlerList.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/reactive/Disposable.h"
#include "engine/tween/AnimationCurve.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "ui/TopPanel.h"

#include <memory>
#include <optional>
#include <string>

namespace Zelv::UI {

class UiViewAnimation;

// Hooks to the floating tooltip and the tips, which live elsewhere in the interface.
struct ViewHooks {
    static inline std::function<void()> closeTooltip;            // TooltipUI.Close
    static inline std::function<void(bool force)> closeTips;      // TipManager.CloseTips(force)
};

class ViewUI : public engine::Component {
public:
    CoreToolkit::HandlerList<> OnCloseFinished;
    CoreToolkit::HandlerList<> OnCloseStarted;
    bool IsMinimize = false;
    bool IsBackButtonLock = false;
    engine::rx::CompositeDisposable WindowActiveSubscriber;

    static void DeclareFields(engine::Fields<ViewUI>& f);

    bool IsActive() const { return _isActive && !IsMinimize; }
    // The animation component: looked up once on this object, absent stays absent.
    UiViewAnimation* UiAnimation();
    void SetUiAnimation(UiViewAnimation* a);

    virtual std::string ToString() const;
    virtual TopPanel::State TopPanelState() const { return _topPanelState; }
    virtual void Open(bool isForce);
    virtual void InitTextFields() {}
    virtual void InitButtons() {}
    virtual void InitOpenAnimation();
    virtual void Maximize(bool withAnimation);
    virtual void Minimize(bool withAnimation);
    virtual void OnBackButton();
    virtual void Close();
    void ForceClose();

    void OnDisable() override;
    void OnDestroy() override;

protected:
    void SubscribeDeactivateOnCloseEnd(UiViewAnimation* a);
    bool _isActive = false;
    TopPanel::State _topPanelState;
    engine::rx::CompositeDisposable _windowActionSubscriber;
    bool _tryToGetAnimComponent = false;
    engine::Ref<UiViewAnimation> _uiAnimation;
};

struct BaseWindowConfig {
    virtual ~BaseWindowConfig() = default;
    bool IsModal = true;
};

class WindowUI : public ViewUI {
public:
    std::string Parent;  // empty: none
    bool HasParent = false;
    int Level = 0;
    bool HideViewBelow = false;
    bool IgnoreHierarchy = false;

    static void DeclareFields(engine::Fields<WindowUI>& f);

    std::string ToString() const override;
    void Open(bool isForce) override { ViewUI::Open(isForce); }
    virtual bool IsModal() const { return _isModal; }
    virtual void SetIsModal(bool v) { _isModal = v; }
    virtual void OnCloseHigherWindow() {}
    // Runs once per request, before the window is queued.
    virtual void SetWindowConfig(std::shared_ptr<BaseWindowConfig> config);

    const std::string& Name() const { return engine::Component::Name(); }
    void SetHierarchyProperty(int level, std::optional<std::string> parent);
    void DescLevel() { --Level; }

protected:
    bool _isModal = true;
    std::shared_ptr<BaseWindowConfig> _config;
};

// A part of a window shown and hidden without leaving a gap in its layout.
class BaseWindowGroup : public engine::Component {
public:
    engine::Ref<engine::ui::LayoutElement> _layoutElement;
    engine::rx::CompositeDisposable OnWindowActiveSubscriber;
    static void DeclareFields(engine::Fields<BaseWindowGroup>& f);
    virtual void Open();
    virtual void Close();
};

// ---- view animations

class UiViewAnimation : public engine::Component {
public:
    engine::Ref<engine::ui::RectTransform> ContainerToAnimate;
    float OpenAnimationTime = 0.3f;
    float CloseAnimationTime = 0.2f;
    CoreToolkit::HandlerList<> OnFinishOpen;
    CoreToolkit::HandlerList<> OnFinishClose;

    static void DeclareFields(engine::Fields<UiViewAnimation>& f);
    virtual void StartOpenAnimation() { RaiseOpenAnimation(); }
    virtual void StartCloseAnimation() { RaiseCloseAnimation(); }
    void RaiseOpenAnimation() { OnFinishOpen.Invoke(); }
    void RaiseCloseAnimation() { OnFinishClose.Invoke(); }

protected:
    engine::ui::RectTransform* Container() const;
};

// Scale from 1.2 and fade in on open; fade out on close. The sequences are built once and restarted.
class UiDefaultWindowAnimation : public UiViewAnimation {
public:
    float _prependOpenDelay = 0;
    engine::Ref<engine::ui::CanvasGroup> WindowCanvas;
    bool _useCustomOpenEaseCurve = false;
    engine::tween::AnimationCurve _openCustomEaseCurve;
    engine::tween::EaseType _openEase = engine::tween::EaseType::OutQuint;
    bool _useCustomOpenEaseCurveBackground = false;
    engine::tween::AnimationCurve _openCustomEaseCurveBackground;
    engine::tween::EaseType _closeEase = engine::tween::EaseType::OutQuart;
    bool _ignoreTimeScale = true;
    bool _useFadeAnimation = true;

    static void DeclareFields(engine::Fields<UiDefaultWindowAnimation>& f);
    void StartOpenAnimation() override;
    void StartCloseAnimation() override;
    void OnDestroy() override;

protected:
    engine::ui::CanvasGroup* Group() const;
    engine::tween::Sequence OpenSequence();
    engine::tween::Sequence CloseSequence();
    engine::tween::Sequence _mainAnimation, _closeAnimation, _openAnimation;
};

// A default animation whose canvas stays invisible until first opened.
class UiInitializeFreeAnimation : public UiDefaultWindowAnimation {
public:
    static void DeclareFields(engine::Fields<UiInitializeFreeAnimation>& f) { f.Include<UiDefaultWindowAnimation>(); }
    void Awake() override;
    void StartOpenAnimation() override;
};

// A slide in from the right by the container's width.
class UiSettingWindowAnimation : public UiViewAnimation {
public:
    engine::Vector2 _defaultAnchorPosition;
    static void DeclareFields(engine::Fields<UiSettingWindowAnimation>& f) { f.Include<UiViewAnimation>(); }
    void Awake() override;
    void StartOpenAnimation() override;
    void StartCloseAnimation() override;

private:
    engine::tween::Tween _mainAnimation;
};

// Grows a bubble out of its arrow point.
class UIBubbleWindowAnimation : public UiViewAnimation {
public:
    engine::Ref<engine::ui::CanvasGroup> WindowCanvas;
    engine::tween::EaseType _openEase = engine::tween::EaseType::OutBack;
    engine::tween::EaseType _closeEase = engine::tween::EaseType::InBack;
    bool _ignoreTimeScale = true;
    engine::Vector2 _initScale{0.5f, 0.5f};
    float _initAlpha = 0.5f;
    engine::Vector2 ScaleMoveCompensationVector{0, 0};
    bool IsLocalMove = false;
    engine::Vector3 MoveTarget;

    static void DeclareFields(engine::Fields<UIBubbleWindowAnimation>& f);
    void StartOpenAnimation() override;
    void StartCloseAnimation() override;
    void KillAnimation() { _mainAnimation.Kill(); }
    void Reset();

private:
    void ResetBeforeOpen();
    void Move(engine::Vector2 by);
    engine::tween::Sequence _mainAnimation;
};

}  // namespace Zelv::UI
