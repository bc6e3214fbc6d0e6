#pragma once
// Small services at the edge of the platform: the main-thread queue component, the vibration
// switch, the frame-rate readout and a transform reset.
#include "engine/kernel/Component.h"
#include "engine/window/Color.h"

#include "core/toolkit/HandlerList.h"

#include <functional>
#include <string>
#include <thread>

namespace engine {
class Transform;
}

namespace Zelv::Utils::Threading {

// The one place that accepts work from other threads. Actions posted from another thread run on
// the main thread in the frame loop's queue stage (engine::MainThreadQueue); on the main thread
// they run at once.
class MainThreadQueue : public engine::Component {
public:
    // Creates the object "MainThreadQueue" with the component, kept across scene loads, unless a
    // queue exists. The game root calls it when it starts.
    static void Init();
    static MainThreadQueue* Instance();

    // Throws std::logic_error when a queue already exists.
    MainThreadQueue();
    MainThreadQueue(const MainThreadQueue&);
    ~MainThreadQueue() override;

    // On the main thread runs the action before returning; elsewhere queues it.
    static void BeginInvokeOnMainThread(std::function<void()> action);
    // True on the thread that created the queue (when there is none: false).
    static bool IsMainThread();

    std::thread::id MainThreadId() const { return mainThreadId; }

private:
    std::thread::id mainThreadId;
};

}  // namespace Zelv::Utils::Threading

namespace Zelv::Vibration {

enum class VibrationTypes : int {
    Success = 0,
    Warning = 1,
    Error = 2,
    LightImpact = 3,
    MediumImpact = 4,
    HeavyImpact = 5,
    Selection = 6,
};

// The vibration switch. It mirrors the device setting "IsVibrationActive" (a flag stored as 1 or
// 0, off by default), copied when the manager is created and written through on every change.
// Vibrating itself does nothing on this platform.
class VibrationManager {
public:
    static VibrationManager& Instance();

    bool IsActive() const { return _isActive; }
    void SetIsActive(bool value);

    void Vibrate(VibrationTypes vibrationType) {}
    bool HasVibrator() const { return false; }

    // Tests: reads the device setting again, as a newly created manager does.
    static void ResetForTests();

private:
    VibrationManager();
    bool _isActive = false;
};

}  // namespace Zelv::Vibration

namespace Zelv::Utils {

// The frame rate for development. It switches its text and itself off when it starts; while
// switched on again it shows the average rate every `updateInterval` seconds: red below 10,
// yellow below 30, green otherwise.
class FPSCounter : public engine::Component {
public:
    float updateInterval = 0.5f;

    // The text widget: receives the text and its colour, and whether it is shown.
    std::function<void(const std::string& text, engine::Color color)> textField;
    std::function<void(bool shown)> textFieldEnabled;

    const std::string& Text() const { return _text; }
    engine::Color TextColor() const { return _color; }

    void Start() override;
    void Update() override;
    // One frame of the readout (Update calls it with the engine's values).
    void Tick(float deltaTime, float timeScale);

private:
    float accum = 0;
    int frames = 0;
    float timeleft = 0;
    std::string _text;
    engine::Color _color = engine::Color::White;
};

class TransformExtension {
public:
    // Local position (0, 0, 0), local rotation angles (0, 0, 0), local scale (1, 1, 1).
    static void ResetParam(engine::Transform* transform);
};

}  // namespace Zelv::Utils
