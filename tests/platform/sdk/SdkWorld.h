/*
 * Gives SDK tests a fixture that rebuilds the process-wide state around each test, since the
 * facade, the bridge, the client, the event centre and the sink are reached through static
 * accessors and would otherwise carry over. A test may shape the switch or the client's script,
 * then fetches the facade through Sdk(), makes requests and runs simulated frames in which delayed
 * answers arrive. Results are read back from the client, the analytics sink and the profile
 * service. Whatever the facade reads while it is being made has to be set before the first Sdk()
 * call.
 */
#pragma once
// A fresh SDK layer for one test: its own data folder and preference file, the shipped catalogues,
// tables and profile service, the desktop channel client with a script, the analytics sink in
// memory and in a file of the data folder, and frame helpers.
#include "core/toolkit/EventCenter.h"
#include "data/catalogue/ConfigTables.h"
#include "data/catalogue/CoreData.h"
#include "data/catalogue/GameDataLoader.h"
#include "data/profile/LocalService.h"
#include "data/profile/ServiceDataCatalogue.h"
#include "data/profile/UserProgress.h"
#include "data/profile/Wallet.h"
#include "engine/base/Log.h"
#include "engine/base/MainThreadQueue.h"
#include "engine/base/Paths.h"
#include "engine/base/Time.h"
#include "engine/kernel/Loop.h"
#include "engine/services/Preferences.h"
#include "engine/services/Settings.h"
#include "platform/sdk/AnalyticsSink.h"
#include "platform/sdk/AndroidSdk.h"
#include "platform/sdk/AppConfig.h"
#include "platform/sdk/DesktopChannelClient.h"
#include "platform/sdk/QeltoSdk.h"
#include "platform/sdk/SDKManager.h"
#include "platform/sdk/SdkHooks.h"
#include "platform/sdk/ShushuTypes.h"

#include <gtest/gtest.h>

#include <any>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace sdk_test {

// Sixty calls make one second of game time, however long they take on the wall clock.
inline void Frame() { engine::Loop::Frame(1.0 / 60); }
inline void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
}
// Frames until `done` holds; false when it still does not after `maxFrames`.
inline bool FramesUntil(const std::function<bool()>& done, int maxFrames = 2000) {
    // The condition is tested before a frame is run, so one that already holds costs no frame.
    for (int i = 0; i < maxFrames && !done(); ++i) Frame();
    // Asked once more because the last allowed frame may have met the condition; `done` must
    // therefore give the same answer when called again.
    return done();
}

// Records every message of some event-bus ids.
class BusRecorder final : public Brantle::Event::IHandleEvent {
public:
    // Members are initialised in declaration order, so `_ids` is filled before `_listener` is
    // built with a pointer to this object and can ask for EventList.
    explicit BusRecorder(std::vector<Brantle::Event::EventID> ids) : _ids(std::move(ids)), _listener(this, true) {}
    std::vector<Brantle::Event::EventID> EventList() override { return _ids; }
    void HandleEvent(Brantle::Event::EventID id, const std::any& data) override { messages.emplace_back(id, data); }

    template <typename T>
    std::vector<T> Of(Brantle::Event::EventID id) const {
        // The pointer form of any_cast yields null for another type, so messages with the right id
        // but a different payload are skipped instead of throwing. The type must match exactly: a
        // stored int is not found by asking for a long.
        std::vector<T> out;
        for (auto& [i, d] : messages)
            if (i == id)
                if (auto* t = std::any_cast<T>(&d)) out.push_back(*t);
        return out;
    }

    std::vector<std::pair<Brantle::Event::EventID, std::any>> messages;

private:
    std::vector<Brantle::Event::EventID> _ids;
    Brantle::Event::EventListener _listener;
};

class SdkWorld : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::SetConsoleEnabled(false);
        std::string pattern = (std::filesystem::temp_directory_path() / "rover-sdk-XXXXXX").string();
        // mkdtemp writes the unique suffix over the six X characters in place, hence the mutable
        // string, and creates the folder.
        root = ::mkdtemp(pattern.data());
        engine::paths::SetDataDir(root);
        engine::Loop::Reset();
        engine::MainThreadQueue::Instance().Clear();
        engine::Settings::Instance().ResetToDefaults();
        OpenPreferences();

        Qelto::AppConfig::Reset();
        Qelto::ShushuCache::Reset();
        Brantle::Event::EventCenter::ResetForTests();
        Qelto::AnalyticsSink::Instance().Clear();
        Qelto::AnalyticsSink::Instance().SetFile(root / "analytics.jsonl");
        Qelto::AndroidSdk::SetHostActivity(nullptr);

        Zelv::Data::DataHooks::Reset();
        Zelv::Data::GameDataLoader::LoadAll();
        Brantle::Excel2Json::Export::TableHelper::Reset();
        Brantle::Excel2Json::Export::TableHelper::Build();
        StartProfileService();

        // The default client comes last; a test that needs another script calls InstallClient
        // again.
        InstallClient({});
    }

    void TearDown() override {
        // Facade and bridge are dropped before the client they talk to, and the preferences are
        // closed before their folder is deleted.
        Zelv::Data::UserProgress::Install(nullptr);
        Qelto::QeltoSdk::ResetForTests();
        Qelto::SDKManager::ResetForTests();
        Qelto::ChannelClient::Reset();
        engine::Loop::Reset();
        engine::MainThreadQueue::Instance().Clear();
        Zelv::Backend::LocalService::Reset();
        Brantle::Event::EventCenter::ResetForTests();
        Qelto::AnalyticsSink::Instance().Clear();
        Qelto::AppConfig::Reset();
        engine::Preferences::Close(false);
        engine::Settings::Instance().ResetToDefaults();
        std::error_code ec;
        // With an error_code a failed removal does not throw out of the teardown.
        std::filesystem::remove_all(root, ec);
    }

    // ASSERT_TRUE returns from the enclosing function, which is why this helper and LogIn return
    // void.
    void OpenPreferences() { ASSERT_TRUE(engine::Preferences::Open(root / "prefs.db")); }

    void StartProfileService() {
        // Resetting first lets a test call this in mid-run to restart the service. The setup holds
        // a pointer to `serviceData`, so TearDown resets the service while that member still
        // exists.
        Zelv::Backend::LocalService::Reset();
        Zelv::Backend::LocalServiceSetup setup;
        setup.data = &serviceData;
        setup.analytics = &Qelto::ProfileAnalytics::Instance();
        Zelv::Backend::LocalService::Setup(setup);
        Zelv::Backend::LocalService::Load();
    }

    // A new desktop client (the facade made afterwards talks to it).
    Qelto::DesktopChannelClient& InstallClient(Qelto::DesktopChannelScript script) {
        // Dropping facade and bridge makes the next Sdk() build new ones against this client;
        // fetch the facade again instead of using an earlier reference.
        Qelto::QeltoSdk::ResetForTests();
        Qelto::SDKManager::ResetForTests();
        auto c = std::make_shared<Qelto::DesktopChannelClient>(std::move(script));
        // A plain observer pointer: the shared pointer handed to Install is what keeps the client
        // alive after this function returns.
        client = c.get();
        Qelto::ChannelClient::Install(c);
        return *c;
    }

    Qelto::QeltoSdk& Sdk() { return *Qelto::QeltoSdk::Instance(); }

    // Logs in through the facade and waits for the answer.
    void LogIn() {
        bool done = false;
        // The failure callback does nothing, so a failed login shows up as the wait running out
        // after 20 frames.
        Sdk().Login([&] { done = true; }, [] {});
        ASSERT_TRUE(FramesUntil([&] { return done; }, 20));
    }

    static int Balance(Zelv::GameCurrency::CurrencyTypes type) { return Zelv::Backend::LocalService::Balance(type); }
    static std::vector<std::string> Events() { return Qelto::AnalyticsSink::Instance().Events(); }
    static std::vector<std::string> Properties() { return Qelto::AnalyticsSink::Instance().UserProperties(); }
    static std::vector<std::string> EventsNamed(std::string_view name) { return Qelto::AnalyticsSink::Instance().EventsNamed(name); }

    std::filesystem::path root;
    Zelv::Backend::CatalogueServiceData serviceData;
    Qelto::DesktopChannelClient* client = nullptr;
};

}  // namespace sdk_test
