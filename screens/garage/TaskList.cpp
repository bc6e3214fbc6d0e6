/*
 * Shows the mission's packages as cards and keeps their taken state in step with the grid.
 * SetItems fills the list from a pool of reused cards and marks as many taken as there are copies
 * on the grid. After that, pulling a card marks it taken by itself, so the grid's count changes
 * are used only to free cards again. Listening starts at the end of the frame in which the list is
 * enabled, followed by one comparison with the current counts.
 */
#include "screens/garage/TaskList.h"

#include "core/toolkit/TextPresets.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "rover/construction/RoverConstructor.h"

#include <algorithm>

namespace Zelv::Garage {

void PackageTaskItemUI::DeclareFields(engine::Fields<PackageTaskItemUI>& f) { f.Add("_partMover", &PackageTaskItemUI::_partMover); }

void PackageTaskItemUI::SetData(const std::string& packageId) {
    PartpackageID = packageId;
    // Passes the package as owned, so at count 0 the icon fades but the background does not turn
    // grey. The count is left to the caller.
    if (auto* mover = _partMover.Get()) mover->Initialize(packageId, true);
}

void TaskListContainerUI::DeclareFields(engine::Fields<TaskListContainerUI>& f) {
    f.Add("_uiTextHeader", &TaskListContainerUI::_uiTextHeader)
        .Add("_uiContainerPackages", &TaskListContainerUI::_uiContainerPackages)
        .Add("_itemTemplate", &TaskListContainerUI::_itemTemplate);
}

std::map<std::string, int> TaskListContainerUI::GetCargoRpdiOnGrid(const std::vector<std::string>& ids) {
    std::map<std::string, int> out;
    auto* grid = Grid();
    if (!grid) return out;
    // Ids the grid has no entry for are left out of the result, not stored as 0.
    for (const auto& [key, count] : grid->CountOfElementAsObservable().Items())
        if (std::find(ids.begin(), ids.end(), key) != ids.end()) out[key] = count;
    return out;
}

void TaskListContainerUI::SetItems(const std::vector<std::string>& ids) {
    if (auto* header = _uiTextHeader.Get())
        header->SetText(Presets::TextPresets::GetLocalization(Presets::InGameText::CARGOBOX_CONTAINER_HEADER));
    auto onGrid = GetCargoRpdiOnGrid(ids);
    auto* container = _uiContainerPackages.Get();
    // Only the list of shown items is emptied; the cards stay in _pool for reuse.
    _items.clear();
    for (size_t i = 0; i < ids.size(); ++i) {
        // Makes a card only when the pool has none for this index, so a shorter list followed by a
        // longer one reuses what exists.
        while (_pool.size() <= i) {
            auto* o = container ? engine::InstantiateTemplate(_itemTemplate.Address(), container->GetGameObject()) : nullptr;
            auto* item = o ? o->GetComponent<PackageTaskItemUI>() : nullptr;
            if (!item) {
                engine::log::Error("TaskListContainerUI: the task item template cannot be made");
                return;
            }
            // The drag must leave this list before a package is pulled, and the list is known only
            // here, not in the template.
            if (auto* mover = item->PartMover()) mover->ItemsPanelRect = GetComponent<engine::ui::RectTransform>();
            _pool.emplace_back(item);
        }
        PackageTaskItemUI* item = _pool[i].Get();
        if (!item) continue;
        item->GetGameObject()->SetActive(true);
        item->SetData(ids[i]);
        // A reference, so each taken card uses up one copy; an absent id starts at 0. For ids A,
        // A, B with one A on the grid, the first A is taken and the second A and B are free.
        int& copies = onGrid[ids[i]];
        if (auto* mover = item->PartMover()) {
            if (copies > 0) {
                mover->SetCount(0);
                --copies;
            } else {
                mover->SetCount(1);
            }
        }
        _items.emplace_back(item);
    }
    // Hides pooled cards beyond the list: with 5 in the pool and 3 ids, those at index 3 and 4.
    for (size_t i = ids.size(); i < _pool.size(); ++i)
        if (auto* item = _pool[i].Get()) item->GetGameObject()->SetActive(false);
    // Comes last so that, if the list was hidden, OnEnable runs with its items already in place.
    GetGameObject()->SetActive(true);
}

engine::Vector2 TaskListContainerUI::GetTaskUiHomePosition(const std::string& partId) const {
    for (auto& ref : _items)
        if (auto* item = ref.Get(); item && item->PartpackageID == partId && item->IsTaken())
            if (auto* rect = item->PartMover() ? item->PartMover()->GetComponent<engine::ui::RectTransform>() : nullptr)
                return rect->WorldBounds().Center();
    return {0, 0};
}

void TaskListContainerUI::UpdatePartLeftCount(const std::string& partId, int partsOnGrid) {
    std::vector<PackageTaskItemUI*> items;
    for (auto& ref : _items)
        if (auto* item = ref.Get(); item && item->PartpackageID == partId) items.push_back(item);
    if (items.empty()) return;
    // Items beyond the copies on the grid are free; the first ones stay taken.
    int taken = 0;
    for (auto* item : items) taken += item->IsTaken();
    // With 3 taken and 1 on the grid, 2 are freed, starting from the end, so the first stays
    // taken. When the grid has as many copies or more, the result is not positive and nothing
    // changes: this method never marks an item taken.
    int toFree = taken - std::max(0, partsOnGrid);
    for (auto it = items.rbegin(); it != items.rend() && toFree > 0; ++it)
        if ((*it)->IsTaken() && (*it)->PartMover()) {
            (*it)->PartMover()->SetCount(1);
            --toFree;
        }
}

int TaskListContainerUI::MissingCount() const {
    int n = 0;
    // An item without a mover is not taken either, so it counts as missing.
    for (auto& ref : _items)
        if (auto* item = ref.Get(); item && !item->IsTaken()) ++n;
    return n;
}

void TaskListContainerUI::Subscribe() {
    // Drops earlier subscriptions so that a second call does not handle each change twice.
    _onElementActiveSubscriber.Clear();
    auto* grid = Grid();
    if (!grid) return;
    engine::Ref<TaskListContainerUI> self(this);
    const auto& counts = grid->CountOfElementAsObservable();
    _onElementActiveSubscriber.Add(counts.ObserveReplace().Subscribe([self](const engine::rx::DictionaryReplaceEvent<std::string, int>& e) {
        // Rises are ignored, because the pull that brings a package out has already set its card
        // to 0.
        if (auto* s = self.Get(); s && e.newValue < e.oldValue) s->UpdatePartLeftCount(e.key, e.newValue);
    }));
    _onElementActiveSubscriber.Add(counts.ObserveRemove().Subscribe([self](const engine::rx::DictionaryRemoveEvent<std::string, int>& e) {
        if (auto* s = self.Get()) s->UpdatePartLeftCount(e.key, 0);
    }));
}

void TaskListContainerUI::OnEnable() {
    // Leaves at most one pending routine, whose handle OnDisable can stop.
    if (_subscribeLater) StopRoutine(_subscribeLater);
    _subscribeLater = StartRoutine(SubscribeOneFrameLate(this));
}

engine::Routine TaskListContainerUI::SubscribeOneFrameLate(TaskListContainerUI* self) {
    co_await engine::WaitForEndOfFrame{};
    // The wait is over, so the handle is cleared and OnDisable will not try to stop this routine
    // later.
    self->_subscribeLater = {};
    // Subscribes before reading the counts, so no change falls between the two.
    self->Subscribe();
    std::map<std::string, int> counts;
    if (auto* grid = Grid()) counts = grid->CountOfElementAsObservable().Items();
    std::vector<std::string> ids;
    // Collects each id once, since UpdatePartLeftCount handles all cards of an id in one call.
    for (auto& ref : self->_items)
        if (auto* item = ref.Get(); item && std::find(ids.begin(), ids.end(), item->PartpackageID) == ids.end()) ids.push_back(item->PartpackageID);
    for (const auto& id : ids) {
        auto it = counts.find(id);
        // An id the grid does not list has no copies there, so its taken cards are all freed.
        self->UpdatePartLeftCount(id, it == counts.end() ? 0 : it->second);
    }
}

void TaskListContainerUI::OnDisable() {
    // Clear leaves the container usable for the next OnEnable, whereas Dispose in OnDestroy closes
    // it for good. Stopping the routine matters because it holds a plain pointer to this list.
    _onElementActiveSubscriber.Clear();
    if (_subscribeLater) StopRoutine(_subscribeLater);
    _subscribeLater = {};
}
void TaskListContainerUI::OnDestroy() { _onElementActiveSubscriber.Dispose(); }

}  // namespace Zelv::Garage
