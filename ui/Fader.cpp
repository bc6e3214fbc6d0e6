/*
 * Covers and uncovers the screen with curtains, and drives the slider and texts of a loading
 * screen. FadeOut covers and FadeIn uncovers; both go through Fade, which moves alpha for the
 * plain curtains and panel anchors for the cloud one. Each curtain type has its own generation
 * number and running count, so a newer fade takes over the visuals while the older one still runs
 * its callback.
 */
#include "ui/Fader.h"

#include "engine/kernel/GameObject.h"

namespace Zelv::UI {

void FaderController::DeclareFields(engine::Fields<FaderController>& f) {
    f.Add("_loadingScreen", &FaderController::_loadingScreen)
        .Add("_blackLoadingScreen", &FaderController::_blackLoadingScreen)
        .Add("_whiteLoadingScreen", &FaderController::_whiteLoadingScreen)
        .Add("_cloudLoadingScreenGO", &FaderController::_cloudLoadingScreenGO)
        .Add("_cloudHolder1", &FaderController::_cloudHolder1)
        .Add("_cloudHolder2", &FaderController::_cloudHolder2)
        .Add("_outHolder1MinPosition", &FaderController::_outHolder1MinPosition)
        .Add("_outHolder1MaxPosition", &FaderController::_outHolder1MaxPosition)
        .Add("_outHolder2MinPosition", &FaderController::_outHolder2MinPosition)
        .Add("_outHolder2MaxPosition", &FaderController::_outHolder2MaxPosition);
}

// The cloud curtain has no canvas group, so it yields null here and alpha changes skip it.
engine::ui::CanvasGroup* FaderController::Curtain(FaderTypeEnum type) const {
    switch (type) {
        case FaderTypeEnum::Default: return _loadingScreen.Get();
        case FaderTypeEnum::Black: return _blackLoadingScreen.Get();
        case FaderTypeEnum::White: return _whiteLoadingScreen.Get();
        default: return nullptr;
    }
}

void FaderController::SetActiveFader(FaderTypeEnum type, bool active) {
    engine::GameObject* o = type == FaderTypeEnum::Cloud ? _cloudLoadingScreenGO.Get()
                                                         : (Curtain(type) ? Curtain(type)->GetGameObject() : nullptr);
    if (o) o->SetActive(active);
}

// _canvasAlpha is one field for all curtains. Each fade writes it just before calling this, so
// curtains fading at the same time do not pick up each other's value.
void FaderController::ChangeTargetAlpha(FaderTypeEnum type) {
    if (auto* g = Curtain(type)) g->alpha = _canvasAlpha;
}

void FaderController::ResetCloudAnchoredPosition() {
    if (auto* a = _cloudHolder1.Get()) a->anchoredPosition = {0, 0};
    if (auto* b = _cloudHolder2.Get()) b->anchoredPosition = {0, 0};
}

void FaderController::DisableAllFaders() {
    for (auto t : {FaderTypeEnum::Default, FaderTypeEnum::Black, FaderTypeEnum::White, FaderTypeEnum::Cloud}) SetActiveFader(t, false);
}

// An overtaken fade still counts until its own end, so this can stay true after the newest one is
// done.
bool FaderController::IsFading(FaderTypeEnum type) const {
    int i = int(type);
    return i >= 0 && i < 4 && _running[i] > 0;
}

void FaderController::FadeOut(std::function<void()> callback, FaderTypeEnum type) { Fade(false, std::move(callback), type); }
void FaderController::FadeIn(std::function<void()> callback, FaderTypeEnum type) { Fade(true, std::move(callback), type); }

// Both panels must exist, which the callers check. With an outer minimum of (-1, 0) and t = 0.25,
// uncovering goes from 0 towards -1 and gives a minimum x of -0.25, while covering goes from -1
// towards 0 and gives -0.75.
void FaderController::CloudFrame(bool in, float t) {
    auto* a = _cloudHolder1.Get();
    auto* b = _cloudHolder2.Get();
    using engine::Vector2;
    Vector2 coverMin{0, 0}, coverMax{1, 1};
    auto place = [&](engine::ui::RectTransform* r, Vector2 outMin, Vector2 outMax) {
        Vector2 fromMin = in ? coverMin : outMin, toMin = in ? outMin : coverMin;
        Vector2 fromMax = in ? coverMax : outMax, toMax = in ? outMax : coverMax;
        r->anchorMin = Vector2::Lerp(fromMin, toMin, t);
        r->anchorMax = Vector2::Lerp(fromMax, toMax, t);
        r->anchoredPosition = {0, 0};
    };
    place(a, _outHolder1MinPosition, _outHolder1MaxPosition);
    place(b, _outHolder2MinPosition, _outHolder2MaxPosition);
}

void FaderController::Fade(bool in, std::function<void()> callback, FaderTypeEnum type) {
    const int slot = int(type);
    if (slot < 0 || slot > 3) {
        if (callback) callback();
        return;
    }
    // Raising the number makes earlier fades of this curtain fail newest(), so they stop writing
    // to it.
    const int generation = ++_generation[slot];
    engine::Ref<FaderController> self(this);
    auto newest = [self, slot, generation] { return self.Get() && self->_generation[slot] == generation; };
    SetActiveFader(type, true);
    ++_running[slot];
    // The count drops before the callback, so IsFading no longer includes this fade there. The
    // callback runs even if the controller is gone.
    auto finish = [self, slot, callback] {
        if (auto* f = self.Get()) --f->_running[slot];
        if (callback) callback();
    };

    if (type == FaderTypeEnum::Cloud) {
        // With a panel missing there is nothing to move, so the callback runs before Fade returns.
        if (!_cloudHolder1.Get() || !_cloudHolder2.Get()) {
            finish();
            return;
        }
        if (in) {
            for (auto* r : {_cloudHolder1.Get(), _cloudHolder2.Get()}) r->anchorMin = {0, 0}, r->anchorMax = {1, 1};
        } else {
            _cloudHolder1->anchorMin = _outHolder1MinPosition, _cloudHolder1->anchorMax = _outHolder1MaxPosition;
            _cloudHolder2->anchorMin = _outHolder2MinPosition, _cloudHolder2->anchorMax = _outHolder2MaxPosition;
        }
        ResetCloudAnchoredPosition();
        auto lerp = CoreToolkit::CoreToolkitLerp::Create(0.f, 1.f, 1.f);
        // Shared by both handlers so that finish runs once, whether a lost panel or the lerp's end
        // comes first; a second run would lower the count twice.
        auto done = std::make_shared<bool>(false);
        lerp->OnLerpUpdate.Add([self, in, newest, finish, done](CoreToolkit::CoreToolkitLerp& l) {
            auto* f = self.Get();
            if (!f || *done) return;
            if (!f->_cloudHolder1.Get() || !f->_cloudHolder2.Get()) {
                // a panel went away: the fade ends here with its callback
                *done = true;
                l.Stop();
                finish();
                return;
            }
            if (newest()) f->CloudFrame(in, engine::math::Clamp01(l.Value()));
        });
        lerp->OnLerpEnd.Add([self, in, type, newest, finish, done](CoreToolkit::CoreToolkitLerp&) {
            if (*done) return;
            *done = true;
            finish();
            // Asked after finish, because the callback may have started a new fade that needs the
            // clouds to stay up.
            if (in && newest())
                if (auto* f = self.Get()) f->SetActiveFader(type, false);
        });
        return;
    }

    const float from = in ? 1.f : 0.f, to = in ? 0.f : 1.f;
    _canvasAlpha = from;
    ChangeTargetAlpha(type);
    auto lerp = CoreToolkit::CoreToolkitLerp::Create(from, to, 0.2f);
    lerp->OnLerpUpdate.Add([self, type, newest](CoreToolkit::CoreToolkitLerp& l) {
        // newest() also proves that the controller still exists, so self can be used below without
        // a check.
        if (!newest()) return;
        self->_canvasAlpha = l.Value();
        self->ChangeTargetAlpha(type);
    });
    lerp->OnLerpEnd.Add([self, type, to, in, newest, finish](CoreToolkit::CoreToolkitLerp&) {
        // Taken before finish, whose callback may start another fade of this curtain; hence the
        // second newest() call further down.
        bool current = newest();
        if (current) {
            self->_canvasAlpha = to;
            self->ChangeTargetAlpha(type);
        }
        finish();
        // only the newest fade of a curtain hides it: an uncover overtaken by a cover leaves it up
        if (in && current && newest())
            if (auto* f = self.Get()) f->SetActiveFader(type, false);
    });
}

// ---- loading screen

void LoadingScreen::DeclareFields(engine::Fields<LoadingScreen>& f) {
    f.Add("_loadingSlider", &LoadingScreen::_loadingSlider)
        .Add("_loadingText", &LoadingScreen::_loadingText)
        .Add("_buildVersionText", &LoadingScreen::_buildVersionText)
        .Add("_sliderMoveSpeed", &LoadingScreen::_sliderMoveSpeed);
}

void LoadingScreen::OnEnable() {
    // A slider tween left from the previous showing would otherwise overwrite the reset to 0.
    _progress.Kill();
    if (auto* s = _loadingSlider.Get()) s->SetValue(0);
    SetBuildVersion("1.2.4");
}

void LoadingScreen::SetBuildVersion(const std::string& text) {
    // Calls made while the screen is inactive are dropped, not stored, here and in the two setters
    // below, so activate it first.
    if (!GetGameObject()->ActiveInHierarchy()) return;
    if (auto* t = _buildVersionText.Get()) t->SetText("Version: " + text);
}

void LoadingScreen::SetLoadingProgress(float value) {
    if (!GetGameObject()->ActiveInHierarchy()) return;
    auto* s = _loadingSlider.Get();
    if (!s) return;
    // Stops the previous tween so that only one moves the slider when progress reports come
    // quickly.
    _progress.Kill();
    _progress = s->DoValue(value, _sliderMoveSpeed);
}

void LoadingScreen::SetLoadingText(const std::string& text) {
    if (!GetGameObject()->ActiveInHierarchy()) return;
    if (auto* t = _loadingText.Get()) t->SetText(text);
}

}  // namespace Zelv::UI
