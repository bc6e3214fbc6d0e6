/*
 * Groups four independent helpers: a single queue component that remembers the thread it was built
 * on, a cached vibration flag, a frame-rate average and a transform reset. Work given to the queue
 * component runs at once on its own thread and otherwise goes to the engine's queue. The vibration
 * flag is loaded when its manager is created, then changed in memory and in the preferences
 * together.
 */
#include "core/toolkit/DeviceUtils.h"

#include "core/toolkit/PlayerPrefs.h"

#include "engine/base/MainThreadQueue.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Transform.h"
#include "engine/services/Preferences.h"

#include <fmt/format.h>

#include <mutex>
#include <stdexcept>

namespace Zelv::Utils::Threading {

namespace {
std::mutex g_instanceLock;
engine::Ref<MainThreadQueue> g_instance;
}  // namespace

MainThreadQueue::MainThreadQueue() {
    std::lock_guard lock(g_instanceLock);
    if (g_instance) throw std::logic_error("MainThreadQueue: a queue already exists");
    g_instance = this;
    mainThreadId = std::this_thread::get_id();
}

MainThreadQueue::MainThreadQueue(const MainThreadQueue& other) : engine::Component(other) {
    throw std::logic_error("MainThreadQueue: a queue already exists");
}

MainThreadQueue::~MainThreadQueue() = default;

void MainThreadQueue::Init() {
    // Instance() has released the lock by the time it returns. Holding it across AddComponent
    // would deadlock, because the constructor takes the same non-recursive mutex.
    if (Instance()) return;
    engine::GameObject* go = engine::GameObject::Create("MainThreadQueue");
    go->AddComponent<MainThreadQueue>();
    engine::DontDestroyOnLoad(go);
}

MainThreadQueue* MainThreadQueue::Instance() {
    std::lock_guard lock(g_instanceLock);
    return g_instance.Get();
}

bool MainThreadQueue::IsMainThread() {
    MainThreadQueue* q = Instance();
    return q && q->mainThreadId == std::this_thread::get_id();
}

void MainThreadQueue::BeginInvokeOnMainThread(std::function<void()> action) {
    if (!action) return;
    // An action run here overtakes actions still waiting in the engine's queue. Before Init this
    // test is false on every thread, so even the main thread posts.
    if (IsMainThread()) {
        action();
        return;
    }
    engine::MainThreadQueue::Instance().Post(std::move(action));
}

}  // namespace Zelv::Utils::Threading

namespace Zelv::Vibration {

namespace {
// Any stored value other than 1 counts as off.
bool ReadSetting() { return engine::Preferences::GetInt(Zelv::Presets::PrefsPresets::IsVibrationActive, 0) == 1; }
}  // namespace

VibrationManager::VibrationManager() : _isActive(ReadSetting()) {}

VibrationManager& VibrationManager::Instance() {
    static VibrationManager manager;
    return manager;
}

void VibrationManager::SetIsActive(bool value) {
    _isActive = value;
    engine::Preferences::SetInt(Zelv::Presets::PrefsPresets::IsVibrationActive, value ? 1 : 0);
}

void VibrationManager::ResetForTests() { Instance()._isActive = ReadSetting(); }

}  // namespace Zelv::Vibration

namespace Zelv::Utils {

void FPSCounter::Start() {
    if (textFieldEnabled) textFieldEnabled(false);
    SetEnabled(false);
    timeleft = updateInterval;
}

void FPSCounter::Update() {
    Tick(static_cast<float>(engine::Time::deltaTime), static_cast<float>(engine::Time::timeScale));
}

void FPSCounter::Tick(float deltaTime, float timeScale) {
    timeleft -= deltaTime;
    // Sums per-frame rates, so the result is their mean and not frames over elapsed time: frames
    // of 0.25 s and 0.5 s at time scale 1 give (4 + 2) / 2 = "3.00", where 2 / 0.75 would give
    // 2.67. A zero delta adds no rate but still counts as a frame.
    if (deltaTime > 0) accum += timeScale / deltaTime;
    ++frames;
    if (timeleft > 0) return;
    const float fps = frames > 0 ? accum / static_cast<float>(frames) : 0.f;
    _text = fmt::format("{:.2f}", fps);
    // The colour follows the unrounded rate: 9.996 reads "10.00" yet is red.
    if (fps < 10) _color = engine::Color::Float(1, 0, 0, 1);
    else if (fps < 30) _color = engine::Color::Float(1, 0.92156863f, 0.015686275f, 1);
    else _color = engine::Color::Float(0, 1, 0, 1);
    if (textField) textField(_text, _color);
    timeleft = updateInterval;
    accum = 0;
    frames = 0;
}

void TransformExtension::ResetParam(engine::Transform* transform) {
    if (!transform) return;
    transform->SetLocalPosition({0, 0, 0});
    transform->SetLocalEulerAngles({0, 0, 0});
    transform->SetLocalScale({1, 1, 1});
}

}  // namespace Zelv::Utils
