#pragma once
// The game's developer console: two commands that switch cheat mode and one that shows the data
// monitor. Its login is checked against the salted hash "password" of the developer secrets in the
// settings.
#include "platform/devtools/ConsoleGUI.h"

namespace Brantle {

class CheatEngine : public ConsoleGUI<CheatEngine> {
public:
    static constexpr const char* kClassName = "CheatEngine";
    static constexpr std::string_view OPEN_CHEAT = "#open cheat";
    static constexpr std::string_view CLOSE_CHEAT = "#close cheat";
    // Shows the data monitor (made by this first request), or hides it.
    static constexpr std::string_view DATA_MONITOR = "#data monitor";

    std::string LogoBase64() const override;
    LoginMode GetLoginMode() const override { return LoginMode::LocalPassword; }
    std::string GetLocalPassword() const override { return "password"; }
    std::string GetNetPasswordUrl() const override;
    std::vector<std::string> GetFastOptions() const override { return {std::string(OPEN_CHEAT), std::string(CLOSE_CHEAT), std::string(DATA_MONITOR)}; }
    void OnInputSuccess(const std::string& content) override;

    // Runs `action`; when it throws, runs `onError` (when given).
    static void Try(const std::function<void()>& action, const std::function<void()>& onError = {});
};

// Creates the console in the running game (it survives scene loads), so its key and tap gesture
// work in every build.
void InstallDeveloperConsole();

}  // namespace Brantle
