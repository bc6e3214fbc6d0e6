/*
 * Runs the opening, closing and minimizing of views and the animations they use. Open activates
 * the object, sets up its content and starts the open animation; Close raises OnCloseStarted and
 * starts the close animation, whose OnFinishClose deactivates the object, or deactivates it at
 * once when there is no animation. The handler for that lives in _windowActionSubscriber, so
 * clearing it calls the deactivation off. Tween callbacks hold references and check them, since
 * the object can be gone by the time they run.
 */
#include "ui/ViewUI.h"

#include "engine/kernel/GameObject.h"
#include "engine/tween/Tweens.h"

#include <fmt/format.h>

namespace Zelv::UI {

using engine::tween::Tweens;
using engine::tween::UpdateKind;

namespace {
void CloseTooltip() {
    if (ViewHooks::closeTooltip) ViewHooks::closeTooltip();
}

// A handler on a list owned by a component, removed when disposed (if the owner still lives).
template <typename Owner>
engine::rx::Disposable Subscribe(Owner* owner, CoreToolkit::HandlerList<>& list, std::function<void()> fn) {
    // The list is captured by reference, so it has to be a member of owner: the check on the owner
    // is what keeps a late dispose from touching a list that went with it.
    auto token = list.Add(std::move(fn));
    engine::Ref<Owner> ref(owner);
    return engine::rx::Disposable::Create([ref, &list, token] {
        if (ref.Get()) list.Remove(token);
    });
}
}  // namespace

// ---- ViewUI

void ViewUI::DeclareFields(engine::Fields<ViewUI>& f) {
    f.Add("IsBackButtonLock", &ViewUI::IsBackButtonLock).Add("_uiAnimation", &ViewUI::_uiAnimation);
}

// The component is searched for once. The flag also records a failed search, so an animation added
// afterwards is not found by itself and has to be passed to SetUiAnimation.
UiViewAnimation* ViewUI::UiAnimation() {
    if (!_uiAnimation.Get() && !_tryToGetAnimComponent) {
        _tryToGetAnimComponent = true;
        _uiAnimation = GetComponent<UiViewAnimation>();
    }
    return _uiAnimation.Get();
}

void ViewUI::SetUiAnimation(UiViewAnimation* a) { _uiAnimation = a; }

std::string ViewUI::ToString() const { return "Name: " + Name(); }

void ViewUI::Open(bool isForce) {
    _isActive = true;
    GetGameObject()->SetActive(true);
    if (isForce) {
        // a forced open needs a canvas group; a view without one is shown as it is
        if (auto* g = GetComponent<engine::ui::CanvasGroup>()) g->alpha = 1;
    }
    InitTextFields();
    InitButtons();
    if (isForce) {
        if (auto* a = UiAnimation()) a->RaiseOpenAnimation();
    } else {
        InitOpenAnimation();
    }
    CloseTooltip();
}

void ViewUI::InitOpenAnimation() {
    if (auto* a = UiAnimation()) {
        // Cleared before the animation starts: the start may pause a close still running, and
        // UiDefaultWindowAnimation reports a paused close as ended. With the handler still in
        // place that would deactivate the view just opened.
        _windowActionSubscriber.Clear();
        a->StartOpenAnimation();
    }
}

void ViewUI::SubscribeDeactivateOnCloseEnd(UiViewAnimation* a) {
    engine::Ref<ViewUI> self(this);
    _windowActionSubscriber.Add(Subscribe(a, a->OnFinishClose, [self] {
        if (auto* v = self.Get()) v->GetGameObject()->SetActive(false);
    }));
}

void ViewUI::Close() {
    _isActive = false;
    // Raised before the animation, so the window manager takes the window off its stack and
    // restores the view below while this one is still closing.
    OnCloseStarted.Invoke();
    WindowActiveSubscriber.Clear();
    if (auto* a = UiAnimation()) {
        _windowActionSubscriber.Clear();
        // Subscribed before the start, because a close animation with nothing to play reports its
        // end inside StartCloseAnimation; a handler added later would miss it and leave the object
        // active.
        SubscribeDeactivateOnCloseEnd(a);
        a->StartCloseAnimation();
    } else {
        GetGameObject()->SetActive(false);
    }
    CloseTooltip();
}

void ViewUI::ForceClose() {
    _isActive = false;
    OnCloseStarted.Invoke();
    GetGameObject()->SetActive(false);
    WindowActiveSubscriber.Clear();
}

// Not a close: OnCloseStarted is not raised and _isActive stays as it was, so a minimized window
// keeps its place on the manager's stack.
void ViewUI::Minimize(bool withAnimation) {
    auto* a = UiAnimation();
    if (withAnimation && a) {
        _windowActionSubscriber.Clear();
        SubscribeDeactivateOnCloseEnd(a);
        a->StartCloseAnimation();
    } else {
        _windowActionSubscriber.Clear();
    }
    IsMinimize = true;
}

void ViewUI::Maximize(bool withAnimation) {
    IsMinimize = false;
    // Drops the deactivation a minimize animation may still have waiting, which would otherwise
    // switch the object off after it was brought back.
    _windowActionSubscriber.Clear();
    GetGameObject()->SetActive(true);
    if (auto* a = UiAnimation(); withAnimation && a) a->StartOpenAnimation();
}

void ViewUI::OnBackButton() {
    if (!IsBackButtonLock) Close();
}

void ViewUI::OnDisable() {
    // Raised on disable, not at the end of Close, so it comes after the close animation and also
    // when the object was switched off in another way.
    OnCloseFinished.Invoke();
    _windowActionSubscriber.Clear();
}

void ViewUI::OnDestroy() {
    _windowActionSubscriber.Dispose();
    WindowActiveSubscriber.Dispose();
}

// ---- WindowUI

void WindowUI::DeclareFields(engine::Fields<WindowUI>& f) {
    f.Include<ViewUI>().Add("HideViewBelow", &WindowUI::HideViewBelow);
}

std::string WindowUI::ToString() const {
    // With level 1, modal, parent Shop and name Pause this gives "Level: 1; IsModal: True; Parent:
    // Shop; Name: Pause".
    return fmt::format("Level: {0}; IsModal: {1}; Parent: {2}; Name: {3}", Level, IsModal() ? "True" : "False",
                       HasParent ? Parent : std::string(), Name());
}

void WindowUI::SetWindowConfig(std::shared_ptr<BaseWindowConfig> config) {
    _config = config;
    if (config) SetIsModal(config->IsModal);
}

// An absent parent becomes HasParent false and an empty name; UIManager::ProcessWindows takes
// either to mean that no particular window has to be current.
void WindowUI::SetHierarchyProperty(int level, std::optional<std::string> parent) {
    Level = level;
    HasParent = parent.has_value();
    Parent = parent.value_or(std::string());
}

// ---- BaseWindowGroup

void BaseWindowGroup::DeclareFields(engine::Fields<BaseWindowGroup>& f) { f.Add("_layoutElement", &BaseWindowGroup::_layoutElement); }

void BaseWindowGroup::Open() {
    // Back in the layout before activation, and Close takes it out after deactivation, so a group
    // shown through these two calls is part of the layout while active.
    if (auto* e = _layoutElement.Get()) e->SetIgnoreLayout(false);
    GetGameObject()->SetActive(true);
}

void BaseWindowGroup::Close() {
    GetGameObject()->SetActive(false);
    if (auto* e = _layoutElement.Get()) e->SetIgnoreLayout(true);
    OnWindowActiveSubscriber.Clear();
}

// ---- animations

void UiViewAnimation::DeclareFields(engine::Fields<UiViewAnimation>& f) {
    f.Add("ContainerToAnimate", &UiViewAnimation::ContainerToAnimate)
        .Add("OpenAnimationTime", &UiViewAnimation::OpenAnimationTime)
        .Add("CloseAnimationTime", &UiViewAnimation::CloseAnimationTime);
}

engine::ui::RectTransform* UiViewAnimation::Container() const {
    if (auto* c = ContainerToAnimate.Get()) return c;
    return GetComponent<engine::ui::RectTransform>();
}

void UiDefaultWindowAnimation::DeclareFields(engine::Fields<UiDefaultWindowAnimation>& f) {
    f.Include<UiViewAnimation>()
        .Add("_prependOpenDelay", &UiDefaultWindowAnimation::_prependOpenDelay)
        .Add("WindowCanvas", &UiDefaultWindowAnimation::WindowCanvas)
        .Add("_useCustomOpenEaseCurve", &UiDefaultWindowAnimation::_useCustomOpenEaseCurve)
        .Add("_openCustomEaseCurve", &UiDefaultWindowAnimation::_openCustomEaseCurve)
        .Add("_useCustomOpenEaseCurveBackground", &UiDefaultWindowAnimation::_useCustomOpenEaseCurveBackground)
        .Add("_openCustomEaseCurveBackground", &UiDefaultWindowAnimation::_openCustomEaseCurveBackground)
        .Add("_openEase", &UiDefaultWindowAnimation::_openEase)
        .Add("_closeEase", &UiDefaultWindowAnimation::_closeEase)
        .Add("_ignoreTimeScale", &UiDefaultWindowAnimation::_ignoreTimeScale)
        .Add("_useFadeAnimation", &UiDefaultWindowAnimation::_useFadeAnimation);
}

engine::ui::CanvasGroup* UiDefaultWindowAnimation::Group() const {
    if (auto* g = WindowCanvas.Get()) return g;
    return GetComponent<engine::ui::CanvasGroup>();
}

namespace {
engine::tween::Tween ScaleTo(engine::ui::RectTransform* r, float to, float duration) {
    engine::Ref<engine::ui::RectTransform> ref(r);
    // The start value is taken from x alone and each step is written to both x and y, so this
    // suits even scales: on the way from 1.2 to 1, a value of 1.1 sets {1.1, 1.1, 0}.
    return Tweens::To<float>(
        [ref] { return ref.Get() ? ref->GetTransform()->LocalScale().x : 1.f; },
        [ref](const float& s) {
            if (auto* x = ref.Get()) x->GetTransform()->SetLocalScale({s, s, 0});
        },
        to, duration);
}
engine::tween::Tween AlphaTo(engine::ui::CanvasGroup* g, float to, float duration) {
    engine::Ref<engine::ui::CanvasGroup> ref(g);
    return Tweens::To<float>([ref] { return ref.Get() ? ref->alpha : 0.f; },
                             [ref](const float& a) {
                                 if (auto* x = ref.Get()) x->alpha = a;
                             },
                             to, duration);
}
}  // namespace

engine::tween::Sequence UiDefaultWindowAnimation::OpenSequence() {
    // Built once and replayed: auto-kill is off, so the sequence stays active after its end and
    // later opens reuse it. Changes to times, eases or targets do not reach a sequence that
    // already exists.
    if (_openAnimation.IsActive()) return _openAnimation;
    const UpdateKind kind = _ignoreTimeScale ? UpdateKind::Unscaled : UpdateKind::Scaled;
    engine::Ref<UiDefaultWindowAnimation> self(this);
    auto raise = [self] {
        if (auto* a = self.Get()) a->RaiseOpenAnimation();
    };
    auto seq = Tweens::NewSequence();
    seq.SetAutoKill(false).SetUpdate(kind).SetLink(Life());
    seq.AppendInterval(_prependOpenDelay);
    if (auto* c = Container()) seq.Append(ScaleTo(c, 1.f, OpenAnimationTime));
    // The fade is a reusable sequence of its own on the same clock. Nested, it pauses exactly when
    // the open sequence does, which already reports the end of the open: one open ends once.
    auto background = Tweens::NewSequence();
    background.SetAutoKill(false).SetUpdate(kind);
    if (auto* g = Group()) background.Append(AlphaTo(g, 1.f, OpenAnimationTime));
    else background.AppendInterval(OpenAnimationTime);
    if (_useCustomOpenEaseCurveBackground) background.SetEase(_openCustomEaseCurveBackground);
    else background.SetEase(_openEase, 2.5, 0.8);
    seq.Join(background);
    if (_useCustomOpenEaseCurve) seq.SetEase(_openCustomEaseCurve);
    else seq.SetEase(_openEase, 2.5, 0.8);
    seq.Pause();
    seq.OnPause(raise);  // set after the first pause: building it reports nothing
    _openAnimation = seq;
    return seq;
}

engine::tween::Sequence UiDefaultWindowAnimation::CloseSequence() {
    if (_closeAnimation.IsActive()) return _closeAnimation;
    const UpdateKind kind = _ignoreTimeScale ? UpdateKind::Unscaled : UpdateKind::Scaled;
    engine::Ref<UiDefaultWindowAnimation> self(this);
    auto seq = Tweens::NewSequence();
    seq.SetAutoKill(false).SetUpdate(kind).SetLink(Life());
    if (_useFadeAnimation)
        if (auto* g = Group()) seq.Append(AlphaTo(g, 0.f, CloseAnimationTime).SetEase(_closeEase));
    seq.Pause();
    seq.OnPause([self] {
        if (auto* a = self.Get()) a->RaiseCloseAnimation();
    });
    _closeAnimation = seq;
    return seq;
}

void UiDefaultWindowAnimation::StartOpenAnimation() {
    // Pausing a running close reports its end through its OnPause handler before the opening
    // begins.
    if (_mainAnimation.IsPlaying()) _mainAnimation.Pause();
    // Start values are set first, as the tweens read theirs through getters: the scale goes from
    // 1.2 to 1 and alpha from 0 to 1.
    if (auto* c = Container()) c->GetTransform()->SetLocalScale({1.2f, 1.2f, 0});
    if (auto* g = Group()) g->alpha = 0;
    _mainAnimation = OpenSequence();
    _mainAnimation.Restart(true);
}

void UiDefaultWindowAnimation::StartCloseAnimation() {
    if (_mainAnimation.IsPlaying()) _mainAnimation.Pause();
    if (!_useFadeAnimation || !Group()) {  // an empty close sequence ends at once
        RaiseCloseAnimation();
        return;
    }
    _mainAnimation = CloseSequence();
    _mainAnimation.Restart(true);
}

void UiDefaultWindowAnimation::OnDestroy() {
    // With auto-kill off the sequences outlast their end, so they are killed with the component;
    // _mainAnimation is a copy of one of them.
    _openAnimation.Kill();
    _closeAnimation.Kill();
}

void UiInitializeFreeAnimation::Awake() {
    if (auto* g = Group()) g->alpha = 0;
}

void UiInitializeFreeAnimation::StartOpenAnimation() {
    if (auto* g = Group()) g->alpha = 1;
    UiDefaultWindowAnimation::StartOpenAnimation();
    // The handler has to remove itself, but its token is known only after Add returns, so the
    // token sits in shared storage filled afterwards. Each open adds one handler, which hides the
    // group at the next OnFinishClose and is then gone.
    auto token = std::make_shared<CoreToolkit::HandlerList<>::Token>(0);
    engine::Ref<UiInitializeFreeAnimation> self(this);
    *token = OnFinishClose.Add([self, token] {
        if (auto* a = self.Get()) {
            if (auto* g = a->Group()) g->alpha = 0;
            a->OnFinishClose.Remove(*token);
        }
    });
}

void UiSettingWindowAnimation::Awake() {
    // The rest position is taken once; slides are worked out from it and not from the current x,
    // so interrupted ones do not add up.
    if (auto* c = Container()) _defaultAnchorPosition = c->anchoredPosition;
}

void UiSettingWindowAnimation::StartOpenAnimation() {
    _mainAnimation.Kill();
    auto* c = Container();
    if (!c) return;
    float width = c->GetRect().width;
    // Starts one panel width to the right of rest: with rest x at 0 and width 400 it slides from
    // 400 to 0. Unscaled time lets it run while the game's time is slowed or stopped.
    c->anchoredPosition = {_defaultAnchorPosition.x + width, c->anchoredPosition.y};
    engine::Ref<engine::ui::RectTransform> ref(c);
    engine::Ref<UiSettingWindowAnimation> self(this);
    _mainAnimation = Tweens::To<engine::Vector2>([ref] { return ref.Get() ? ref->anchoredPosition : engine::Vector2{}; },
                                                 [ref](const engine::Vector2& p) {
                                                     if (auto* r = ref.Get()) r->anchoredPosition = p;
                                                 },
                                                 _defaultAnchorPosition, OpenAnimationTime)
                         .SetEase(engine::tween::EaseType::OutQuint, 2.5, 0.8)
                         .SetUpdate(UpdateKind::Unscaled)
                         .SetLink(Life())
                         .OnComplete([self] {
                             if (auto* a = self.Get()) a->RaiseOpenAnimation();
                         });
}

void UiSettingWindowAnimation::StartCloseAnimation() {
    _mainAnimation.Kill();
    auto* c = Container();
    // Nothing to slide, but the end is still reported, or a view waiting to deactivate itself
    // would stay active.
    if (!c) {
        RaiseCloseAnimation();
        return;
    }
    float width = c->GetRect().width;
    engine::Ref<engine::ui::RectTransform> ref(c);
    engine::Ref<UiSettingWindowAnimation> self(this);
    // Slides from wherever the panel is now, so closing during an opening does not jump: with rest
    // x 0 and width 400, a panel caught at 150 goes on to 400.
    _mainAnimation = Tweens::To<engine::Vector2>([ref] { return ref.Get() ? ref->anchoredPosition : engine::Vector2{}; },
                                                 [ref](const engine::Vector2& p) {
                                                     if (auto* r = ref.Get()) r->anchoredPosition = p;
                                                 },
                                                 engine::Vector2{_defaultAnchorPosition.x + width, c->anchoredPosition.y},
                                                 CloseAnimationTime)
                         .SetUpdate(UpdateKind::Unscaled)
                         .SetLink(Life())
                         .OnComplete([self, ref] {
                             if (auto* a = self.Get()) a->RaiseCloseAnimation();
                             if (auto* r = ref.Get()) r->GetTransform()->SetLocalScale({1, 1, 1});
                         });
}

void UIBubbleWindowAnimation::DeclareFields(engine::Fields<UIBubbleWindowAnimation>& f) {
    f.Include<UiViewAnimation>()
        .Add("WindowCanvas", &UIBubbleWindowAnimation::WindowCanvas)
        .Add("_openEase", &UIBubbleWindowAnimation::_openEase)
        .Add("_closeEase", &UIBubbleWindowAnimation::_closeEase)
        .Add("_ignoreTimeScale", &UIBubbleWindowAnimation::_ignoreTimeScale)
        .Add("_initScale", &UIBubbleWindowAnimation::_initScale)
        .Add("_initAlpha", &UIBubbleWindowAnimation::_initAlpha)
        .Add("ScaleMoveCompensationVector", &UIBubbleWindowAnimation::ScaleMoveCompensationVector)
        .Add("IsLocalMove", &UIBubbleWindowAnimation::IsLocalMove);
}

void UIBubbleWindowAnimation::Reset() {
    if (auto* g = WindowCanvas.Get()) g->alpha = 1;
    if (auto* c = Container()) c->GetTransform()->SetLocalScale({1, 1, 1});
}

void UIBubbleWindowAnimation::ResetBeforeOpen() {
    if (auto* g = WindowCanvas.Get()) g->alpha = _initAlpha;
    if (auto* c = Container()) c->GetTransform()->SetLocalScale({_initScale.x, _initScale.y, 0});
    // With IsLocalMove the bubble starts at the compensation vector times the initial scale, and
    // the opening adds the rest. For a vector of (0, 100) and a scale of 0.5 it starts at y 50,
    // moves by 100 * (1 - 0.5) = 50 and ends at 100.
    engine::Vector2 offset{ScaleMoveCompensationVector.x * _initScale.x, ScaleMoveCompensationVector.y * _initScale.y};
    auto* t = GetTransform();
    if (IsLocalMove) {
        if (auto* r = GetComponent<engine::ui::RectTransform>()) r->anchoredPosition = offset;
        else t->SetLocalPosition({offset.x, offset.y, 0});
    } else {
        Move({-offset.x, -offset.y});
    }
}

void UIBubbleWindowAnimation::Move(engine::Vector2 by) {
    // interface objects move by their anchored position; screen space equals world space for them
    if (auto* r = GetComponent<engine::ui::RectTransform>()) {
        if (IsLocalMove) {
            r->anchoredPosition += by;
        } else {
            auto* parent = r->Parent();
            // The shift is given in world space, so it is turned into the parent's space first:
            // under a parent scaled by 2, a shift of 10 changes the anchored position by 5. A
            // missing parent or a matrix without an inverse falls back to a default Affine.
            engine::ui::Affine inv = parent ? parent->WorldMatrix().Inverse().value_or(engine::ui::Affine{}) : engine::ui::Affine{};
            r->anchoredPosition += inv.ApplyVector(by);
        }
    } else {
        auto* t = GetTransform();
        t->SetPosition(t->Position() + engine::Vector3{by.x, by.y, 0});
    }
}

void UIBubbleWindowAnimation::StartOpenAnimation() {
    _mainAnimation.Kill();
    ResetBeforeOpen();
    const UpdateKind kind = _ignoreTimeScale ? UpdateKind::Unscaled : UpdateKind::Scaled;
    engine::Ref<UIBubbleWindowAnimation> self(this);
    // Built anew for each open, unlike the default animation, so changed fields count from the
    // next open on. Scale, fade and move run side by side over OpenAnimationTime.
    auto seq = Tweens::NewSequence();
    seq.SetUpdate(kind).SetLink(Life()).OnComplete([self] {
        if (auto* a = self.Get()) a->RaiseOpenAnimation();
    });
    if (auto* c = Container()) seq.Append(ScaleTo(c, 1.f, OpenAnimationTime).SetEase(_openEase, 2.5, 0.8));
    else seq.AppendInterval(OpenAnimationTime);
    if (auto* g = WindowCanvas.Get()) seq.Join(AlphaTo(g, 1.f, OpenAnimationTime).SetEase(_openEase, 2.5, 0.8));
    engine::Vector2 move{ScaleMoveCompensationVector.x * (1 - _initScale.x), ScaleMoveCompensationVector.y * (1 - _initScale.y)};
    auto moved = std::make_shared<float>(0.f);
    seq.Join(Tweens::To<float>([moved] { return *moved; },
                               [self, moved, move](const float& t) {
                                   // Each step moves by the difference to the last progress: at
                                   // 0.25 and then 0.6, by 0.25 and 0.35 of the way. Adding steps
                                   // instead of setting a position keeps shifts made by others,
                                   // and an ease that overshoots 1 is taken back by a negative
                                   // step.
                                   float d = t - *moved;
                                   *moved = t;
                                   if (auto* a = self.Get()) a->Move(move * d);
                               },
                               1.f, OpenAnimationTime)
                 .SetEase(_openEase, 2.5, 0.8));
    _mainAnimation = seq;
}

void UIBubbleWindowAnimation::StartCloseAnimation() {
    _mainAnimation.Kill();
    const UpdateKind kind = _ignoreTimeScale ? UpdateKind::Unscaled : UpdateKind::Scaled;
    engine::Ref<UIBubbleWindowAnimation> self(this);
    auto seq = Tweens::NewSequence();
    seq.SetUpdate(kind).SetLink(Life()).OnComplete([self] {
        if (auto* a = self.Get()) a->RaiseCloseAnimation();
    });
    if (auto* c = Container()) {
        engine::Ref<engine::ui::RectTransform> ref(c);
        engine::Vector2 target = _initScale;
        // Scales x and y separately, as the initial scale can differ between them, and starts from
        // the current scale, so a half-open bubble closes from where it is.
        seq.Append(Tweens::To<engine::Vector2>(
                       [ref] {
                           auto s = ref.Get() ? ref->GetTransform()->LocalScale() : engine::Vector3{1, 1, 1};
                           return engine::Vector2{s.x, s.y};
                       },
                       [ref](const engine::Vector2& s) {
                           if (auto* r = ref.Get()) r->GetTransform()->SetLocalScale({s.x, s.y, 0});
                       },
                       target, CloseAnimationTime)
                       .SetEase(_closeEase, 2.5, 0.8));
    } else {
        seq.AppendInterval(CloseAnimationTime);
    }
    if (auto* g = WindowCanvas.Get()) seq.Join(AlphaTo(g, _initAlpha, CloseAnimationTime).SetEase(_closeEase, 2.5, 0.8));
    // The opening's move with its sign turned: a vector of (0, 100) and a scale of 0.5 give -50,
    // which in the local case leads from 100 back to 50.
    engine::Vector2 move{-ScaleMoveCompensationVector.x * (1 - _initScale.x), -ScaleMoveCompensationVector.y * (1 - _initScale.y)};
    auto moved = std::make_shared<float>(0.f);
    seq.Join(Tweens::To<float>([moved] { return *moved; },
                               [self, moved, move](const float& t) {
                                   float d = t - *moved;
                                   *moved = t;
                                   if (auto* a = self.Get()) a->Move(move * d);
                               },
                               1.f, CloseAnimationTime)
                 .SetEase(_closeEase, 2.5, 0.8));
    _mainAnimation = seq;
}

}  // namespace Zelv::UI
