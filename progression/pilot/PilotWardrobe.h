#pragma once
// The pilot's wardrobe: the interface pilot figure (PilotSkinnerUI), one row of slot buttons a skin
// set (SkinVariantUI with its SkinPartSelectorUI buttons), the list group that dresses the preview,
// picks at random and stores the choice, and the wardrobe window.
#include "data/catalogue/SkinsManager.h"
#include "engine/kernel/Template.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "rewards/SkinPartContainer.h"
#include "rover/race/PilotSkinner.h"
#include "ui/ViewUI.h"
#include "ui/widgets/ElementAnimations.h"

#include <array>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace Zelv::UI {

class UIManager;
using Data::SkinPartClothes;
using Data::SkinPartElement;

// The pilot drawn with interface images, one a body element.
class PilotSkinnerUI : public Physics::BasePilotSkinner {
public:
    static constexpr int kElements = 13;
    bool CustomSkinUpdate = false;  // true: shows only what ApplySkin is given
    bool _showSkinDetails = true;
    engine::TemplateRef _detailPrefab;
    engine::Ref<engine::ui::Image> _armSR, _assSR, _backArmSR, _backFootSR, _backForearmSR, _backLegSR, _bellySR, _footSR,
        _foreArmSR, _headSR, _legSR, _neckSR, _torsoSR;
    std::vector<engine::Ref<engine::ui::Image>> _detailsPool;
    std::map<SkinPartElement, engine::Ref<engine::ui::Image>> _detailsActive;

    static void DeclareFields(engine::Fields<PilotSkinnerUI>& f);
    static const std::array<engine::Ref<engine::ui::Image> PilotSkinnerUI::*, kElements>& ElementMembers();

    bool ShowSkinDetails() const override { return _showSkinDetails; }
    void ApplyDetails(const Data::RoverPilotSkinDataItem& skin) override;
    void RemoveDetail(SkinPartElement element) override;
    void SetSlotSprite(SkinPartElement element, const engine::render::SpriteRef& sprite) override;
    engine::Transform* GetPartTransform(SkinPartElement element) const override;
    engine::ui::Image* ElementImage(SkinPartElement element) const;
    void SetArmSR(const std::string& s), SetAssSR(const std::string& s), SetBackArmSR(const std::string& s),
        SetBackFootSR(const std::string& s), SetBackForearmSR(const std::string& s), SetBackLegSR(const std::string& s),
        SetBellySR(const std::string& s), SetFootSR(const std::string& s), SetForeArmSR(const std::string& s),
        SetHeadSR(const std::string& s), SetLegSR(const std::string& s), SetNeckSR(const std::string& s),
        SetTorsoSR(const std::string& s);
    // The scale that fits an image's sprite into its rectangle (by height when the sprite is the
    // narrower, by width otherwise); 1 without a sprite.
    static float FitScale(engine::Vector2 spriteSize, engine::Vector2 rectSize);

protected:
    void OnEnable() override;
    void OnDisable() override;
};

class SkinPartSelectorUI : public engine::Component {
public:
    enum class ClothesPartState { Locked = 0, Available = 1, Selected = 2 };
    engine::Ref<engine::ui::Button> _selectButton;
    engine::Ref<engine::GameObject> _lockMarker, _selectionMarker;
    engine::Ref<engine::ui::Image> _icon;  // the item's own picture
    engine::Ref<AnimationItemListAppear> _appearAnimation;
    Data::SkinPtr SkinDataItem;
    ClothesPartState SelectorState = ClothesPartState::Available;

    static void DeclareFields(engine::Fields<SkinPartSelectorUI>& f);
    engine::ui::Button* OnButtonClickEvent() const { return _selectButton.Get(); }
    void SetState(ClothesPartState state);
    void SetItem(const Data::SkinPtr& item);
};

class SkinVariantUI : public BaseSkinPartContainerUI {
public:
    engine::Ref<SkinPartSelectorUI> _helmetSelector, _chestSelector, _pantsSelector;
    engine::Ref<AnimationItemListAppear> _appearAnimation;
    engine::tween::Sequence _appearSequence;  // the slot buttons' appear, played once the row is in

    static void DeclareFields(engine::Fields<SkinVariantUI>& f);
    // Kills the row's sequence without completing it and starts an empty, waiting one.
    void ClearSequence();
    // Each shown slot button's appear (helm, chest, pants) overlapping the one before by a third; the
    // buttons wait hidden until it plays.
    void SetAllItemAnimation();
    void OnDestroy() override;
    SkinPartSelectorUI* HelmetSelector() const { return _helmetSelector.Get(); }
    SkinPartSelectorUI* ChestSelector() const { return _chestSelector.Get(); }
    SkinPartSelectorUI* PantsSelector() const { return _pantsSelector.Get(); }
    // The selector of a slot; nullptr for None; std::out_of_range naming "SkinClothes" otherwise.
    SkinPartSelectorUI* GetSkinPartByDataItem(SkinPartClothes slot) const;
    void SetSkinPartData(const Data::SkinPtr& item) override;
};

class PilotInfoWindow;

class PilotSkinWindowGroup : public BaseWindowGroup {
public:
    engine::Ref<PilotInfoWindow> BaseWindow;  // the wardrobe window holding the group
    static inline const std::string hackedSkinName = "pilot_skin_hacked_helm";
    engine::Ref<engine::ui::Button> _randomButton;
    engine::Ref<SkinVariantUI> SkinVariantUIPrefab;  // an inactive row the rows are cloned from
    engine::Ref<engine::GameObject> _rowsParent;
    engine::Ref<PilotSkinnerUI> _mainPilotSkinner;
    engine::Ref<engine::ui::ScrollRect> _scrollRect;
    engine::Ref<SkinPartSelectorUI> _selectedHelm, _selectedChest, _selectedPants;
    std::vector<engine::Ref<SkinVariantUI>> _uiSkinVariants;
    int _minIndex = 0;
    engine::ui::Rect _screenBounds{};
    engine::tween::Sequence _appearSequence;  // the rows coming in, one after another

    static void DeclareFields(engine::Fields<PilotSkinWindowGroup>& f);
    void Open() override;
    void Close() override;
    void ApplySkin();
    void ReturnToDefaultSkin();
    void RandomSkinSelect();
    void SelectSkinCombination(const std::map<SkinPartClothes, std::string>& skins);
    void OnSkinPartSelect(SkinPartSelectorUI* selector, SkinPartClothes slot);
    // The owned ids listed, in rows: set names in order, and the scroll position the group opened at.
    const std::vector<std::string>& SetNames() const { return _setNames; }
    float OpenedScrollPosition() const { return _openedScroll; }
    // Whether a row in this screen rectangle (pixels) comes in on opening: it shows on screen, or
    // waits to the right of the screen's centre; rows passed to the left do not.
    static bool RowAppears(const engine::ui::Rect& row, const engine::ui::Rect& screen);
    void OnDisable() override;

    static inline std::mt19937 random{std::random_device{}()};

private:
    engine::Ref<SkinPartSelectorUI>& SelectedOf(SkinPartClothes slot);
    std::vector<std::string> _setNames;
    float _openedScroll = 0;
    std::vector<std::pair<engine::Ref<engine::ui::Button>, uint64_t>> _bindings;
    uint64_t _randomToken = 0;
};

class PilotInfoWindow : public WindowUI {
public:
    engine::Ref<engine::ui::Button> _applyButton;
    engine::Ref<engine::ui::Text> _applyText, _pilotTitle;
    engine::Ref<PilotSkinWindowGroup> _clothesWindowGroup;

    static void DeclareFields(engine::Fields<PilotInfoWindow>& f);
    void Awake() override;
    TopPanel::State TopPanelState() const override { return _topPanelState; }
    void InitTextFields() override;
    void InitButtons() override;
    void Open(bool isForce) override;
};

// The pilot's profile card: name, total distance driven and parts owned. Nothing opens it yet.
class PilotStatsWindow : public WindowUI {
public:
    // A name is at most this many characters, printable ones only; spaces around it are dropped.
    static constexpr int MaxNameLength = 16;
    engine::Ref<engine::ui::Button> _closeButton, _backgroundCloseButton;
    engine::Ref<engine::ui::InputField> _nameField;
    engine::Ref<engine::ui::Text> _header, _statisticsHeader, _distanceLabel, _distanceValue, _partsLabel, _partsValue;

    static void DeclareFields(engine::Fields<PilotStatsWindow>& f);
    void Start() override;
    void OnDestroy() override;
    void InitTextFields() override;
    void InitButtons() override;
    void Open(bool isForce) override;
    void Close() override;
    // The end of an edit of the name field: the new name is the player's. A name that is empty once
    // the spaces around it are gone changes nothing, and the field shows the name again.
    void OnNameEdited(const std::string& text);

private:
    engine::rx::Disposable _nameSub;
    uint64_t _endEditToken = 0;
};

inline constexpr const char* PILOT_STATS_WINDOW_ADDRESS = "Assets/UI/Pilot/PilotStatsWindow.prefab";
inline constexpr const char* PILOT_INFO_WINDOW_ADDRESS = "Assets/UI/Pilot/PilotInfoWindow.prefab";

void RegisterPilotComponents();
bool InstallPilotWindows(UIManager* manager);

}  // namespace Zelv::UI
