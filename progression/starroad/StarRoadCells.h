#pragma once
// The star road's pieces: the reward cells of a stage (one base and a kind per reward), the row
// that holds a stage's free and premium cells, and the marker of a stage's star count.
//
// A cell claims its stage through its track's source once it is live (reached, not given, not
// locked). The claim blocks the screen for its length and opens the reward window with what was
// credited; whatever fails inside the claim, the screen is unblocked and the cell can be tapped
// again. A tap on a cell whose stars are short shows the stars it needs; on a locked one nothing.
#include "data/catalogue/CompositeResource.h"
#include "data/catalogue/PartPacksManager.h"
#include "data/catalogue/RoverPartsManager.h"
#include "data/profile/Profile.h"
#include "engine/kernel/Component.h"
#include "engine/reactive/Disposable.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "progression/missions/PlanetTitleUI.h"
#include "progression/starroad/StarRoadRules.h"
#include "rewards/RewardWindow.h"
#include "rewards/RewardWindowConfig.h"
#include "ui/widgets/Tooltip.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Zelv::UI {


class BaseStarRoadRewardUI : public engine::Component {
public:
    // What the cells of one track share.
    struct RewardSource {
        std::function<Backend::ProfileAndRewardResponse(int32_t stars)> GetStarRoadReward;
        std::function<std::vector<int32_t>()> OpenedRewards;  // the claimed thresholds of the track
        std::function<std::string(GameCurrency::CurrencyTypes)> GetSprite;
    };
    using Stage = std::pair<int32_t, CompositeResource>;

    engine::Ref<engine::ui::Button> _button;
    engine::Ref<engine::ui::Image> _checkmark;  // may be absent
    engine::Ref<engine::ui::Image> _uiImageBackground;
    std::string _spriteBackgroundMain;
    std::string _spriteBackgroundClaimedReady;
    engine::Ref<engine::ui::Image> _lockedIcon;          // may be absent
    engine::Ref<engine::ui::RectTransform> _border;      // may be absent; its parent is the frame
    engine::Ref<engine::GameObject> _OpenReadyShineAnimation;
    engine::tween::Sequence _animatedBorder;
    engine::tween::Sequence _animatedLock;
    bool _isLocked = false;
    int32_t StarCount = 0;
    RewardSource Source;
    engine::rx::CompositeDisposable _buttonSubscriber;
    bool _isRequestingReward = false;
    engine::Ref<engine::ui::RectTransform> _tooltip;
    float _animationLockMoveTime = 0.7f;
    float _animationLockMoveCoeff = 80;
    engine::tween::EaseType _animationLockMoveEase = engine::tween::EaseType::InOutBack;
    float _animationLockFadePauseTime = 0.4f;
    float _animationLockFadeTime = 0.3f;
    float _animationLockFadeCoeff = 0;
    engine::tween::EaseType _animationLockFadeEase = engine::tween::EaseType::InSine;
    float _animationLockScaleDownTime = 0.3f;
    float _animationLockScaleDownCoeff = 0.7f;
    engine::tween::EaseType _animationLockScaleDownEase = engine::tween::EaseType::InBack;
    float _animationLockScaleUpTime = 0.7f;
    float _animationLockScaleUpCoeff = 1.5f;
    engine::tween::EaseType _animationLockScaleUpEase = engine::tween::EaseType::OutBack;

    // Where the not-enough-stars text shows (the window's tooltip).
    engine::Ref<TooltipUI> TooltipView;

    void UpdateValues(int starCount, const Stage& stage, RewardSource source, engine::ui::RectTransform* tooltip);
    void SetElementState();
    bool IsLocked() const { return _isLocked; }
    void SetIsLocked(bool locked);
    void HandleButtonClick();
    void OpenChestWindow(std::shared_ptr<ChestsRewardWindowConfig> config);
    void OpenSingleReward(const Backend::ProfileAndRewardResponse& response);
    void AnimateBorder();
    void AnimateLock();

    bool StarsEnough() const { return _starCount >= StarCount; }
    bool IsGiven() const;
    StarRoadCellLook CurrentLook() const { return StarRoadRules::Look(IsGiven(), StarsEnough(), _isLocked); }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    virtual void InternalUpdateValues(int starCount, const Stage& stage, const RewardSource& source) = 0;
    virtual void InternalSetElementState(bool isGiven) = 0;
    bool Live() const { return CurrentLook().live; }
    void LogNotFound(const char* className) const;
    int _starCount = 0;

private:
    void StopAnimations();
    void Claim();
};

class StarRoadCurrencyUI : public BaseStarRoadRewardUI {
public:
    engine::Ref<engine::ui::Image> _beamImage;
    engine::Ref<engine::ui::Image> _rewardIcon;
    engine::Ref<Windows::BaseCurrencyContainerUI> _currencyContainer;

protected:
    void InternalUpdateValues(int starCount, const Stage& stage, const RewardSource& source) override;
    void InternalSetElementState(bool isGiven) override;
};

class StarRoadPartRewardUI : public BaseStarRoadRewardUI {
public:
    engine::Ref<engine::ui::Text> _name, _count;
    engine::Ref<engine::ui::Image> _partSprite, _shineSprite;
    void Init(const Data::RoverPartDataItem& part);

protected:
    void InternalUpdateValues(int starCount, const Stage& stage, const RewardSource& source) override;
    void InternalSetElementState(bool isGiven) override;
};

// A pilot-skin reward: the outfit piece and its name.
class StarRoadSkinRewardUI : public BaseStarRoadRewardUI {
public:
    engine::Ref<engine::ui::Text> _name;
    engine::Ref<engine::ui::Image> _skinSprite, _shineSprite;

protected:
    void InternalUpdateValues(int starCount, const Stage& stage, const RewardSource& source) override;
    void InternalSetElementState(bool isGiven) override;
};

class PartPackUI : public BaseStarRoadRewardUI {
public:
    engine::Ref<engine::ui::Text> _name;
    engine::Ref<engine::ui::RectTransform> _rectTransform;
    engine::Ref<engine::ui::Image> _uiImagePack;
    void Init(const Data::PartPackDataItem& pack);

protected:
    void InternalUpdateValues(int starCount, const Stage& stage, const RewardSource& source) override;
    void InternalSetElementState(bool) override {}
};

// A planet reward of the road: the planet's title without its star progress.
class StarRoadPlanetRewardUI : public BaseStarRoadRewardUI {
public:
    engine::Ref<PlanetTitleUI> _planetTitle;

protected:
    void InternalUpdateValues(int starCount, const Stage& stage, const RewardSource& source) override;
    void InternalSetElementState(bool isGiven) override;
};

class StarRoadStageView : public engine::Component {
public:
    engine::Ref<engine::ui::RectTransform> _defaultRewardContainer;
    engine::Ref<engine::ui::RectTransform> _premRewardContainer;
    void PutReward(engine::ui::RectTransform* cell, bool isPrem);
    void PutMark(engine::ui::RectTransform* marker);
};

class StarRoadMarkerUI : public engine::Component {
public:
    engine::Ref<engine::ui::Text> _starCountText;
    engine::Ref<engine::ui::LayoutElement> _layoutElement;
    engine::Ref<engine::ui::Image> _uiImageMarker;
    std::string _uiImageBackgroundOpen;
    std::string _uiImageBackgroundLock;
    // Shows the threshold, reached or not by the stars of `collected`.
    void Init(int starCount, int collected);
};

}  // namespace Zelv::UI
