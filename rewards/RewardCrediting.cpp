/*
 * Credits first and presents second; two one-way marks, the closed stage and the granted flag,
 * make a repeated close or advert result return at once.
 */
#include "rewards/RewardCrediting.h"

#include "data/profile/Wallet.h"

namespace Zelv::UI {

std::unique_ptr<RewardWindowSession> RewardWindowSession::Grant(
    const std::function<std::vector<CompositeResource>()>& credit, std::shared_ptr<RewardWindowConfig> config,
    UI::ChestType chestType) {
    auto bundles = credit();
    config->SetChestsData(bundles, chestType, false);
    return std::unique_ptr<RewardWindowSession>(new RewardWindowSession(std::move(config)));
}

void RewardWindowSession::Tap() {
    if (_stage == Stage::Closed) return;
    // Two taps bring the flag back to false for the next step.
    _stepCompleted = !_stepCompleted;
}

void RewardWindowSession::Close() {
    if (_stage == Stage::Closed) return;
    _stage = Stage::Closed;
    GameCurrency::CurrencyManager::SyncAllCurrencyBarBalance();
    ++_syncs;
}

bool AdvertDoubling::OnAdvertResult(bool success) {
    if (_granted || !success) return false;
    _credit();
    // Set after the credit, so a credit that throws leaves the offer open.
    _granted = true;
    if (_config) _config->ReInitValueBeforeAdding();
    return true;
}

}  // namespace Zelv::UI
