#pragma once
// Base of the channel back-end: calls methods of the host activity by name. On the phone the
// activity is the engine's current Android activity; on the desktop it is a stand-in whose
// "ReportEvent" hands the analytics JSON to the analytics sink (other methods do nothing).
// Nothing is called while IsEnable is false.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Qelto {

// The host activity as the back-end sees it.
class INativeActivity {
public:
    virtual ~INativeActivity() = default;
    virtual void Call(std::string_view method, const std::vector<std::string>& args) = 0;
    virtual std::string CallReturn(std::string_view method, const std::vector<std::string>& args) = 0;
    virtual void CallStatic(std::string_view method, const std::vector<std::string>& args) = 0;
};

// The desktop activity: "ReportEvent" (one argument) goes to AnalyticsSink::ReportEvent.
class DesktopActivity final : public INativeActivity {
public:
    void Call(std::string_view method, const std::vector<std::string>& args) override;
    std::string CallReturn(std::string_view method, const std::vector<std::string>& args) override;
    void CallStatic(std::string_view method, const std::vector<std::string>& args) override;
};

class AndroidSdk {
public:
    AndroidSdk() = default;
    explicit AndroidSdk(bool isEnable);
    virtual ~AndroidSdk() = default;

    bool IsEnable = false;

    void Call(std::string_view method);
    void Call(std::string_view method, const std::string& a);
    void Call(std::string_view method, const std::string& a, const std::string& b);
    void Call(std::string_view method, const std::string& a, const std::string& b, const std::string& c);
    std::string CallReturn(std::string_view method, const std::string& arg = {});
    void CallStatic(std::string_view method, const std::vector<std::string>& args = {});
    static void DebugLog(std::string_view text);

    // The activity new back-ends bind to (default: a DesktopActivity).
    static void SetHostActivity(std::shared_ptr<INativeActivity> activity);
    static std::shared_ptr<INativeActivity> HostActivity();

protected:
    std::shared_ptr<INativeActivity> _currentActivity;
};

}  // namespace Qelto
