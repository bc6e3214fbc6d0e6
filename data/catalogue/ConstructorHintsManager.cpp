/*
 * Keeps two views of the hint items, one by id and one by mission, rebuilt from the item store
 * when a config is applied and emptied on reset.
 */
#include "data/catalogue/ConstructorHintsManager.h"

namespace Zelv::Data {

ConstructorHintsManager& ConstructorHintsManager::Instance() {
    static ConstructorHintsManager instance;
    return instance;
}

void ConstructorHintsManager::Reset() {
    Clear();
    _allHints.clear();
    _missionsHints.clear();
}

void ConstructorHintsManager::ApplyGameConfig(const Backend::SubGameConfig&) {
    _allHints.clear();
    _missionsHints.clear();
    for (auto& [id, item] : GameDataItems) {
        auto hint = std::dynamic_pointer_cast<ConstructorHintDataItem>(item);
        // Items of another type enter neither map.
        if (!hint) continue;
        _allHints.Set(id, hint);
        if (!hint->MissionApearing().empty()) _missionsHints[hint->MissionApearing()].push_back(hint);
    }
}

}  // namespace Zelv::Data
