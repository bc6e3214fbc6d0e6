// Costs of the platform services on the game's hot and frequent paths: saving the profile (one
// large string preference, committed and synced), reading preferences, packing replays, mapping
// records to JSON, and checking a developer secret.
#include "engine/base/Log.h"
#include "engine/services/Codec.h"
#include "engine/services/Json.h"
#include "engine/services/Preferences.h"
#include "engine/base/Sha256.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

class BenchDir {
public:
    BenchDir() {
        std::string t = (std::filesystem::temp_directory_path() / "rover-bench-XXXXXX").string();
        std::vector<char> buf(t.begin(), t.end());
        buf.push_back('\0');
        path = ::mkdtemp(buf.data());
    }
    ~BenchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

// Something shaped like the saved profile: JSON text of about `bytes` bytes.
std::string ProfileLikeText(size_t bytes) {
    std::string s = "{\"ID\":\"device\",\"company_missions\":[";
    std::mt19937 rng(3);
    for (int i = 0; s.size() < bytes; ++i)
        s += "{\"id\":\"l" + std::to_string(i % 5 + 1) + "_m" + std::to_string(i) + "\",\"stars\":" + std::to_string(rng() % 4) +
             ",\"best_times\":[" + std::to_string(rng() % 100000) + "," + std::to_string(rng() % 100000) + "]},";
    s.back() = ']';
    s += "}";
    return s;
}

void AddPercentiles(benchmark::State& state, std::vector<double>& ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    state.counters["max_ms"] = ms.back();
}

// The profile operation's save: rewrite one 200 KB string value and commit it (WAL, synchronous=FULL).
void BM_PreferencesSaveProfile200KB(benchmark::State& state) {
    engine::log::SetConsoleEnabled(false);
    BenchDir dir;
    engine::PreferenceStore store;
    store.Open(dir.path / "prefs.db");
    std::string profile = ProfileLikeText(200 * 1024);
    for (int i = 0; i < 50; ++i) store.SetInt("other_" + std::to_string(i), i);
    store.Save();
    std::vector<double> ms;
    size_t n = 0;
    for (auto _ : state) {
        profile[100 + n++ % 1000] ^= 1;  // every save writes a changed profile
        const auto t0 = std::chrono::steady_clock::now();
        store.SetString("##qelto_key_service_profile", profile);
        if (!store.Save()) state.SkipWithError("save failed");
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(profile.size()));
    AddPercentiles(state, ms);
}
BENCHMARK(BM_PreferencesSaveProfile200KB)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// A small typed flag written and saved on its own (typed preference Set(save = true)).
void BM_PreferencesSaveSmallValue(benchmark::State& state) {
    engine::log::SetConsoleEnabled(false);
    BenchDir dir;
    engine::PreferenceStore store;
    store.Open(dir.path / "prefs.db");
    store.SetString("##qelto_key_service_profile", ProfileLikeText(200 * 1024));
    store.Save();
    int i = 0;
    for (auto _ : state) {
        store.SetInt("#key_Int32__total_reward_time", ++i);
        store.Save();
    }
}
BENCHMARK(BM_PreferencesSaveSmallValue)->Unit(benchmark::kMillisecond);

// Badges test HasKey on every evaluation: a read from memory.
void BM_PreferencesHasKey(benchmark::State& state) {
    engine::log::SetConsoleEnabled(false);
    BenchDir dir;
    engine::PreferenceStore store;
    store.Open(dir.path / "prefs.db");
    for (int i = 0; i < 500; ++i) store.SetInt("MissionVisited" + std::to_string(i), 1);
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(store.HasKey(i++ % 2 ? "MissionVisited123" : "MissionVisited_absent"));
}
BENCHMARK(BM_PreferencesHasKey);

void BM_PreferencesGetProfile200KB(benchmark::State& state) {
    engine::log::SetConsoleEnabled(false);
    BenchDir dir;
    engine::PreferenceStore store;
    store.Open(dir.path / "prefs.db");
    store.SetString("profile", ProfileLikeText(200 * 1024));
    for (auto _ : state) benchmark::DoNotOptimize(store.GetString("profile"));
}
BENCHMARK(BM_PreferencesGetProfile200KB)->Unit(benchmark::kMicrosecond);

// The replay file: Base64 of gzip, level 9.
void BM_ZipAndEncode200KB(benchmark::State& state) {
    const std::string text = ProfileLikeText(200 * 1024);
    for (auto _ : state) benchmark::DoNotOptimize(engine::codec::ZipAndEncode(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ZipAndEncode200KB)->Unit(benchmark::kMillisecond);

void BM_DecodeAndUnzip200KB(benchmark::State& state) {
    const std::string packed = engine::codec::ZipAndEncode(ProfileLikeText(200 * 1024));
    for (auto _ : state) benchmark::DoNotOptimize(engine::codec::DecodeAndUnzip(packed));
}
BENCHMARK(BM_DecodeAndUnzip200KB)->Unit(benchmark::kMillisecond);

struct BenchMission {
    std::string id;
    int stars = 0;
    std::optional<std::vector<int>> best_times;
};
ROVER_JSON_FIELDS(BenchMission, id, stars, best_times)
struct BenchProfile {
    std::string ID;
    std::vector<BenchMission> company_missions;
};
ROVER_JSON_FIELDS(BenchProfile, ID, company_missions)

// The profile copy the player progress makes: text to record and back.
void BM_JsonProfileReadWrite200KB(benchmark::State& state) {
    engine::log::SetConsoleEnabled(false);
    const std::string text = ProfileLikeText(200 * 1024);
    for (auto _ : state) {
        auto p = engine::json::FromText<BenchProfile>(text);
        benchmark::DoNotOptimize(engine::json::ToText(*p));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_JsonProfileReadWrite200KB)->Unit(benchmark::kMillisecond);

// One developer-secret check as shipped (PBKDF2-HMAC-SHA256, 100000 rounds).
void BM_DeveloperSecretCheck(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(engine::crypto::Pbkdf2Sha256("attempt", "0123456789abcdef", 100000));
}
BENCHMARK(BM_DeveloperSecretCheck)->Unit(benchmark::kMillisecond);

}  // namespace
