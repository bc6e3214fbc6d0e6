/*
 * Runs the console's commands and supplies its logo and password address. OnInputSuccess hands the
 * input to the base console first, then matches it exactly against the three commands, provided
 * the login had already been passed before this input. The two cheat-mode commands save through
 * Try, so a failed save ends in an error line on the console instead of an exception.
 */
#include "platform/devtools/CheatEngine.h"

#include "data/catalogue/GameSetting.h"
#include "engine/base/Log.h"
#include "engine/services/Settings.h"
#include "platform/devtools/DataMonitor.h"

namespace Brantle {

namespace {
#include "platform/devtools/ConsoleImages.inc"
}  // namespace

std::string CheatEngine::LogoBase64() const { return std::string(kLogoPng); }

std::string CheatEngine::GetNetPasswordUrl() const {
    const std::string host = engine::Settings::Instance().FileServerHost();
    return host.empty() ? std::string() : "https://" + host + "/Tunefolk/TestPassword/password.txt";
}

// Only the std::exception branch logs, since other thrown values carry no message to print.
// onError runs in both, and whatever it throws itself reaches the caller.
void CheatEngine::Try(const std::function<void()>& action, const std::function<void()>& onError) {
    try {
        action();
    } catch (const std::exception& e) {
        engine::log::Warningf("Console: a command failed: {}", e.what());
        if (onError) onError();
    } catch (...) {
        if (onError) onError();
    }
}

void CheatEngine::OnInputSuccess(const std::string& content) {
    const bool wasPass = IsPass;
    ConsoleGUI<CheatEngine>::OnInputSuccess(content);
    if (!wasPass || !IsPass) return;  // a password attempt is never a command
    if (content == OPEN_CHEAT) {
        AddSpecialMessage("~开启作弊器,下次更新页面时生效");
        Try([] { Zelv::Data::GameSetting::SetIsCheat(true); }, [this] { AddErrorMessage("~作弊模式未能保存"); });
    } else if (content == CLOSE_CHEAT) {
        AddSpecialMessage("~关闭作弊器");
        Try([] { Zelv::Data::GameSetting::SetIsCheat(false); }, [this] { AddErrorMessage("~作弊模式未能保存"); });
    } else if (content == DATA_MONITOR) {
        DataMonitor* monitor = DataMonitor::Instance();
        monitor->Visible = !monitor->Visible;
        AddSpecialMessage(monitor->Visible ? "~打开数据监视器" : "~关闭数据监视器");
    }
}

void InstallDeveloperConsole() { CheatEngine::Instance(); }

}  // namespace Brantle
