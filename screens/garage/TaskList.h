#pragma once
// The task list of the garage: one item per package the current mission asks the rover to carry,
// taken while a copy of it is on the grid, free again when the copy leaves.
#include "engine/kernel/Template.h"
#include "engine/kernel/Routine.h"
#include "engine/reactive/Disposable.h"
#include "screens/garage/PartMovers.h"

#include <map>
#include <string>
#include <vector>

namespace Zelv::Garage {

class PackageTaskItemUI : public engine::Component {
public:
    engine::Ref<TaskPartMoverUI> _partMover;
    std::string PartpackageID;

    static void DeclareFields(engine::Fields<PackageTaskItemUI>& f);
    TaskPartMoverUI* PartMover() const { return _partMover.Get(); }
    void SetData(const std::string& packageId);
    bool IsTaken() const { return _partMover.Get() && !_partMover->IsAvailable(); }
    // Subscriptions held while the item is shown.
    engine::rx::CompositeDisposable _onActive;
    void OnDisable() override { _onActive.Clear(); }
    void OnDestroy() override { _onActive.Dispose(); }
};

class TaskListContainerUI : public engine::Component {
public:
    engine::Ref<engine::ui::Text> _uiTextHeader;
    engine::Ref<engine::ui::RectTransform> _uiContainerPackages;
    engine::TemplateRef _itemTemplate;

    static void DeclareFields(engine::Fields<TaskListContainerUI>& f);

    // One item per id (a mission may list a package twice); as many of an id are taken, first
    // ones first, as there are copies on the grid.
    void SetItems(const std::vector<std::string>& packageIds);
    const std::vector<engine::Ref<PackageTaskItemUI>>& AvailablePackages() const { return _items; }
    // The interface point of the first taken item of the id; (0, 0) when none is taken.
    engine::Vector2 GetTaskUiHomePosition(const std::string& partId) const;
    // Frees items of the id when fewer copies than items are on the grid.
    void UpdatePartLeftCount(const std::string& partId, int partsOnGrid);
    // The grid's counts of those ids.
    static std::map<std::string, int> GetCargoRpdiOnGrid(const std::vector<std::string>& packageIds);
    // Items not taken.
    int MissingCount() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Subscribe();
    // The grid's count changes are heard from the end of the list's first frame on; what left the
    // grid before then frees its items at that point, so no package is lost in between.
    static engine::Routine SubscribeOneFrameLate(TaskListContainerUI* self);
    engine::RoutineHandle _subscribeLater;
    std::vector<engine::Ref<PackageTaskItemUI>> _items;
    std::vector<engine::Ref<PackageTaskItemUI>> _pool;
    engine::rx::CompositeDisposable _onElementActiveSubscriber;
};

}  // namespace Zelv::Garage
