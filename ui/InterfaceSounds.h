#pragma once
// Interface sounds by clip id on the Interface channel. The audio layer installs the player; until
// it does (and in tests) the requests are only recorded.
#include <functional>
#include <vector>

namespace Zelv::UI {

// Clip ids the interface plays.
enum class InterfaceClip : int {
    BaseClick = 3,
    IncorrectAction = 5,
    SwitchClick = 6,
    PartUpgrade = 17,
    PartUpgradeFlash = 18,
    LevelUp = 50,
    ScoreTick = 51,
    AddRewardCard = 55,
    ChestDrop = 60,
    ChestOpen = 61,
    ChestCardFly = 63,
    ChestNewPart = 65
};

struct InterfaceSounds {
    static inline std::function<void(int clip)> player;
    // Plays one alternative of a clip that has several; unset: the player picks one.
    static inline std::function<void(int clip, int variant)> variantPlayer;
    static void Play(InterfaceClip clip) {
        Played().push_back(int(clip));
        if (player) player(int(clip));
    }
    static void Play(InterfaceClip clip, int variant) {
        Played().push_back(int(clip));
        PlayedVariants().push_back(variant);
        if (variantPlayer) variantPlayer(int(clip), variant);
        else if (player) player(int(clip));
    }
    // The alternatives asked for by Play(clip, variant) (kept to the last 64).
    static std::vector<int>& PlayedVariants() {
        static std::vector<int> played;
        if (played.size() > 64) played.erase(played.begin(), played.end() - 32);
        return played;
    }
    // Every clip asked for since the last Clear (newest last; kept to the last 64).
    static std::vector<int>& Played() {
        static std::vector<int> played;
        if (played.size() > 64) played.erase(played.begin(), played.end() - 32);
        return played;
    }
};

}  // namespace Zelv::UI
