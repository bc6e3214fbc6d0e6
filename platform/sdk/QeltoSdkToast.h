#pragma once
// The toast overlay: one short text at a time, grown in over 0.15 s, fully visible for its
// duration, faded out over 0.5 s, in scaled game time (a paused game holds it). It is drawn as a
// text on a dark plate near the bottom of the window (a draw callback of the current display) and
// every toast is logged as "QeltoSdkToast: <text>".
#include "engine/kernel/Component.h"

#include <string>
#include <string_view>

namespace Qelto {

class QeltoSdkToast final : public engine::Component {
public:
    static constexpr float FADE_TIME = 0.15f;
    static constexpr float FADE_HIDE_TIME = 0.5f;

    void Initialize();
    // Replaces any toast on screen; returns the new toast's id.
    int ShowToast(std::string_view content, bool blocksRaycasts, float duration);
    void Hide();

    bool IsShow = false;
    float PlayingTime = 0;
    float Duration = 0;
    int ToastInstanceID = 0;

    // What the overlay shows now.
    const std::string& Text() const { return _text; }
    float Alpha() const { return _alpha; }
    float Scale() const { return _scale; }
    bool BlocksRaycasts() const { return _blocksRaycasts; }

    void Update() override;
    void OnDestroy() override;

private:
    void Evaluate();
    void EnsureDrawn();

    std::string _text;
    float _alpha = 0;
    float _scale = 1;
    bool _blocksRaycasts = false;
    int _drawId = 0;
    void* _drawDisplay = nullptr;
};

}  // namespace Qelto
