// The sample screen on a window, drawn with Dear ImGui: the four tabs, the buttons of the panel on
// screen, the gift-code input and the coin label, the placeholder adverts the channel's events
// show, and the newest log lines.
#include "tools/sdk_sample/SampleWindow.h"

#include "engine/base/Log.h"
#include "engine/devgui/DevGui.h"

#include <imgui.h>
#include <imgui_stdlib.h>

namespace Qelto::Sample {

namespace {

// Keys into screen.buttons, matched by position with kTabTitles. The tab loop counts to a fixed 4,
// so a new tab needs an entry in both arrays, a higher bound and a button of that name from
// BuildSampleScreen, or at() throws.
constexpr const char* kTabs[] = {"LoginButton", "AdsButton", "PayButton", "OtherMethodsButton"};
constexpr const char* kTabTitles[] = {"Login", "Adverts", "Payments and gift codes", "Other functions"};

}  // namespace

void PrepareSampleGlyphs() {
    // New Chinese log text needs its characters added here, because Dear ImGui draws a substitute
    // for one its font lacks.
    engine::devgui::DevGui::AddGlyphs(
        "登录成功,进入游戏登录失败！初始化成功，登录游戏SDK初始化失败切换账号成功登出账号成功激励视频播放成功激励视频播放失败"
        "支付失败支付成功道具下放失败道具下放成功url地址：存档的游戏数据游戏数据存档数据查询是否成功：是否包括敏感词：玩家已经登录");
}

int AddSampleWindow(SampleScreen& screen, const engine::LogCapture& log) {
    return engine::devgui::DevGui::AddPanel([] { return true; }, [&screen, &log] {
        ImGuiIO& io = ImGui::GetIO();
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("SDK sample", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
        const float w = io.DisplaySize.x;
        ImGui::TextUnformatted("SDK sample screen: the channel bridge against the desktop channel");
        ImGui::Separator();
        for (int i = 0; i < 4; ++i) {
            SampleButton* tab = screen.buttons.at(kTabs[i]);
            if (i) ImGui::SameLine();
            // Press runs the listeners at once, so the panel chosen here is the one drawn further
            // down in the same frame. The width leaves 40 pixels for margins and gaps: at w = 1280
            // each tab gets 310.
            if (ImGui::Button(kTabTitles[i], {(w - 40) / 4, 44})) tab->Press();
        }
        ImGui::Spacing();
        // The buttons of the panel on screen, in the order they were laid out.
        int shown = 0;
        for (engine::GameObject* panel : screen.canvas->GamePanel) {
            if (!panel->ActiveInHierarchy()) continue;
            ImGui::Text("%s", panel->Name().c_str());
            for (engine::GameObject* child : panel->Children()) {
                if (auto* b = child->GetComponent<SampleButton>()) {
                    // Starts a new row after four buttons: with the advert panel alone on screen,
                    // its ten buttons form rows of 4, 4 and 2.
                    if (shown % 4) ImGui::SameLine();
                    if (ImGui::Button(child->Name().c_str(), {(w - 40) / 4, 40})) b->Press();
                    ++shown;
                }
            }
            if (panel == screen.canvas->PayPanel) {
                ImGui::Spacing();
                ImGui::SetNextItemWidth(w / 3);
                // Edits the component's own string, so the ExchangeButton listener reads what was
                // typed without a copy step.
                ImGui::InputTextWithHint("GetGiftInputField", "gift code", &screen.giftInput->text);
                ImGui::Text("CoinSum: %s", screen.pay->CoinSum->text.c_str());
            }
            if (panel == screen.canvas->LoginPanel) ImGui::TextUnformatted("The screen logs in half a second after it starts.");
        }
        ImGui::Spacing();
        ImGui::Separator();
        // The placeholder adverts.
        ImGui::TextUnformatted("Placeholder adverts");
        for (auto [name, object] : {std::pair{"banner", screen.adverts->banner}, std::pair{"inter", screen.adverts->inter},
                                    std::pair{"video", screen.adverts->video}, std::pair{"bigNative", screen.adverts->bigNative}}) {
            ImGui::SameLine();
            const bool on = object->ActiveSelf();
            // The button serves as a lamp and its click result is ignored. The pushed colour has
            // to be popped in the same pass, or it would tint what is drawn next.
            ImGui::PushStyleColor(ImGuiCol_Button, on ? ImVec4{0.16f, 0.62f, 0.36f, 1} : ImVec4{0.2f, 0.22f, 0.28f, 1});
            ImGui::Button(name, {120, 32});
            ImGui::PopStyleColor();
        }
        ImGui::Separator();
        ImGui::TextUnformatted("Log");
        ImGui::BeginChild("##log", {0, 0}, true);
        const auto lines = log.Texts();
        for (const auto& line : lines) ImGui::TextUnformatted(line.c_str());
        // Follows new lines only while the view is within a pixel of the bottom: with a maximum of
        // 500, a scroll of 499 follows and one of 300 stays put for reading.
        if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1) ImGui::SetScrollHereY(1.0f);
        ImGui::EndChild();
        ImGui::End();
    });
}

}  // namespace Qelto::Sample
