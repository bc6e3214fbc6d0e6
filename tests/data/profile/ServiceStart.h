#pragma once
// Starting the local profile service over the process preferences, as the tests, the scenarios and
// the benchmarks that run a game do.
#include "data/profile/LocalService.h"
#include "data/profile/ServiceDataCatalogue.h"
#include "data/profile/UserProgress.h"
#include "engine/services/Preferences.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace service_test {

// Sets the service up on the open process preferences (store receives the profile store over them)
// with that data and random source, loads the profile and builds the player progress from it.
// Without defaultProfileText the default profile is the shipped one.
inline void StartService(std::unique_ptr<Zelv::Backend::PreferenceProfileStore>& store,
                         Zelv::Backend::CatalogueServiceData& data, Zelv::Backend::SeededRandom& random,
                         std::function<std::optional<std::string>()> defaultProfileText = {}) {
    store = std::make_unique<Zelv::Backend::PreferenceProfileStore>(engine::Preferences::Store());
    Zelv::Backend::LocalServiceSetup setup;
    setup.data = &data;
    setup.store = store.get();
    setup.random = &random;
    setup.defaultProfileText = std::move(defaultProfileText);
    Zelv::Backend::LocalService::Setup(setup);
    Zelv::Backend::LocalService::Load();
    Zelv::Data::UserProgress::Install(Zelv::Data::UserProgress::CreateFromService());
}

}  // namespace service_test
