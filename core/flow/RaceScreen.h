#pragma once
// The race screen (the race HUD) as the race flow sees it. The screen itself belongs to the
// screens module; the flow only reads what it recorded.
//
// The screen's pedal handling requests RUN_GAME on the first pedal input while the state is
// WAITING_RUN. Until a screen that does so sets HandlesFirstInput, the race flow watches the
// race input itself and makes the same request.
#include "core/flow/GameModeTypes.h"

namespace Zelv::Flow {

class RaceScreen {
public:
    // The state when the pause button requested PAUSE; the race mode reads it on resume.
    static inline GameModes::GameModeState StateBeforePause = GameModes::GameModeState::GAME_RUNING;
    // Set by a race screen that requests RUN_GAME itself.
    static inline bool HandlesFirstInput = false;
};

}  // namespace Zelv::Flow
