/*
 * Holds the one shared skin catalogue and turns a config id into a checked skin id.
 */
#include "data/catalogue/SkinsManager.h"

#include "data/catalogue/DataErrors.h"

namespace Zelv::Data {

SkinsManager& SkinsManager::Instance() {
    static SkinsManager instance;
    return instance;
}

std::string SkinsManager::PickupConfSkinToSkin(std::string_view configId) const {
    // "ps_cap" gives "cap"; three characters or fewer give an empty id.
    std::string derived(configId.size() > 3 ? configId.substr(3) : std::string_view());
    if (!Contains(derived))
        throw DataError("Failed to convert configId id to PilotSkin id: configId " + std::string(configId) + ", id " + derived);
    return derived;
}

}  // namespace Zelv::Data
