#pragma once
// Crediting around a reward window. The grant is credited once, before anything is shown, and the
// window only presents it: however the window ends (played through, tapped past, back key, closed
// mid-presentation, closed again) it credits nothing and brings the displayed balances to the real
// ones exactly once. An advert that doubles a reward credits on its first successful result only.
#include "rewards/RewardWindowConfig.h"

#include <functional>
#include <memory>

namespace Zelv::UI {

class RewardWindowSession {
public:
    enum class Stage { Presenting, Closed };
    // Credits through `credit` (the profile service answer becomes the bundles shown), then builds
    // `config` from the bundles. A credit that throws leaves no session: nothing is shown.
    static std::unique_ptr<RewardWindowSession> Grant(const std::function<std::vector<CompositeResource>()>& credit,
                                                      std::shared_ptr<RewardWindowConfig> config,
                                                      UI::ChestType chestType = UI::ChestType::AsIs);

    const std::shared_ptr<RewardWindowConfig>& Config() const { return _config; }
    Stage CurrentStage() const { return _stage; }
    // The full-screen tap: completes the running step (the first tap) or moves on (the second).
    void Tap();
    bool StepCompleted() const { return _stepCompleted; }
    // The presentation reached its end; the window closes.
    void AnimationCompleted() { Close(); }
    // Back key or any other close. Idempotent.
    void Close();
    int SyncCount() const { return _syncs; }

private:
    explicit RewardWindowSession(std::shared_ptr<RewardWindowConfig> config) : _config(std::move(config)) {}
    std::shared_ptr<RewardWindowConfig> _config;
    Stage _stage = Stage::Presenting;
    bool _stepCompleted = false;
    int _syncs = 0;
};

// The advert offer that doubles a reward: the first successful advert result credits through
// `credit` and rebuilds the configuration's counters; a failed result leaves the offer open; any
// result after the success grants nothing.
class AdvertDoubling {
public:
    AdvertDoubling(std::function<void()> credit, std::shared_ptr<RewardWindowConfig> config)
        : _credit(std::move(credit)), _config(std::move(config)) {}
    // True when this result credited.
    bool OnAdvertResult(bool success);
    bool Offered() const { return !_granted; }

private:
    std::function<void()> _credit;
    std::shared_ptr<RewardWindowConfig> _config;
    bool _granted = false;
};

}  // namespace Zelv::UI
