#pragma once
// The part cards of the garage's category lists and the collapsible lists themselves.
#include "data/catalogue/CatalogueEnums.h"
#include "data/profile/Notifiers.h"
#include "data/profile/ProfileItems.h"
#include "engine/kernel/Routine.h"
#include "engine/kernel/Template.h"
#include "engine/reactive/Disposable.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "progression/tutorial/TutorialElements.h"
#include "screens/garage/PartMovers.h"
#include "ui/widgets/CardSlider.h"
#include "ui/widgets/Widgets.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Zelv::Garage {

// One part of the catalogue in a category list: the copies left to place, the level, the "new"
// marker of a part not yet seen (a tap on it credits the seen-part reward), the lock of a part not
// owned. A seen part with copies left is pulled onto the grid by dragging it out of the panel. The
// tutorial hears its presses and the release of its taps.
class ScrollPartMoverUI : public BaseScrollPartMoverUI, public Tutorial::TutorialPartMoverInput {
public:
    engine::Ref<engine::ui::Text> _uiTextPartLevel;
    engine::Ref<engine::ui::Text> _uiTextPartCount;
    engine::Ref<engine::GameObject> _parentPartCount;
    engine::Ref<engine::GameObject> _newButton;
    engine::Ref<engine::GameObject> _lockMarker;
    engine::Ref<engine::ui::Image> _shine;            // the rarity strip
    engine::Ref<engine::ui::Image> _imageCanUpgrade;  // the arrow of a part its cards can upgrade
    engine::Ref<UI::UpgradeArrowAnimationUI> _upgradeArrowAnimator;  // that arrow's bounce
    engine::Ref<engine::ui::ScrollRect> _scrollRect;  // the lists' scroll, which takes vertical drags

    // The owned part the card shows; none on a locked card.
    std::shared_ptr<Data::ProfileItems::UserPart> UserPartInfo;

    static void DeclareFields(engine::Fields<ScrollPartMoverUI>& f);

    // Binds the card to an owned part (copies left = owned copies - copies on the grid) or, with
    // no part, to a locked catalogue part.
    void UnwrapPartInfo(const std::string& id, std::shared_ptr<Data::ProfileItems::UserPart> owned);
    void SetCount(int count) override;
    bool IsPartShown() const;
    // The tap on the "new" marker: credits the seen-part reward once; nothing for a seen part.
    void MarkPartAsShown();
    // Copies left after the grid's count changed.
    void RefreshCount();
    // The new marker again from the seen parts.
    void CheckPartAsShown() { UpdateNewMarker(); }
    // Shows the "new" marker or hides it.
    void SetNewButtonActive(bool active);

    // The rarity strip and the upgrade arrow.
    void UpdateCardsFields();
    void OnPointerDown(engine::ui::PointerEventData& e) override;
    void OnPointerUp(engine::ui::PointerEventData& e) override;
    void OnBeginDrag(engine::ui::PointerEventData& e) override;
    void OnDrag(engine::ui::PointerEventData& e) override;
    void OnEndDrag(engine::ui::PointerEventData& e) override;
    void OnDestroy() override;

protected:
    bool CanPull() const override { return IsAvailable() && IsPartShown(); }
    void OnPullPartFromPanel(engine::ui::PointerEventData& e) override;

private:
    void UpdateCountMarker();
    void UpdateNewMarker();
    // The first look at a part not in the saved rover shows, once, where it goes.
    void ShowWhereThePartGoes();
    engine::rx::CompositeDisposable _subscriptions;
    bool _pressOnNewMarker = false;
    // The arrow's endless bounce, made once for an owned part and set by the engine's clock, so
    // every card's arrow moves in step.
    engine::tween::Sequence _arrowIdleAnimation;
};

// A collapsible list of the parts of some categories: the cards of owned parts first, then under
// their heading the cards of visible parts not owned yet (locked), both in catalogue sort order. Its
// header carries the news badge of the categories' notifier (or, without news, the copies left to
// place) and an upgrade arrow while an owned part of the list can be upgraded with its cards.
class PartsCategorySelectUI : public engine::Component, public engine::ui::IPointerClickHandler {
public:
    static constexpr float HEADER_HEIGHT = 44;
    static constexpr float LOCKED_HEADING_HEIGHT = 28;
    engine::Ref<engine::ui::Text> _headerText;
    engine::Ref<engine::ui::RectTransform> _header;
    engine::Ref<engine::ui::LayoutElement> _childPartsLayoutElement;  // its preferred height opens and closes the list
    engine::Ref<engine::ui::RectTransform> _availableParentRect;    // the owned cards
    engine::Ref<engine::ui::RectTransform> _unavailableTextRect;    // the heading over the locked cards
    engine::Ref<engine::ui::RectTransform> _unavailableParentRect;  // the locked cards
    engine::Ref<UI::NotificationMark> _notificationMark;
    engine::Ref<engine::ui::Text> _partsCountText;  // copies left; its parent is the count badge
    engine::Ref<UI::UpgradeArrowAnimationUI> _upgradeArrow;
    // The header's look, closed and open.
    engine::Ref<engine::ui::Image> _outlineImage, _bodyImage;
    engine::ui::ColorF _normalOutlineColor{0.11f, 0.31f, 0.65f, 1}, _normalBodyColor{1, 1, 1, 1};
    engine::ui::ColorF _selectedOutlineColor{1, 0.84f, 0.29f, 1}, _selectedBodyColor{1, 1, 1, 1};
    engine::Ref<engine::ui::RectTransform> _itemsPanel;
    engine::TemplateRef _cardTemplate;
    std::string _headerTag;  // localisation tag of the heading
    CoreToolkit::HandlerList<PartsCategorySelectUI*> OnOpened;

    static void DeclareFields(engine::Fields<PartsCategorySelectUI>& f);

    // Rebuilds the cards; answers the owned ones in display order.
    std::vector<ScrollPartMoverUI*> UpdateData(const std::vector<Data::RoverPartCategories>& categories);
    bool IsPartContains(const std::string& partId) const;
    bool PartInCurrentCategory(Data::RoverPartCategories c) const;
    // An owned or locked card of the part.
    ScrollPartMoverUI* Card(const std::string& partId) const;
    // The owned cards.
    const std::vector<engine::Ref<ScrollPartMoverUI>>& Cards() const { return _cards; }
    const std::vector<engine::Ref<ScrollPartMoverUI>>& LockedCards() const { return _lockedCards; }
    int LockedCount() const { return _unavailablePartCount; }
    const INotifier* Notifier() const { return _notifier.get(); }
    // The badge from the notifier; the count of copies left when it has no news; the upgrade arrow.
    void SwitchNotification();
    void UpdatePartsCount();
    void UpdatePartUpgradeMarker();
    bool IsOpen() const { return _open; }
    bool IsSelected() const { return _open; }
    void SetCategoryState(bool open, bool instant = false);
    // Opens or closes the list without animation at the end of the frame, once its layout is final.
    static engine::Routine SetCategoryStateInstant(PartsCategorySelectUI* self, bool open);
    void RefreshCounts();
    // The garage closing: the cards stop reporting their counts here until the next UpdateData.
    void OnConstructorClose();

    void OnPointerClick(engine::ui::PointerEventData& e) override;
    void Update() override;
    void OnDestroy() override;

private:
    float OpenHeight() const;
    void LayOutBlocks();
    ScrollPartMoverUI* CardAt(std::vector<engine::Ref<ScrollPartMoverUI>>& cards, engine::ui::RectTransform* parent, size_t index);
    std::vector<Data::RoverPartCategories> _categories;
    std::vector<engine::Ref<ScrollPartMoverUI>> _cards, _lockedCards;
    std::vector<std::shared_ptr<Data::ProfileItems::UserPart>> userParts;
    std::vector<CoreToolkit::HandlerList<>::Token> _countTokens;
    std::shared_ptr<INotifier> _notifier;
    int _unavailablePartCount = 0;
    size_t _watchedSeen = size_t(-1);
    std::uint64_t _watchedLevels = ~std::uint64_t{0};
    bool _open = false;
    engine::tween::Tween _resize;
};

}  // namespace Zelv::Garage
