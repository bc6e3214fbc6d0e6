/*
 * Keeps the state of one toast and turns elapsed time into its opacity and size. ShowToast resets
 * the clock and registers a draw callback, Update advances the clock and Evaluate derives both
 * values, which the callback reads at each draw. Hide only clears the state; the callback stays
 * registered until OnDestroy and draws nothing meanwhile.
 */
#include "platform/sdk/QeltoSdkToast.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/window/Display.h"

#include <algorithm>

namespace Qelto {

void QeltoSdkToast::Initialize() {
    Hide();
    _scale = 1;
}

int QeltoSdkToast::ShowToast(std::string_view content, bool blocksRaycasts, float duration) {
    ++ToastInstanceID;
    _text = std::string(content);
    IsShow = true;
    Duration = duration;
    PlayingTime = 0;
    _blocksRaycasts = blocksRaycasts;
    // Both start at zero, so nothing is drawn until the first Update has moved the clock.
    _alpha = 0;
    _scale = 0;
    engine::log::Info("QeltoSdkToast: " + _text);
    EnsureDrawn();
    return ToastInstanceID;
}

void QeltoSdkToast::Hide() {
    _alpha = 0;
    _blocksRaycasts = false;
    IsShow = false;
}

void QeltoSdkToast::Update() {
    if (!IsShow) return;
    PlayingTime += static_cast<float>(engine::Time::deltaTime);
    Evaluate();
}

// With a duration of 1, the toast grows until 0.15, stays full until 1.15 and has faded out at
// 1.65; past that, Hide ends it.
void QeltoSdkToast::Evaluate() {
    const float t = PlayingTime, d = Duration;
    if (t >= 0 && t < FADE_TIME) {
        const float k = std::clamp(t / FADE_TIME, 0.f, 1.f);
        _scale = k;
        _alpha = k;
    } else if (t > FADE_TIME && t < d + FADE_TIME) {
        _alpha = 1;
        _scale = 1;
    } else {
        _alpha = 1 - std::clamp((t - (d + FADE_TIME)) / FADE_HIDE_TIME, 0.f, 1.f);
    }
    if (t > d + FADE_TIME + FADE_HIDE_TIME) Hide();
}

void QeltoSdkToast::EnsureDrawn() {
    engine::Display* display = engine::Display::Current();
    // One callback serves all toasts on a display, since it reads the current text; only a
    // different display needs a new registration.
    if (!display || (_drawId && _drawDisplay == display)) return;
    _drawDisplay = display;
    engine::Ref<QeltoSdkToast> self(this);
    _drawId = display->AddDrawCallback(1000000, [self](engine::Renderer& r) {
        QeltoSdkToast* toast = self.Get();
        if (!toast || !toast->IsShow || toast->_alpha <= 0 || toast->_scale <= 0) return;
        SDL_Point size = r.OutputSize();
        const float w = static_cast<float>(size.x), h = static_cast<float>(size.y);
        engine::TextStyle style;
        // At a height of 1080 the full size is 36 and half scale gives 18; the floor of 12 keeps
        // early frames legible.
        style.size = std::max(12.f, h / 30.f * toast->_scale);
        style.align = engine::TextAlign::Center;
        style.valign = engine::TextVAlign::Middle;
        style.color = engine::Color::White.WithAlpha(static_cast<uint8_t>(toast->_alpha * 255));
        const auto m = r.MeasureText(toast->_text, style.size);
        const float pad = style.size * 0.6f;
        const float cx = w / 2, cy = h * 0.8f;
        r.FillRect({cx - m.width / 2 - pad, cy - m.height / 2 - pad / 2, m.width + 2 * pad, m.height + pad},
                   engine::Color{20, 20, 28, static_cast<uint8_t>(toast->_alpha * 200)});
        r.DrawText(toast->_text, cx, cy, style);
    });
}

void QeltoSdkToast::OnDestroy() {
    // The id belongs to the display that issued it, so it is not used on another one.
    if (_drawId && engine::Display::Current() == _drawDisplay) engine::Display::Current()->RemoveDrawCallback(_drawId);
    _drawId = 0;
}

}  // namespace Qelto
