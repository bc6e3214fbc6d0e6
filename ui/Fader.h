#pragma once
// The scene curtain (three fading canvases and a cloud curtain of two sliding panels) and the
// loading screen with its progress bar, caption and build version.
#include "core/flow/FlowServices.h"
#include "core/toolkit/Lerp.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

#include <functional>
#include <memory>

namespace Zelv::UI {

using Flow::FaderTypeEnum;

class FaderController : public engine::Component {
public:
    engine::Ref<engine::ui::CanvasGroup> _loadingScreen;
    engine::Ref<engine::ui::CanvasGroup> _blackLoadingScreen;
    engine::Ref<engine::ui::CanvasGroup> _whiteLoadingScreen;
    engine::Ref<engine::GameObject> _cloudLoadingScreenGO;
    engine::Ref<engine::ui::RectTransform> _cloudHolder1;
    engine::Ref<engine::ui::RectTransform> _cloudHolder2;
    engine::Vector2 _outHolder1MinPosition{-2, 0};
    engine::Vector2 _outHolder1MaxPosition{-1, 1};
    engine::Vector2 _outHolder2MinPosition{2, 0};
    engine::Vector2 _outHolder2MaxPosition{3, 1};
    float _canvasAlpha = 1;

    static void DeclareFields(engine::Fields<FaderController>& f);

    // Covers the screen, then calls back; the curtain stays up.
    void FadeOut(std::function<void()> callback, FaderTypeEnum type);
    // Uncovers the screen, then calls back and hides the curtain.
    void FadeIn(std::function<void()> callback, FaderTypeEnum type);
    void SetActiveFader(FaderTypeEnum type, bool active);
    void ChangeTargetAlpha(FaderTypeEnum type);
    void ResetCloudAnchoredPosition();
    void DisableAllFaders();
    // True while a fade of that curtain runs.
    bool IsFading(FaderTypeEnum type) const;

private:
    void Fade(bool in, std::function<void()> callback, FaderTypeEnum type);
    void CloudFrame(bool in, float t);
    engine::ui::CanvasGroup* Curtain(FaderTypeEnum type) const;
    // The newest fade of each curtain; an older one still calls back but no longer writes.
    int _generation[4] = {0, 0, 0, 0};
    int _running[4] = {0, 0, 0, 0};
};

class LoadingScreen : public engine::Component {
public:
    engine::Ref<engine::ui::Slider> _loadingSlider;
    engine::Ref<engine::ui::Text> _loadingText;
    engine::Ref<engine::ui::Text> _buildVersionText;
    float _sliderMoveSpeed = 0.5f;

    static void DeclareFields(engine::Fields<LoadingScreen>& f);

    void SetLoadingProgress(float value);
    void SetLoadingText(const std::string& text);
    void SetBuildVersion(const std::string& text);
    void OnEnable() override;

private:
    engine::tween::Tween _progress;
};

}  // namespace Zelv::UI
