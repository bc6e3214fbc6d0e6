/*
 * Keeps a one-second tick, named alarms and a race timer, beside static time helpers that need no
 * instance. Alarms, the tick's argument and the interstitial check take their time from
 * RealUtcTime, so a changed progress offset shifts them together, while the race timer adds up
 * frame time. GenerateMissionsResetTimers starts the tick, which then re-arms itself through
 * ScheduleTick. Update fires due alarms first and advances the race timer afterwards.
 */
#include "core/flow/TimeManager.h"

#include "core/flow/FlowServices.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/services/DateTime.h"
#include "engine/services/Preferences.h"

#include <fmt/format.h>

#include <cmath>
#include <stdexcept>

namespace Zelv {

TimeManager::TimeManager() { RealUtcTimeChanged.Add([](int64_t) {}); }

// Without player progress the offset is 0, so the plain device time is returned and callers may
// ask before progress exists.
int64_t TimeManager::RealUtcTime() {
    const int64_t delta = Flow::PlayerProgress() ? Flow::PlayerProgress()->DeltaTime() : 0;
    return engine::datetime::NowUnix() + delta;
}

std::string TimeManager::FormatInvariant(int64_t unixSeconds) {
    const auto t = engine::datetime::ToUtc(unixSeconds);
    return fmt::format("{:02}/{:02}/{:04} {:02}:{:02}:{:02}", t.month, t.day, t.year, t.hour, t.minute, t.second);
}

void TimeManager::GenerateMissionsResetTimers() {
    // One tick for the run: a second call (a repeated first load) must not add another.
    if (_tick) return;
    ScheduleTick();
}

void TimeManager::ScheduleTick() {
    _tick = Brantle::TimerManager::Instance()->WaitUpdateTimeToDo(1.0f, [this, watch = Life().Watch()] {
        // The wait may outlive the manager, so the watch is tested before any member is touched.
        if (!watch.Alive()) return;
        // Re-arming comes before the handlers, so _tick already holds the next wait if one of them
        // leads to OnDestroy.
        ScheduleTick();
        RealUtcTimeChanged.Invoke(RealUtcTime());
    });
}

void TimeManager::StartRaceTimer(bool reset) {
    // The ignore flag spares one start only: it is cleared below even when reset is false and
    // there was nothing to spare.
    if (reset && !_isIgnoreNextRaceTimerReset) RaceTime.SetValue(0.0f);
    _isRaceTimerActive = true;
    _isIgnoreNextRaceTimerReset = false;
}

void TimeManager::RegisterNewTimer(const std::string& timerId, int64_t alarmTime, std::function<void()> alarmAction) {
    for (auto it = _gameTimersDict.begin(); it != _gameTimersDict.end(); ++it) {
        if (it->id != timerId) continue;
        engine::log::Warning(fmt::format("TimeManager.RegisterNewTimer: timer by ID {} already exist, alarm time is {}, exist time is {}",
                                         timerId, FormatInvariant(alarmTime), FormatInvariant(it->item.AlarmTime)));
        // An existing later alarm wins and the new action is dropped; at an equal or later new
        // time the old entry is replaced, which keeps ids unique.
        if (it->item.AlarmTime > alarmTime) return;
        _gameTimersDict.erase(it);
        break;
    }
    _gameTimersDict.push_back({timerId, TimerItemStruct{std::move(alarmAction), alarmTime}, ++_nextSerial});
    engine::log::Info(fmt::format("TimeManager.RegisterNewTimer: new timer {}: {} added", timerId, FormatInvariant(alarmTime)));
}

void TimeManager::ResetTimer(const std::string& timerId) {
    for (auto it = _gameTimersDict.begin(); it != _gameTimersDict.end(); ++it)
        if (it->id == timerId) {
            _gameTimersDict.erase(it);
            return;
        }
}

bool TimeManager::HasTimer(const std::string& timerId) const {
    for (auto& alarm : _gameTimersDict)
        if (alarm.id == timerId) return true;
    return false;
}

int64_t TimeManager::GetNearMissionReset(int64_t currentTime, int64_t resetPeriodSeconds) {
    if (resetPeriodSeconds > 24 * 3600) throw std::invalid_argument("MORE THAN 24 HOURS RESET PERIOD");
    const double periodMinutes = static_cast<double>(resetPeriodSeconds) / 60.0;
    if (periodMinutes <= 0) throw std::invalid_argument("ZERO/NEGATIVE MINUTES RESET PERIOD");
    // The second modulo keeps the remainder in 0 to 86399 for times before 1970 too, so midnight
    // is never after currentTime.
    const int64_t midnight = currentTime - ((currentTime % 86400) + 86400) % 86400;
    const double minutesSinceMidnight = static_cast<double>(currentTime - midnight) / 60.0;
    // Adding 1 after the floor makes the result strictly later. With a period of 8 hours, 10:00
    // gives floor(600 / 480) + 1 = 2, hence 16:00, and exactly 08:00 also gives 16:00.
    const double periods = std::floor(minutesSinceMidnight / periodMinutes) + 1;
    return midnight + static_cast<int64_t>(std::llround(periodMinutes * periods * 60.0));
}

bool TimeManager::IsInterstitialAvailableByTime() {
    constexpr const char* key = "NextInterstitialTime";
    if (!engine::Preferences::HasKey(key)) return true;
    auto next = engine::datetime::ParseLenient(engine::Preferences::GetString(key));
    if (!next) {
        engine::log::Warning("TimeManager.IsInterstitialAvailableByTime: the preference NextInterstitialTime is not a date");
        return true;
    }
    return RealUtcTime() >= *next;
}

void TimeManager::Update() {
    if (!_gameTimersDict.empty()) {
        const int64_t now = RealUtcTime();
        // Due alarms are remembered by serial, since an action may add or remove entries and so
        // invalidate iterators. They run in registration order, and one added by an action waits
        // for the next Update.
        std::vector<uint64_t> due;
        for (auto& alarm : _gameTimersDict)
            if (alarm.item.AlarmTime <= now) {
                engine::log::Info("TimeManager.CheckTimers: Invoke timer " + alarm.id);
                due.push_back(alarm.serial);
            }
        auto find = [this](uint64_t serial) {
            for (auto it = _gameTimersDict.begin(); it != _gameTimersDict.end(); ++it)
                if (it->serial == serial) return it;
            return _gameTimersDict.end();
        };
        for (uint64_t serial : due) {
            auto it = find(serial);
            if (it == _gameTimersDict.end()) continue;  // reset by an earlier action
            // The action is copied because it may erase its own entry, which is still in the list
            // while it runs.
            auto action = it->item.TimeIsOver;
            if (action) action();
            // The action may have changed the list (an alarm re-registered under the same id stays).
            it = find(serial);
            if (it != _gameTimersDict.end()) _gameTimersDict.erase(it);
        }
    }
    if (_isRaceTimerActive) RaceTime.SetValue(RaceTime.Value() + static_cast<float>(engine::Time::deltaTime));
}

void TimeManager::OnDestroy() {
    if (_tick) _tick->ClearAction();
    _tick.reset();
}

}  // namespace Zelv
