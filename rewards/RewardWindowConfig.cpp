/*
 * Turns rewards that are already in the player's profile into the data the window animates:
 * amounts, the values each counter starts from, and marks for new parts. Since the wallet and card
 * counts hold the totals after crediting, the chest path works backwards, subtracting bundles from
 * last to first to recover each earlier value. Both public setters replace RewardedChests with a
 * single chest and set InitCoinsValue. Nothing is granted here, so the setters have to run after
 * crediting and before anything else changes the balances.
 */
#include "rewards/RewardWindowConfig.h"

#include "data/catalogue/CoreData.h"
#include "data/catalogue/RoverPartsManager.h"
#include "data/profile/Wallet.h"
#include "engine/base/Log.h"

#include <map>

namespace Zelv::UI {

using GameCurrency::CurrencyItem;
using GameCurrency::CurrencyManager;
using GameCurrency::CurrencyTypes;

namespace {

int RealBalance(CurrencyTypes type) { return CurrencyManager::GetCurrency(type).BalanceItem().Price; }

int AmountOf(const CompositeResource& bundle, CurrencyTypes type) {
    const auto* amount = bundle.CurrencyItems.Find(type);
    return amount ? *amount : 0;
}

// The coins paid for overCount surplus cards depend on the part's rarity; the catalogue item is
// dereferenced directly, so partId has to be one it holds.
int Compensation(const std::string& partId, int overCount) {
    auto& parts = Data::RoverPartsManager::Instance();
    return parts.GetCompensationOverParts(parts.GetGameItemByID(partId)->Rarity, overCount).Price;
}

}  // namespace

// The type and the star pass flag are stored first because InitValueBeforeAdding reads both while
// building the chest.
void RewardWindowConfig::SetChestsData(const std::vector<CompositeResource>& chests, UI::ChestType chestType,
                                       bool showStarPass) {
    _chestRewards = chests;
    ChestType = chestType;
    ShowStarPass = showStarPass;
    InitValueBeforeAdding(_chestRewards);
}

// Takes both balances from the caller instead of deriving them: 100 before and 150 after gives a
// reward of 50 counting from 100.
void RewardWindowConfig::SetCurrencyChestData(CurrencyTypes currencyTypes, int32_t before, int32_t after) {
    ChestType = UI::ChestType::AsIs;
    ChestRewardUIAdapter chest(UI::ChestType::AsIs);
    CurrencyUIAdapter currency;
    currency.CurrencyData = CurrencyItem(after - before, currencyTypes);
    currency.ValueBeforeAdding = before;
    chest.CurrencyRewards.push_back(currency);
    RewardedChests.clear();
    RewardedChests.push_back(std::move(chest));
    InitCoinsValue = currencyTypes == CurrencyTypes::COINS ? before : RealBalance(CurrencyTypes::COINS);
}

void RewardWindowConfig::InitValueBeforeAdding(const std::vector<CompositeResource>& chests) {
    RewardedChests.clear();
    int coinsBefore = RealBalance(CurrencyTypes::COINS);
    int crystalsBefore = RealBalance(CurrencyTypes::CRYSTALS);
    int keycardsBefore = RealBalance(CurrencyTypes::KEYCARDS);

    std::map<std::string, int, std::less<>> freeCards;
    std::map<std::string, int, std::less<>> totalCards;
    for (const auto& bundle : chests)
        for (const auto& [partId, count] : bundle.RoverPartCards) {
            // The count is read after crediting, so a part repeated across bundles just stores the
            // same number again, while its total has to add up.
            freeCards[partId] = Data::CardsManager::GetFreeCardsHas(partId);
            totalCards[partId] += count;
        }
    const Data::IPlayerState* player = Data::CoreData::BasicUserProgress();

    ChestRewardUIAdapter chest(ChestType);
    std::vector<PartCardUIAdapter> parts;
    // Newest bundle first, so each subtraction yields the balance just before that bundle. With
    // 500 coins now and bundles of 80 then 120, the second started at 380 and the first at 300.
    for (auto it = chests.rbegin(); it != chests.rend(); ++it) {
        const CompositeResource& bundle = *it;
        for (const auto& skin : bundle.PilotSkins) chest.SkinsInfo.emplace_back(skin);
        for (const auto& location : bundle.Locations()) chest.LocationInfo.emplace_back(location);

        int comp = 0;
        for (const auto& [partId, over] : bundle.RoverPartCardsOver) comp += Compensation(partId, over);

        const int coins = AmountOf(bundle, CurrencyTypes::COINS);
        const int crystals = AmountOf(bundle, CurrencyTypes::CRYSTALS);
        const int keycards = AmountOf(bundle, CurrencyTypes::KEYCARDS);
        coinsBefore -= coins;
        crystalsBefore -= crystals;
        keycardsBefore -= keycards;

        // The bundle's coins include the compensation, which the part cards show themselves, so it
        // is taken out here to avoid showing it twice.
        const int shownCoins = coins - comp;
        auto add = [&](int amount, CurrencyTypes type, int before) {
            if (amount <= 0) return;
            CurrencyUIAdapter a;
            a.CurrencyData = CurrencyItem(amount, type);
            a.ValueBeforeAdding = before;
            chest.CurrencyRewards.push_back(a);
        };
        add(shownCoins, CurrencyTypes::COINS, coinsBefore);
        add(crystals, CurrencyTypes::CRYSTALS, crystalsBefore);
        add(keycards, CurrencyTypes::KEYCARDS, keycardsBefore);

        // The parts share out the compensation range from the balance before the bundle upwards,
        // the first part in the bundle's order taking the top slice.
        for (const auto& [partId, count] : bundle.RoverPartCards) {
            const auto collected = player ? player->PartCardCount(partId) : std::nullopt;
            // A part is new when the player's whole card count came from these chests; without a
            // player or a count it is not.
            const bool isNew = collected && *collected == totalCards[partId];
            int& free = freeCards[partId];
            free -= count;
            const int before = free;
            const int* over = bundle.RoverPartCardsOver.Find(partId);
            const int extra = over ? *over : 0;
            // If fewer free cards remain than were received, the subtraction goes below zero, and
            // the card then shows 0 received from 0.
            PartCardUIAdapter card(partId, before < 0 ? 0 : count, extra, before < 0 ? 0 : before, isNew);
            if (over) {
                const int c = Compensation(partId, *over);
                // With 380 before the bundle and compensations of 20 then 30, the first part gets
                // 410 to 430 and the second 380 to 410.
                card.SetExtraCoins(coinsBefore + comp - c, coinsBefore + comp);
                comp -= c;
            }
            parts.push_back(std::move(card));
        }
        // A remainder means surplus was recorded for a part absent from the bundle's cards; it is
        // only logged, and the build goes on.
        if (comp != 0) engine::log::Error("Compensation Error");
    }
    // Reversing puts the oldest bundle first and, within a bundle, the lowest coin slice first, so
    // the compensation counter climbs from card to card.
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) chest.PartRewards.push_back(std::move(*it));
    chest.StarPass.emplace(ShowStarPass);
    RewardedChests.push_back(std::move(chest));
    InitCoinsValue = coinsBefore;
}

}  // namespace Zelv::UI
