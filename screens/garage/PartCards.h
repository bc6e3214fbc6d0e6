#pragma once
// The part cards of the garage's category lists and the collapsible lists themselves.
#include "data/catalogue/CatalogueEnums.h"
#include "data/profile/ProfileItems.h"
#include "engine/kernel/Template.h"
#include "engine/reactive/Disposable.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "progression/tutorial/TutorialElements.h"
#include "screens/garage/PartMovers.h"

#include <memory>
#include <vector>

namespace Zelv::Garage {

// One part of the catalogue in a category list: the copies left to place, the level, the "new"
// marker of a part not yet seen (a tap on it credits the seen-part reward), the lock of a part not
// owned. A seen part with copies left is pulled onto the grid by dragging it out of the panel. The
// tutorial hears its presses and the release of its taps.
class ScrollPartMoverUI : public BaseScrollPartMoverUI, public Tutorial::TutorialPartMoverInput {
public:
    engine::Ref<engine::ui::Text> _levelText;
    engine::Ref<engine::ui::Text> _countText;
    engine::Ref<engine::GameObject> _countMarker;
    engine::Ref<engine::GameObject> _newMarker;
    engine::Ref<engine::GameObject> _lockMarker;
    engine::Ref<engine::ui::Image> _shine;            // the rarity strip
    engine::Ref<engine::ui::Image> _imageCanUpgrade;  // the arrow of a part its cards can upgrade
    engine::Ref<engine::ui::ScrollRect> _scrollRect;  // the lists' scroll, which takes vertical drags

    static void DeclareFields(engine::Fields<ScrollPartMoverUI>& f);

    // Binds the card to an owned part (copies left = owned copies - copies on the grid) or, with
    // no part, to a locked catalogue part.
    void UnwrapPartInfo(const std::string& id, std::shared_ptr<Data::ProfileItems::UserPart> owned);
    void SetCount(int count) override;
    bool IsSeen() const;
    // The tap on the "new" marker: credits the seen-part reward once; nothing for a seen part.
    void MarkPartAsShown();
    // Copies left after the grid's count changed.
    void RefreshCount();

    // The rarity strip and the upgrade arrow.
    void UpdateCardsFields();
    void OnPointerDown(engine::ui::PointerEventData& e) override;
    void OnPointerUp(engine::ui::PointerEventData& e) override;
    void OnBeginDrag(engine::ui::PointerEventData& e) override;
    void OnDrag(engine::ui::PointerEventData& e) override;
    void OnEndDrag(engine::ui::PointerEventData& e) override;
    void Update() override;
    void OnDestroy() override;

protected:
    bool CanPull() const override { return IsAvailable() && IsSeen(); }
    void OnPullPartFromPanel(engine::ui::PointerEventData& e) override;

private:
    void UpdateCountMarker();
    void UpdateNewMarker();
    // The first look at a part not in the saved rover shows, once, where it goes.
    void ShowWhereThePartGoes();
    std::shared_ptr<Data::ProfileItems::UserPart> _part;
    engine::rx::CompositeDisposable _subscriptions;
    bool _pressOnNewMarker = false;
    float _arrowBaseY = 0;
    bool _arrowBaseKnown = false;
};

// A collapsible list of the parts of some categories: owned cards first, then the locked ones,
// both in catalogue sort order.
class PartsCategorySelectUI : public engine::Component, public engine::ui::IPointerClickHandler {
public:
    static constexpr float HEADER_HEIGHT = 44;
    engine::Ref<engine::ui::Text> _headerText;
    engine::Ref<engine::ui::RectTransform> _header;
    engine::Ref<engine::ui::RectTransform> _cardsContainer;
    engine::Ref<engine::ui::LayoutElement> _layoutElement;
    engine::Ref<engine::ui::Text> _countText;
    engine::Ref<engine::ui::RectTransform> _itemsPanel;
    engine::TemplateRef _cardTemplate;
    std::string _headerTag;  // localisation tag of the heading
    CoreToolkit::HandlerList<PartsCategorySelectUI*> OnOpened;

    static void DeclareFields(engine::Fields<PartsCategorySelectUI>& f);

    void UpdateData(const std::vector<Data::RoverPartCategories>& categories);
    bool IsPartContains(const std::string& partId) const;
    bool PartInCurrentCategory(Data::RoverPartCategories c) const;
    ScrollPartMoverUI* Card(const std::string& partId) const;
    const std::vector<engine::Ref<ScrollPartMoverUI>>& Cards() const { return _cards; }
    int LockedCount() const { return _lockedCount; }
    // Copies left of every owned part, shown on the header.
    void UpdatePartsCount();
    bool IsOpen() const { return _open; }
    void SetCategoryState(bool open, bool instant = false);
    void RefreshCounts();

    void OnPointerClick(engine::ui::PointerEventData& e) override;
    void OnDestroy() override;

private:
    float OpenHeight() const;
    ScrollPartMoverUI* CardAt(size_t index);
    std::vector<Data::RoverPartCategories> _categories;
    std::vector<engine::Ref<ScrollPartMoverUI>> _cards;
    std::vector<CoreToolkit::HandlerList<>::Token> _countTokens;
    int _lockedCount = 0;
    bool _open = false;
    engine::tween::Tween _resize;
};

}  // namespace Zelv::Garage
