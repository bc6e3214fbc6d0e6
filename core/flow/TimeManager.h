#pragma once
// The game's clock service: a once-a-second tick carrying the current UTC time as the player
// progress sees it, the race timer of the race mode, named one-shot alarms, and the next periodic
// reset.
#include "core/toolkit/HandlerList.h"
#include "core/toolkit/Singleton.h"
#include "core/toolkit/TimerManager.h"
#include "engine/reactive/ReactiveProperty.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Zelv {

class TimeManager : public CoreToolkit::MBSingletonDD<TimeManager> {
public:
    struct TimerItemStruct {
        std::function<void()> TimeIsOver;
        int64_t AlarmTime = 0;  // Unix seconds
    };

    TimeManager();

    // Raised once a second (scaled time) with RealUtcTime; starts with one handler that does nothing.
    CoreToolkit::HandlerList<int64_t> RealUtcTimeChanged;
    // The race timer, in seconds.
    engine::rx::ReactiveProperty<float> RaceTime{0.0f};
    bool IsRaceTimerActive() const { return _isRaceTimerActive; }

    // The device's UTC time plus the player progress's offset, in Unix seconds.
    static int64_t RealUtcTime();
    // The origin of stored second counts: 1970-01-01 00:00:00.
    static constexpr int64_t HumanityStartDateTime = 0;

    // Starts the once-a-second tick (later calls leave the running tick alone).
    void GenerateMissionsResetTimers();
    bool TickRunning() const { return static_cast<bool>(_tick); }

    void StartRaceTimer(bool reset);
    void ResetRaceTimer() { RaceTime.SetValue(0.0f); }
    void StopRaceTimer() { _isRaceTimerActive = false; }
    void IgnoreNextReset() { _isIgnoreNextRaceTimerReset = true; }

    // A duplicate id keeps the later of the two alarms.
    void RegisterNewTimer(const std::string& timerId, int64_t alarmTime, std::function<void()> alarmAction);
    void ResetTimer(const std::string& timerId);
    bool HasTimer(const std::string& timerId) const;

    // The next reset after currentTime (Unix seconds, UTC calendar), periods counted from midnight.
    // Throws std::invalid_argument for a period above 24 hours or of 0 minutes or less.
    static int64_t GetNearMissionReset(int64_t currentTime, int64_t resetPeriodSeconds);
    static int64_t GetNearReset(int64_t resetPeriodSeconds) { return GetNearMissionReset(RealUtcTime(), resetPeriodSeconds); }
    // True without the preference "NextInterstitialTime", else when RealUtcTime has reached it.
    static bool IsInterstitialAvailableByTime();

    // "MM/dd/yyyy HH:mm:ss" of a UTC instant.
    static std::string FormatInvariant(int64_t unixSeconds);

protected:
    void Update() override;
    void OnDestroy() override;

private:
    void ScheduleTick();

    bool _isRaceTimerActive = false;
    bool _isIgnoreNextRaceTimerReset = false;
    struct Alarm {
        std::string id;
        TimerItemStruct item;
        uint64_t serial = 0;
    };
    std::vector<Alarm> _gameTimersDict;  // in registration order
    uint64_t _nextSerial = 0;
    Brantle::WaitHandle _tick;
};

}  // namespace Zelv
