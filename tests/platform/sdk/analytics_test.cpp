// Analytics as they leave the program: the exact JSON of events and user properties, the rules
// that send them, and the sink's file.
#include "platform/sdk/QeltoSdkExtension.h"
#include "platform/sdk/ReportDataCreator.h"
#include "tests/platform/sdk/SdkWorld.h"

#include "core/toolkit/PlayerPrefs.h"
#include "engine/base/Paths.h"

#include <sstream>

using namespace sdk_test;
using namespace Qelto;
using Zelv::GameCurrency::CurrencyTypes;

namespace {

class Analytics : public SdkWorld {};

}  // namespace

// The texts the native side receives, byte for byte, for a sample of the game's events.
TEST_F(Analytics, EventsLeaveAsTheirExactJson) {
    QeltoSdk& sdk = Sdk();

    QeltoSdkExtension::TryDoEventFirstTouch(&sdk);
    QeltoSdkExtension::TryDoEventFirstTouch(&sdk);  // once per process

    QeltoSdkExtension::DoEventMultiple(&sdk, ShushuEventName::payment,
                                       {ShushuFieldName::is_first_pay, 1, ShushuFieldName::pay_amount, 6,
                                        ShushuFieldName::payment_name, "crystals_60"});

    // A guide level given up after 12.5 s at a quarter of the track.
    ShushuCache::IsGuideLevel = true;
    ShushuCache::EnterMissionScene = EnterMissionScene::Main;
    ShushuCache::IsWin = false;
    ShushuCache::HasFailReason = true;
    ShushuCache::FailReason = RaceEndReason::PilotGaveUp;
    ShushuCache::MissionStartTime = 2.0f;
    ShushuCache::MissionPercent = 0.25f;
    engine::Time::time = 14.5;
    QeltoSdkExtension::TryDoEventGuidEnd(&sdk);
    // Downed pilot after a restart that skipped the garage: no exception.
    ShushuCache::EnterMissionScene = EnterMissionScene::Again;
    ShushuCache::FailReason = RaceEndReason::PilotDown;
    QeltoSdkExtension::TryDoEventGuidEnd(&sdk);
    QeltoSdkExtension::TryDoEventGuidLevelStart(&sdk);
    ShushuCache::IsGuideLevel = false;
    QeltoSdkExtension::TryDoEventGuidLevelStart(&sdk);  // not a guide level: nothing

    // A float is widened to double as it stands.
    QeltoSdkExtension::DotEvent(&sdk, ShushuEventName::startAPP_loading, ShushuFieldName::loading_time, 0.1f);
    QeltoSdkExtension::DotEvent(&sdk, ShushuEventName::key_interad_req, ShushuFieldName::reason, "settle");

    EXPECT_EQ(Events(), (std::vector<std::string>{
                            R"({"eventName":"player_first_touch","data":{"act":1}})",
                            R"({"eventName":"payment","data":{"is_first_pay":1,"pay_amount":6,"payment_name":"crystals_60"}})",
                            R"({"eventName":"gudie_Level_end","data":{"scene":"main","revive_num":0,"is_exception":1,"iswin":0,"duration":12.5,"progress":0.25}})",
                            R"({"eventName":"gudie_Level_end","data":{"scene":"again","revive_num":0,"is_exception":0,"iswin":0,"duration":12.5,"progress":0.25}})",
                            R"({"eventName":"gudie_Level_start","data":{"scene":"again"}})",
                            R"({"eventName":"startAPP_loading","data":{"loading_time":0.10000000149011612}})",
                            R"({"eventName":"key_interad_req","data":{"reason":"settle"}})",
                        }));
}

TEST_F(Analytics, ReportDataFollowsItsPairingRules) {
    ReportDataCreator c;
    struct Case {
        std::string json;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {c.CreateReportJson("e", "  ", 3), R"({"eventName":"e","data":{}})"},
        {c.CreateReportJson("e", "", "x"), R"({"eventName":"e","data":{}})"},
        {c.CreateReportJson("e", "f", 1.5f), R"({"eventName":"e","data":{"f":1.5}})"},
        // a trailing key without value is dropped; a repeated key keeps its place and last value
        {c.CreateReportJson("e", SdkValues{"a", 1, "b", true, "a", "z", "dangling"}), R"({"eventName":"e","data":{"a":"z","b":true}})"},
        // enumeration values travel as their member names, null as null
        {c.CreateReportJson("e", SdkValues{ShushuFieldName::reason, Zelv::Backend::Reason::iap_reward, "n", nullptr}),
         R"({"eventName":"e","data":{"reason":"iap_reward","n":null}})"},
        {c.CreateDataReportJson("act", 1), R"({"act":1})"},
    };
    for (auto& k : cases) EXPECT_EQ(k.json, k.expected);

    struct PropertyCase {
        SdkValues data;
        std::optional<std::string> expected;
    };
    const std::vector<PropertyCase> properties = {
        {{ShushuPropertyName::is_passcard, 1}, R"({"is_passcard":1})"},
        {{ShushuPropertyName::max_level_id, "l1_m1"}, R"({"max_level_id":"l1_m1"})"},
        {{"k", 1, "k", 2}, R"({"k":2})"},
        {{"f", 0.5f, "b", false, "t", RaceEndReason::PilotGaveUp}, R"({"f":0.5,"b":false,"t":"PilotGaveUp"})"},
        {{ShushuPropertyName::max_level_id, "l1_m1", "extra"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (auto& p : properties) EXPECT_EQ(ReportDataCreator::CreateUserPropertyJson(p.data), p.expected);
}

TEST_F(Analytics, UserPropertiesGoThroughTheBridge) {
    QeltoSdk& sdk = Sdk();
    QeltoSdkExtension::SetUserProperty(&sdk, ShushuPropertyName::is_passcard, 1);
    sdk.SetUserProperty({ShushuPropertyName::max_level_id, "l1_m1", "odd"});  // odd length: nothing
    sdk.SetUserProperty({});
    EXPECT_EQ(Properties(), (std::vector<std::string>{R"({"is_passcard":1})"}));
}

// The profile service's currency changes arrive as the currency event and the currency property.
TEST_F(Analytics, CurrencyChangesOfTheProfileServiceAreReported) {
    Zelv::Backend::CurrencyChestData chest;
    Zelv::Backend::LocalService::ReceiveIAPCurrencyItem(CurrencyTypes::CRYSTALS, 60, chest);
    EXPECT_EQ(EventsNamed("resources_get"),
              (std::vector<std::string>{R"({"eventName":"resources_get","data":{"resources_type":"crystals","resources_change":60,"reason":"iap_reward"}})"}));
    ASSERT_EQ(Properties().size(), 1u);
    EXPECT_TRUE(Properties()[0].starts_with(R"({"cur_player_diamond":)")) << Properties()[0];
}

TEST_F(Analytics, WithTheSdkOffNothingIsSent) {
    AppConfig::SDK_ON = false;
    QeltoSdk& sdk = Sdk();
    QeltoSdkExtension::TryDoEventFirstTouch(&sdk);
    QeltoSdkExtension::SetUserProperty(&sdk, ShushuPropertyName::is_passcard, 1);
    QeltoSdkExtension::TrySetUserProperty_max_level_id(&sdk, "l1_m1");
    EXPECT_TRUE(AnalyticsSink::Instance().Records().empty());
}

// Furthest mission: chapters are the planet biomes, missions their campaign order.
TEST_F(Analytics, MaxLevelIdIsSentOnlyForAMissionBeyondTheFurthest) {
    QeltoSdk& sdk = Sdk();
    for (const char* mission : {"l1_m2", "l1_m1", "l1_m2", "l1_m3", "l2_m1", "l1_m5"})
        QeltoSdkExtension::TrySetUserProperty_max_level_id(&sdk, mission);
    EXPECT_EQ(Properties(), (std::vector<std::string>{R"({"max_level_id":"l1_m2"})", R"({"max_level_id":"l1_m3"})",
                                                      R"({"max_level_id":"l2_m1"})"}));
    EXPECT_EQ(Brantle::StringPlayerPref::Get(Brantle::StringPrefKey::max_changed_mission_id), "l2_m1");

    // Chapter numbers are biome numbers, and the planets come in that order: every next planet's
    // first mission is sent after the last mission of the one before.
    int chapter = -1, mission = -2;
    QeltoSdkExtension::CalculateMissionNumChapterNum("l3_m2", chapter, mission);
    EXPECT_EQ(chapter, 3);
    EXPECT_EQ(mission, 1);
    for (const char* id : {"l2_m5", "l3_m1", "l3_m5", "l4_m1", "l4_m5", "l5_m1"}) {
        const size_t before = Properties().size();
        QeltoSdkExtension::TrySetUserProperty_max_level_id(&sdk, id);
        EXPECT_EQ(Properties().size(), before + 1) << id;
    }
    QeltoSdkExtension::CalculateMissionNumChapterNum("", chapter, mission);
    EXPECT_EQ(chapter, 0);
    EXPECT_EQ(mission, -1);
    QeltoSdkExtension::CalculateMissionNumChapterNum("no_such_mission", chapter, mission);
    EXPECT_EQ(chapter, 0);
    EXPECT_EQ(mission, -1);
}

// Every record is one JSON line of the data folder's file.
TEST_F(Analytics, TheSinkAppendsJsonLines) {
    QeltoSdk& sdk = Sdk();
    QeltoSdkExtension::TryDoEventFirstTouch(&sdk);
    QeltoSdkExtension::SetUserProperty(&sdk, ShushuPropertyName::total_pay_time, 2);
    auto text = engine::paths::ReadFile(root / "analytics.jsonl");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text,
              "{\"kind\":\"event\",\"body\":{\"eventName\":\"player_first_touch\",\"data\":{\"act\":1}}}\n"
              "{\"kind\":\"user_property\",\"body\":{\"total_pay_time\":2}}\n");
}

// Memory keeps the latest records and the file is rotated before it passes its limit: a long run
// never grows either without end.
TEST_F(Analytics, TheSinkIsBoundedInMemoryAndOnDisk) {
    auto& sink = AnalyticsSink::Instance();
    sink.SetLimits(3, 200);
    const auto file = root / "analytics.jsonl";
    std::string last;
    for (int i = 0; i < 12; ++i) {
        last = "{\"eventName\":\"e" + std::to_string(i) + "\",\"data\":{}}";
        sink.ReportEvent(last);
    }
    ASSERT_EQ(sink.Records().size(), 3u);
    EXPECT_EQ(sink.Records().front().json, "{\"eventName\":\"e9\",\"data\":{}}");
    EXPECT_EQ(sink.Records().back().json, last);
    auto older = file;
    older += ".1";
    EXPECT_LE(std::filesystem::file_size(file), 200u);
    EXPECT_LE(std::filesystem::file_size(older), 200u);
    auto text = engine::paths::ReadFile(file);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("\"e11\""), std::string::npos) << "the newest line is in the current file";
    auto before = engine::paths::ReadFile(older);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->back(), '\n') << "whole lines only";
}
