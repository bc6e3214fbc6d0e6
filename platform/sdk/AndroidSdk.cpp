/*
 * Forwards named calls to a host activity taken from one process-wide slot. An AndroidSdk binds to
 * the slot's activity in its enabling constructor, and a call goes through only while it is
 * enabled and bound. With the default DesktopActivity, the one call with an effect is ReportEvent,
 * which ends in the analytics sink.
 */
#include "platform/sdk/AndroidSdk.h"

#include "engine/base/Log.h"
#include "platform/sdk/AnalyticsSink.h"

namespace Qelto {

namespace {
std::shared_ptr<INativeActivity>& ActivitySlot() {
    static std::shared_ptr<INativeActivity> activity;
    return activity;
}
}  // namespace

void DesktopActivity::Call(std::string_view method, const std::vector<std::string>& args) {
    // A ReportEvent with more or fewer than one argument is dropped silently.
    if (method == "ReportEvent" && args.size() == 1) AnalyticsSink::Instance().ReportEvent(args[0]);
}

std::string DesktopActivity::CallReturn(std::string_view, const std::vector<std::string>&) { return {}; }

void DesktopActivity::CallStatic(std::string_view, const std::vector<std::string>&) {}

void AndroidSdk::SetHostActivity(std::shared_ptr<INativeActivity> activity) { ActivitySlot() = std::move(activity); }

std::shared_ptr<INativeActivity> AndroidSdk::HostActivity() {
    auto& slot = ActivitySlot();
    // Made at the first request, so setting null brings back the desktop activity.
    if (!slot) slot = std::make_shared<DesktopActivity>();
    return slot;
}

AndroidSdk::AndroidSdk(bool isEnable) : IsEnable(isEnable) {
    // A disabled back-end stays unbound, so turning IsEnable on afterwards is not enough: the
    // calls also need an activity.
    if (!isEnable) return;
    _currentActivity = HostActivity();
    engine::log::Info("[QeltoSdk] AndroidSdk: created, bound to the host activity");
}

void AndroidSdk::Call(std::string_view method) {
    if (IsEnable && _currentActivity) _currentActivity->Call(method, {});
}
void AndroidSdk::Call(std::string_view method, const std::string& a) {
    if (IsEnable && _currentActivity) _currentActivity->Call(method, {a});
}
void AndroidSdk::Call(std::string_view method, const std::string& a, const std::string& b) {
    if (IsEnable && _currentActivity) _currentActivity->Call(method, {a, b});
}
void AndroidSdk::Call(std::string_view method, const std::string& a, const std::string& b, const std::string& c) {
    if (IsEnable && _currentActivity) _currentActivity->Call(method, {a, b, c});
}
std::string AndroidSdk::CallReturn(std::string_view method, const std::string& arg) {
    if (!IsEnable || !_currentActivity) return {};
    // An empty argument is sent as no argument at all: the activity gets an empty list, not a list
    // holding an empty string.
    return _currentActivity->CallReturn(method, arg.empty() ? std::vector<std::string>{} : std::vector<std::string>{arg});
}
void AndroidSdk::CallStatic(std::string_view method, const std::vector<std::string>& args) {
    if (IsEnable && _currentActivity) _currentActivity->CallStatic(method, args);
}
void AndroidSdk::DebugLog(std::string_view text) { engine::log::Info("[QeltoSdk] " + std::string(text)); }

}  // namespace Qelto
