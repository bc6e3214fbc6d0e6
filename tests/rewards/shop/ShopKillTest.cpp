// Purchases survive the process being killed at any moment. A child process on a preferences file
// claims ad offers, buys the daily deals and takes paid crystal orders, reporting each answered one
// through a pipe; the parent kills it with SIGKILL at a random point, opens the file again and finds
// every credit matching its mark (watch counts, bought deals, the paid-order ledger), then has the
// channel report the orders again: none is credited twice and the one in flight is not lost.
#include "ShopWorld.h"

#include "platform/sdk/QeltoSdkResults.h"

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace shop_test;
using Brantle::StringPrefKey;
namespace fs = std::filesystem;

constexpr int kClaims = 40, kOrders = 20;

std::string Order(int i) { return "ORDER-" + std::to_string(i); }
int Saved(CurrencyTypes t) { return LocalService::Balance(t); }

void OpenGame(const fs::path& file, Zelv::Backend::CatalogueServiceData& data, std::unique_ptr<Zelv::Backend::PreferenceProfileStore>& store,
           Zelv::Backend::SeededRandom& random) {
    StartGame(file, data, store, random);
    // The coin offer without a limit, so that one set takes every claim.
    auto tables = nlohmann::json::parse(*engine::content::LoadTextResource("TableTool/allInOne"));
    tables["adConfig"]["Data"][0]["Max"] = -1;
    Tables::TableHelper::CreateAllTable(tables.dump(), false);
    ShopServices::Get() = {};
    ShopServices::Get().now = [] { return kStart; };
    ForgetManagers();
}

[[noreturn]] void Child(const fs::path& file, int fd) {
    engine::log::SetConsoleEnabled(false);
    Zelv::Backend::CatalogueServiceData data;
    std::unique_ptr<Zelv::Backend::PreferenceProfileStore> store;
    Zelv::Backend::SeededRandom random{3};
    OpenGame(file, data, store, random);
    DailySalesSaveData set{static_cast<int64_t>(kStart), {{1, std::nullopt, 0, 1, 0, false}, {2, std::nullopt, 0, 1, 0, false}, {3, std::nullopt, 0, 1, 0, false}}};
    Brantle::StringPlayerPref::Set(StringPrefKey::daily_sales_save_data, set.ToJson(), true);
    auto report = [fd](int step) {
        if (write(fd, &step, sizeof step) != static_cast<ssize_t>(sizeof step)) _exit(4);
    };
    int step = 0;
    for (int i = 0; i < kClaims; ++i) {
        if (!AdSalesManager::Instance()->ClaimAdReward(1)) _exit(5);
        report(step++);
    }
    for (int id : {1, 2, 3}) {
        if (DailySalesManager::Instance()->Buy(id) != DailySalesManager::BuyResult::Bought) _exit(6);
        report(step++);
    }
    Qelto::QeltoSdkPayResult pay;
    for (int i = 0; i < kOrders; ++i) {
        if (!pay.OnPayResult(true, "crystals_60", Order(i))) _exit(7);
        report(step++);
    }
    _exit(0);
}

TEST(ShopKill, AKilledPurchaseNeverCreditsTwiceNorLosesAPaidOrder) {
    std::random_device rd;
    for (int round = 0; round < 16; ++round) {
        std::string t = (fs::temp_directory_path() / "shop-kill-XXXXXX").string();
        const fs::path dir = ::mkdtemp(t.data());
        engine::paths::SetDataDir(dir);
        const fs::path file = dir / "prefs.db";
        int pipefd[2];
        ASSERT_EQ(pipe(pipefd), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(pipefd[0]);
            Child(file, pipefd[1]);
        }
        close(pipefd[1]);
        const int total = kClaims + 3 + kOrders;
        // Spread the kills over the claims, the deals and the orders.
        const int killAfter = std::uniform_int_distribution<int>(1, total)(rd);
        int reported = 0, step = 0;
        while (reported < killAfter && read(pipefd[0], &step, sizeof step) == static_cast<ssize_t>(sizeof step)) ++reported;
        // Somewhere inside the next operation (a commit takes a sync of the file).
        usleep(std::uniform_int_distribution<useconds_t>(0, 4000)(rd));
        kill(pid, SIGKILL);
        while (read(pipefd[0], &step, sizeof step) == static_cast<ssize_t>(sizeof step)) ++reported;
        int status = 0;
        waitpid(pid, &status, 0);
        close(pipefd[0]);
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "child exit " << WEXITSTATUS(status);

        Zelv::Backend::CatalogueServiceData data;
        std::unique_ptr<Zelv::Backend::PreferenceProfileStore> store;
        Zelv::Backend::SeededRandom random{5};
        OpenGame(file, data, store, random);
        auto ads = AdSaleSaveData::FromJson(Brantle::StringPlayerPref::Get(StringPrefKey::ad_sales_save_data));
        auto deals = DailySalesSaveData::FromJson(Brantle::StringPlayerPref::Get(StringPrefKey::daily_sales_save_data));
        ASSERT_TRUE(ads && deals) << "round " << round;
        const int watched = ads->WatchTimes.at(0);
        bool bought[3] = {};
        for (auto& i : deals->SaleItems) bought[i.ID - 1] = i.IsBuy;
        int orders = 0;
        for (int i = 0; i < kOrders; ++i) orders += Qelto::PaidOrderLedger::Find(Order(i)) != Qelto::PaidOrderLedger::State::None;
        // Every answered step is kept; at most the one in flight went further.
        const int done = watched + bought[0] + bought[1] + bought[2] + orders;
        EXPECT_TRUE(done == reported || done == reported + 1) << "round " << round << ": " << done << " of " << reported;
        // Each credit is there exactly when its mark is.
        EXPECT_EQ(Saved(CurrencyTypes::COINS), 500 + 300 * watched + 2000 * bought[0]) << "round " << round;
        EXPECT_EQ(Saved(CurrencyTypes::KEYCARDS), 5 + 5 * bought[1]) << "round " << round;
        EXPECT_EQ(Saved(CurrencyTypes::CRYSTALS), 20 + 20 * bought[2] + 60 * orders) << "round " << round;
        // The channel reports the orders again, up to the one that was in flight: each is credited once.
        const int inFlight = std::max(0, reported - kClaims - 3);
        Qelto::QeltoSdkPayResult pay;
        for (int i = 0; i <= std::min(inFlight, kOrders - 1); ++i) pay.OnPayResult(true, "crystals_60", Order(i));
        EXPECT_EQ(Saved(CurrencyTypes::CRYSTALS), 20 + 20 * bought[2] + 60 * (std::min(inFlight, kOrders - 1) + 1)) << "round " << round;

        ForgetManagers();
        Zelv::Data::UserProgress::Install(nullptr);
        LocalService::Reset();
        Tables::TableHelper::Reset();
        engine::Preferences::Close(false);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
}

}  // namespace
