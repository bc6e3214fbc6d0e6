#pragma once
// The rover's engine sound, as far as the audio manager drives it: its mute flag. The engine loops
// themselves arrive with the rover's sounds; until then starting and stopping the engine is silent.
#include "engine/kernel/Component.h"

namespace Zelv::Audio {

class EngineAudioController : public engine::Component {
public:
    bool IsEngineMute() const { return _isEngineMute; }
    void SetIsEngineMute(bool mute) { _isEngineMute = mute; }
    void StartEngine() {}
    void StopEngine(bool smooth) { (void)smooth; }

private:
    bool _isEngineMute = false;
};

}  // namespace Zelv::Audio
