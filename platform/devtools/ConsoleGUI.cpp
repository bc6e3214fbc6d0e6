/*
 * Runs an in-game console: a key or a burst of taps in a top corner opens it, a password unlocks
 * it, and lines typed after that are echoed and kept in a history. Update watches for the opening
 * input; DrawGui draws the overlay while IsOn and passes an entered line to MessageInput. Until
 * IsPass is set, that line is taken as a password and goes to Connect, which ends in
 * LoginAccepted, LoginRefused or ConnectFail. Init has to run first, since it registers DrawGui.
 * Pictures and styles are made on first use and then kept.
 */
#include "platform/devtools/ConsoleGUI.h"

#include "engine/base/Log.h"
#include "engine/base/Sha256.h"
#include "engine/base/Time.h"
#include "engine/devgui/DevGui.h"
#include "engine/http/Http.h"
#include "engine/kernel/Scene.h"
#include "engine/services/Codec.h"
#include "engine/services/Preferences.h"
#include "engine/services/Settings.h"
#include "engine/window/Display.h"
#include "engine/window/Input.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>
#include <nlohmann/json.hpp>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace Brantle {
namespace {

constexpr std::string_view kPrompt = "~请输入管理员密码：";

// True for an empty string too. The unsigned char parameter matters: std::isspace is undefined for
// the negative values a plain char can give with UTF-8 text.
bool Blank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// Counts the bytes that do not have the UTF-8 continuation form 10xxxxxx, so "é1" (C3 A9 31) gives
// 2. The password masks use it to show one star per character, not per byte.
size_t CodePoints(std::string_view s) {
    return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](unsigned char c) { return (c & 0xC0) != 0x80; }));
}

ImVec4 Im(ConsoleColor c) { return {c.r, c.g, c.b, c.a}; }

// The same colours as the hex strings in MessageColor, as fractions of 255: the ce in #ffce45 is
// 206, and 206 / 255 is 0.808. Change both together.
ImVec4 TypeColor(ConsoleMessageType t) {
    switch (t) {
        case ConsoleMessageType::Input: return {1.f, 0.808f, 0.271f, 1};
        case ConsoleMessageType::Special: return {0.224f, 0.886f, 0.455f, 1};
        case ConsoleMessageType::Error: return {0.867f, 0.310f, 0.263f, 1};
        default: return {1, 1, 1, 1};
    }
}

// Returns 32 hex digits: 16 random bytes are hashed and half of the 64-digit result is kept. Hex
// digits hold no colon, which lets OnOpen split the remembered text at the first one.
std::string RandomSalt() {
    std::random_device rd;
    std::string bytes(16, '\0');
    for (auto& b : bytes) b = static_cast<char>(rd() & 0xFF);
    return engine::crypto::ToHex(engine::crypto::Sha256Of(bytes)).substr(0, 32);
}

}  // namespace

// ---- opening and closing

void ConsoleCore::Awake() {}

// Awake is empty, so nothing is set up until this is called. Without a display the touch areas are
// not set here, and the rest still runs.
void ConsoleCore::Init() {
    if (auto* d = engine::Display::Current()) {
        SDL_Point s = d->WindowSize();
        SetTouchAreas(static_cast<float>(s.x), static_cast<float>(s.y));
    }
    engine::DontDestroyOnLoad(GetGameObject());
    _panelId = engine::devgui::DevGui::AddPanel([this] { return IsOn; }, [this] { DrawGui(); });
    OnCreate();
}

void ConsoleCore::OnCreate() { AddSpecialMessage("~激活控制台"); }

// The registered panel's callbacks capture this, so they have to be removed before the object
// goes. Resetting the id keeps a second call from removing it twice.
void ConsoleCore::OnDestroy() {
    if (_panelId >= 0) engine::devgui::DevGui::RemovePanel(_panelId);
    _panelId = -1;
}

// The areas are the two top corners, in coordinates whose y grows upward from the bottom edge;
// that is why the height is subtracted from screenHeight. Update flips pointer positions to match.
void ConsoleCore::SetTouchAreas(float screenWidth, float screenHeight) {
    _touchArea = {0, screenHeight - TOUCH_AREA_HEIGHT, TOUCH_AREA_WIDTH, TOUCH_AREA_HEIGHT};
    _touchAreaRight = {screenWidth - TOUCH_AREA_WIDTH, screenHeight - TOUCH_AREA_HEIGHT, TOUCH_AREA_WIDTH, TOUCH_AREA_HEIGHT};
}

void ConsoleCore::Open() {
    // The overlay is drawn (and takes the window's input) while the console is open; it needs the
    // window's renderer, which a headless run does not have.
    engine::devgui::DevGui::Ensure();
    // Forgets the taps that led here, so that opening again after a close takes a full new series.
    _clicks.clear();
    IsOn = true;
    CloseFastOption();
    OnOpen();
}

void ConsoleCore::Close() {
    IsOn = false;
    FastOptionIsOn = false;
    OnClose();
}

// Fast commands are for a logged-in user only; before that the request just leaves an error in the
// message list.
void ConsoleCore::OpenFastOption() {
    if (!IsPass) {
        AddErrorMessage("~未登录");
        return;
    }
    FastOptionIsOn = true;
}

void ConsoleCore::CloseFastOption() { FastOptionIsOn = false; }

// GetFastOptions is asked once, on first use, and its answer is kept from then on. The reference
// returned points into that kept list.
const std::vector<std::string>& ConsoleCore::FastOptions() {
    if (!_fastOptions) _fastOptions = GetFastOptions();
    return *_fastOptions;
}

// Only fills the input line; the command is not run until the user enters it.
void ConsoleCore::ChooseFastOption(const std::string& option) {
    _inputTxt = option;
    _triggerMoveCursorLineEnd = true;
    CloseFastOption();
}

// Keeps the times of the last CLICK_COUNT taps and opens when the oldest and newest are less than
// CHECK_TIME apart. Taps in the left and right corner count toward the same series, and taps
// elsewhere neither count nor reset it.
void ConsoleCore::AddTap(float x, float y, double t) {
    if (IsOn) return;
    if (!_touchArea.Contains(x, y) && !_touchAreaRight.Contains(x, y)) return;
    _clicks.push_back(t);
    while (static_cast<int>(_clicks.size()) > CLICK_COUNT) _clicks.pop_front();
    if (static_cast<int>(_clicks.size()) == CLICK_COUNT && _clicks.back() - _clicks.front() < CHECK_TIME) Open();
}

void ConsoleCore::Update() {
    const double now = engine::Time::realtimeSinceStartup;
    if (!IsOn) {
        if (engine::Input::GetKeyDown(SDLK_F1) || engine::Input::GetKeyDown(SDLK_BACKQUOTE)) {
            Open();
        } else {
            float height = 0;
            if (auto* d = engine::Display::Current()) height = static_cast<float>(d->WindowSize().y);
            // Pointer y grows downward and the touch areas count upward, hence height - e.y: in a
            // 720-high window a press at y 10 becomes 710, near the top.
            for (const auto& e : engine::Input::PointerEvents())
                if (e.phase == engine::PointerPhase::Down && (e.id == engine::Input::kMousePointer || e.source == engine::PointerSource::Touch))
                    AddTap(e.x, height - e.y, now);
            // Once the last tap is older than CHECK_TIME the series cannot be completed in time,
            // so it is dropped.
            if (!_clicks.empty() && now - _clicks.back() > CHECK_TIME) _clicks.clear();
        }
    } else if (!engine::devgui::DevGui::Ready() && (engine::Input::GetKeyDown(SDLK_F1) || engine::Input::GetKeyDown(SDLK_BACKQUOTE))) {
        Close();  // with a drawn console the key reaches it through the overlay instead
    }
    OnUpdate();
}

void ConsoleCore::OnOpen() {
    if (IsPass) return;
    const std::string remembered = engine::Preferences::GetString(KEY_CONSOLE_PASSWORD);
    const auto colon = remembered.find(':');
    if (colon == std::string::npos) {
        AddSpecialMessage(std::string(kPrompt));
        return;
    }
    // The remembered login is checked again without typing; a failed re-check leaves it as it is.
    AddSpecialMessage("~校验密码");
    // The remembered text is salt, colon, hash. Building the token again with the same salt must
    // give the same whole string; an empty token means there was no secret to hash and is never
    // taken as a match.
    const std::string salt = remembered.substr(0, colon);
    const std::string token = RememberToken(salt);
    if (!token.empty() && engine::crypto::ConstantTimeEquals(token, remembered)) {
        AddSpecialMessage("~连接成功");
        IsPass = true;
    } else {
        AddErrorMessage("~密码错误");
        AddSpecialMessage(std::string(kPrompt));
    }
}

// ---- messages

std::string_view ConsoleCore::MessageColor(ConsoleMessageType type) {
    switch (type) {
        case ConsoleMessageType::Input: return "#ffce45";
        case ConsoleMessageType::Normal: return "#ffffff";
        case ConsoleMessageType::Special: return "#39e274";
        case ConsoleMessageType::Error: return "#dd4f43";
    }
    engine::log::Warningf("Console: message type {} is not one of the four; shown as a normal message", static_cast<int>(type));
    return "#ffffff";
}

// Over the limit, the oldest messages are erased from the front, so the newest
// CACHE_CONSOLE_MESSAGE_COUNT stay.
void ConsoleCore::AddConsoleMessage(std::string content, ConsoleMessageType type) {
    ConsoleMessages.push_back(ConsoleMessage{std::move(content), type});
    if (static_cast<int>(ConsoleMessages.size()) > CACHE_CONSOLE_MESSAGE_COUNT)
        ConsoleMessages.erase(ConsoleMessages.begin(), ConsoleMessages.end() - CACHE_CONSOLE_MESSAGE_COUNT);
    // Two flags for two readers: RenderedText clears _sbDirty when it rebuilds, and DrawGui clears
    // _triggerMessageChanged once it has scrolled to the end.
    _sbDirty = true;
    _triggerMessageChanged = true;
}

void ConsoleCore::ClearConsoleMessages() {
    ConsoleMessages.clear();
    _sbDirty = true;
    _triggerMessageChanged = true;
}

const std::string& ConsoleCore::RenderedText() {
    // Built when read, not on every message: a burst of messages costs one rebuild.
    if (_sbDirty) {
        _sb.clear();
        for (const auto& m : ConsoleMessages) {
            _sb += "<color=";
            _sb += MessageColor(m.Type);
            _sb += ">";
            _sb += m.Content;
            _sb += "</color>\n";
        }
        _sb += "\n\n";
        _sbDirty = false;
    }
    return _sb;
}

// ---- input and history

std::string ConsoleCore::InputDisplay() const { return IsPass ? _inputTxt : std::string(CodePoints(_inputTxt), '*'); }

// content is taken by value because DrawGui passes _inputTxt itself, which the first line clears.
// Trailing line breaks are cut, and an empty or blank line is dropped after the field has been
// emptied.
void ConsoleCore::MessageInput(std::string content) {
    _inputTxt.clear();
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) content.pop_back();
    if (content.empty() || Blank(content)) return;
    // Tested before OnInputSuccess, which may log in and set IsPass. In this order the password
    // just typed does not enter the history.
    if (IsPass) {
        _cacheInputHistory.push_back(content);
        if (static_cast<int>(_cacheInputHistory.size()) > CACHE_INPUT_HISTORY_COUNT)
            _cacheInputHistory.erase(_cacheInputHistory.begin(), _cacheInputHistory.end() - CACHE_INPUT_HISTORY_COUNT);
        // One past the newest entry means that no entry is being shown, so the next step back
        // starts at the newest.
        _previewHistoryIndex = static_cast<int>(_cacheInputHistory.size());
    }
    OnInputSuccess(content);
}

// Before login the line is a password: it is echoed as stars and goes to Connect. After login it
// is echoed as typed.
void ConsoleCore::OnInputSuccess(const std::string& content) {
    if (IsPass) {
        AddConsoleMessage(content, ConsoleMessageType::Input);
        return;
    }
    AddConsoleMessage(std::string(CodePoints(content), '*'), ConsoleMessageType::Input);
    Connect(content);
}

// _previewHistoryIndex is the entry shown, or n for none. With entries a, b, c it starts at 3; two
// steps back show c (2) and then b (1). At 0 a further step changes nothing.
void ConsoleCore::PreviewLastHistory() {
    const int n = static_cast<int>(_cacheInputHistory.size());
    // A line that no longer equals the entry it came from was edited or replaced, so browsing
    // starts again from the newest end.
    if (_previewHistoryIndex >= 0 && _previewHistoryIndex < n && _inputTxt != _cacheInputHistory[_previewHistoryIndex]) _previewHistoryIndex = n;
    _previewHistoryIndex = std::clamp(_previewHistoryIndex, 0, n);
    if (_previewHistoryIndex - 1 >= 0) {
        _inputTxt = _cacheInputHistory[--_previewHistoryIndex];
        _triggerMoveCursorLineEnd = true;
    }
}

// Moves toward newer entries and stops at the last: from b (1) of a, b, c it shows c (2), and a
// further step keeps c. With no entry shown there is nothing newer, and the input stays as it is.
void ConsoleCore::PreviewNextHistory() {
    const int n = static_cast<int>(_cacheInputHistory.size());
    if (_previewHistoryIndex >= 0 && _previewHistoryIndex < n && _inputTxt != _cacheInputHistory[_previewHistoryIndex]) _previewHistoryIndex = n;
    _previewHistoryIndex = std::clamp(_previewHistoryIndex, 0, n);
    if (_previewHistoryIndex + 1 < n) {
        _inputTxt = _cacheInputHistory[++_previewHistoryIndex];
        _triggerMoveCursorLineEnd = true;
    }
}

// ---- login

double ConsoleCore::LoginWait() const { return std::max(0.0, _nextAttemptAt - engine::Time::realtimeSinceStartup); }

std::string ConsoleCore::RememberToken(std::string_view salt) const {
    // A salted hash of the secret the login was checked against: it never holds the password, and
    // it stops matching when that secret changes.
    std::string digest;
    if (GetLoginMode() == LoginMode::LocalPassword) digest = engine::Settings::Instance().DeveloperSecretDigest(GetLocalPassword());
    else digest = _lastTypedPassword.empty() ? std::string() : engine::crypto::ToHex(engine::crypto::Sha256Of(_lastTypedPassword));
    // With no secret there is nothing to remember; the empty result tells LoginAccepted not to
    // save and OnOpen not to accept.
    if (digest.empty()) return {};
    std::string salted(salt);
    salted += digest;
    return std::string(salt) + ":" + engine::crypto::ToHex(engine::crypto::Sha256Of(salted));
}

// One attempt at a time: a line entered while a reply is awaited, or during the delay after wrong
// passwords, is turned away before it is checked and does not count as another wrong attempt.
void ConsoleCore::Connect(const std::string& password) {
    if (_checking) {
        AddSpecialMessage("~正在校验,请稍等...");
        return;
    }
    if (double wait = LoginWait(); wait > 0) {
        // Rounded up, so a remaining 0.4 seconds is shown as 1 and not as 0.
        AddErrorMessage(fmt::format("~密码错误次数过多,请 {} 秒后再试", static_cast<int>(std::ceil(wait))));
        AddSpecialMessage(std::string(kPrompt));
        return;
    }
    _lastTypedPassword = password;
    switch (GetLoginMode()) {
        case LoginMode::LocalPassword:
            AddSpecialMessage("~校验密码");
            if (engine::Settings::Instance().CheckDeveloperSecret(GetLocalPassword(), password)) LoginAccepted();
            else LoginRefused();
            break;
        case LoginMode::NetPassword: {
            AddSpecialMessage("~正在连接服务器,请稍等...");
            // Has to be set before the request goes out. If done runs inside that call it clears
            // the flag; setting it afterwards would leave every later attempt waiting.
            _checking = true;
            auto done = [this](bool ok, std::string body) {
                _checking = false;
                if (ok) ConnectSuccess(body);
                else ConnectFail();
            };
            if (fetch) {
                fetch(GetNetPasswordUrl(), done);
            } else {
                engine::http::Request r;
                r.url = GetNetPasswordUrl();
                r.maxBodyBytes = 4096;
                r.timeoutSeconds = engine::Settings::Instance().HttpTimeoutSeconds();
                engine::http::Client::Instance().Send(
                    std::move(r), [done](const engine::http::Response& resp) { done(resp.Ok(), resp.body); }, _life.Watch());
            }
            break;
        }
        default:
            // With an unknown mode nothing was compared, so it ends as a failed connection and
            // adds no wrong attempt.
            engine::log::Errorf("Console: login mode {} is not one of the two", static_cast<int>(GetLoginMode()));
            _lastTypedPassword.clear();
            ConnectFail();
            break;
    }
}

void ConsoleCore::ConnectSuccess(const std::string& expected) {
    AddSpecialMessage("~校验密码");
    // The file holds a salted hash of the password, never the password; a line break after it is
    // not part of it.
    std::string text = expected;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    // The last argument turns exceptions off: text that is not JSON comes back as a discarded
    // value and ends in LoginRefused.
    const auto entry = nlohmann::ordered_json::parse(text, nullptr, false);
    if (!entry.is_discarded() && engine::Settings::CheckSecretEntry(entry, _lastTypedPassword)) LoginAccepted();
    else LoginRefused();
}

// Leaves _wrongAttempts alone, so a failed connection does not lengthen the login delay.
void ConsoleCore::ConnectFail() {
    AddErrorMessage("网络连接失败！");
    AddSpecialMessage(std::string(kPrompt));
}

// Clears the count and the delay of earlier wrong attempts, then saves a token under a fresh salt
// for OnOpen to check.
void ConsoleCore::LoginAccepted() {
    AddSpecialMessage("~连接成功");
    IsPass = true;
    _wrongAttempts = 0;
    _nextAttemptAt = 0;
    // Remembered only once it proved right: a wrong attempt never replaces a good login.
    const std::string token = RememberToken(RandomSalt());
    // Cleared only after RememberToken has run, since in NetPassword mode the token is made from
    // it.
    _lastTypedPassword.clear();
    if (!token.empty()) {
        engine::Preferences::SetString(KEY_CONSOLE_PASSWORD, token);
        engine::Preferences::Save();
    }
}

void ConsoleCore::LoginRefused() {
    _lastTypedPassword.clear();
    AddErrorMessage("~密码错误");
    AddSpecialMessage(std::string(kPrompt));
    if (++_wrongAttempts >= kFreeAttempts) {
        // Doubles with each wrong attempt from the kFreeAttempts-th on: 1 second, then 2, then 4,
        // up to kMaxLoginDelay.
        const double wait = std::min(kMaxLoginDelay, std::pow(2.0, _wrongAttempts - kFreeAttempts));
        _nextAttemptAt = engine::Time::realtimeSinceStartup + wait;
    }
}

// ---- pictures and styles

namespace {
#include "platform/devtools/ConsoleImages.inc"
}  // namespace

std::string_view ConsoleCore::_imageBase64(TextureNames name) {
    switch (name) {
        case TextureNames::Square: return kSquarePng;
        case TextureNames::Square2: return kSquare2Png;
        case TextureNames::Close: return kClosePng;
        case TextureNames::Bin: return kBinPng;
    }
    return {};
}

namespace {
// Returns null when the text does not decode; the drawing code then falls back to a flat colour or
// a text title.
void* PictureFromBase64(std::string_view text) {
    auto png = engine::codec::Base64Decode(text);
    return png ? engine::devgui::DevGui::TextureFromPng(*png) : nullptr;
}
}  // namespace

void* ConsoleCore::Texture(TextureNames name) {
    if (_texturesGeneration != engine::devgui::DevGui::Generation()) {
        // The overlay was made again: its pictures went with the old one.
        _textures.clear();
        _logo = nullptr;
        _logoTried = false;
        _texturesGeneration = engine::devgui::DevGui::Generation();
    }
    auto it = _textures.find(name);
    // A null result is stored as well, so a picture that failed is not decoded again on every
    // frame.
    if (it == _textures.end()) it = _textures.emplace(name, PictureFromBase64(_imageBase64(name))).first;
    return it->second;
}

void* ConsoleCore::Logo() {
    Texture(TextureNames::Square);  // drops the pictures of an earlier overlay
    // _logoTried is kept apart from _logo because null is a valid outcome, which must not start a
    // new try on each frame.
    if (!_logoTried) {
        _logoTried = true;
        const std::string text = LogoBase64();
        _logo = text.empty() ? nullptr : PictureFromBase64(text);
    }
    return _logo;
}

namespace {
// Builds the style on the first call and returns the kept one afterwards. make is a plain function
// pointer, so the lambdas passed in cannot capture anything.
const ConsoleStyle& Made(std::optional<ConsoleStyle>& slot, ConsoleStyle (*make)()) {
    if (!slot) slot = make();
    return *slot;
}
}  // namespace

const ConsoleStyle& ConsoleCore::ConsoleTxtStyle() {
    return Made(_consoleTxtStyle, [] { return ConsoleStyle{.fontSize = 28, .alignX = 0, .alignY = 0, .frame = false, .richText = true}; });
}
const ConsoleStyle& ConsoleCore::InputFieldStyle() {
    return Made(_inputFieldStyle, [] {
        return ConsoleStyle{.fontSize = 30, .alignX = 0, .alignY = 0.5f, .normal = TextureNames::Square, .hover = TextureNames::Square2};
    });
}
const ConsoleStyle& ConsoleCore::ButtonStyle() {
    return Made(_buttonStyle, [] { return ConsoleStyle{.normal = TextureNames::Square, .hover = TextureNames::Square2}; });
}
const ConsoleStyle& ConsoleCore::LeftButtonStyle() {
    return Made(_leftButtonStyle, [] {
        return ConsoleStyle{.fontSize = 32, .alignX = 0, .alignY = 0.5f, .normal = TextureNames::Square, .hover = TextureNames::Square2};
    });
}
const ConsoleStyle& ConsoleCore::LabelCenterStyle() {
    return Made(_labelCenterStyle, [] { return ConsoleStyle{.fontSize = 28, .frame = false}; });
}
const ConsoleStyle& ConsoleCore::HorizontalScrollbarStyle() {
    return Made(_horizontalScrollbarStyle, [] { return ConsoleStyle{.normal = TextureNames::Square, .hover = TextureNames::Square}; });
}
const ConsoleStyle& ConsoleCore::VerticalScrollbarStyle() {
    return Made(_verticalScrollbarStyle, [] { return ConsoleStyle{.normal = TextureNames::Square, .hover = TextureNames::Square}; });
}

// ---- drawing

float ConsoleCore::GuiScale(float screenWidth, float screenHeight, float w, float h) {
    // The margin is a tenth of the screen but at least 100 pixels. A 600 x 500 design on a 1280 x
    // 720 screen gives (1280 - 128) / 600 = 1.92 and (720 - 100) / 500 = 1.24; the smaller is used
    // so that both sides fit.
    const float sx = (screenWidth - std::max(0.1f * screenWidth, 100.f)) / w;
    const float sy = (screenHeight - std::max(0.1f * screenHeight, 100.f)) / h;
    // The floor keeps the scale above zero when the screen is no larger than the margin.
    return std::max(0.05f, std::min(sx, sy));
}

void ConsoleCore::DrawGui() {
    ImGuiIO& io = ImGui::GetIO();
    const float sw = io.DisplaySize.x, sh = io.DisplaySize.y;
    ImGui::GetBackgroundDrawList()->AddRectFilled({0, 0}, {sw, sh}, ImGui::GetColorU32(Im(COLOR_GUI_BG)));
    // Handled before Begin, so the early return leaves no window or pushed style open.
    if (ImGui::IsKeyPressed(SDL_SCANCODE_F1, false) || ImGui::IsKeyPressed(SDL_SCANCODE_GRAVE, false)) {
        Close();
        return;
    }
    // Read once for the frame. The buttons below can change FastOptionIsOn, and the layout and its
    // Begin and End pairs must still finish as they began.
    const bool fast = FastOptionIsOn;
    const float w = fast ? _fastInputWidth : _consoleWidth, h = fast ? _fastInputHeight : _consoleHeight;
    const float k = GuiScale(sw, sh, w, h);
    const ImVec2 origin{(sw - w * k) / 2, (sh - h * k) / 2};
    // Turns design units into pixels relative to the window, as SetCursorPos expects. The draw
    // list takes screen positions, so code that draws directly adds origin itself.
    auto at = [&](float x, float y) { return ImVec2{x * k, y * k}; };
    ImGui::SetNextWindowPos(origin);
    ImGui::SetNextWindowSize({w * k, h * k});
    ImGui::PushStyleColor(ImGuiCol_WindowBg, Im(COLOR_BG_BOTTOM));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    ImGui::Begin("##console", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    // Font sizes in design units: messages 28, the input line 30, buttons 16, the fast commands 32.
    auto fontSize = [&](float size) { ImGui::SetWindowFontScale(k * size / 22.f); };
    auto* dl = ImGui::GetWindowDrawList();
    auto rect = [&](float x, float y, float rw, float rh, ConsoleColor c) {
        dl->AddRectFilled({origin.x + x * k, origin.y + y * k}, {origin.x + (x + rw) * k, origin.y + (y + rh) * k}, ImGui::GetColorU32(Im(c)));
    };
    // A piece's background: its style's picture (hovered or not) tinted, or a plain rect.
    auto backdrop = [&](ImVec2 a, ImVec2 b, const ConsoleStyle& st, bool hovered, ConsoleColor tint) {
        // Fetched anew because a styled button can stand inside a child window, which has its own
        // draw list; the outer dl belongs to the console window.
        auto* dl = ImGui::GetWindowDrawList();
        const ImU32 c = ImGui::GetColorU32(Im(tint));
        const auto name = hovered ? st.hover : st.normal;
        if (void* picture = name ? Texture(*name) : nullptr) dl->AddImage(picture, a, b, {0, 0}, {1, 1}, c);
        else dl->AddRectFilled(a, b, c);
    };
    // A button in a style, with a label placed by the style or a picture (the close button).
    auto styled = [&](const char* id, const char* label, float x, float y, float bw, float bh, ConsoleColor tint,
                      const ConsoleStyle& st, void* icon = nullptr) {
        // A negative x leaves the cursor where it is and y unused, so that calls in a row stack
        // downward, as the fast command list does.
        if (x >= 0) ImGui::SetCursorPos(at(x, y));
        const bool pressed = ImGui::InvisibleButton(id, at(bw, bh));
        const bool hovered = ImGui::IsItemHovered() || ImGui::IsItemActive();
        const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
        backdrop(a, b, st, hovered, tint);
        auto* dl = ImGui::GetWindowDrawList();
        if (icon) {
            // The picture is a centred square, 0.8 of the shorter side: 32 units in a 40 x 40
            // button.
            const float side = std::min(b.x - a.x, b.y - a.y) * 0.8f;
            const ImVec2 c{(a.x + b.x) / 2, (a.y + b.y) / 2};
            dl->AddImage(icon, {c.x - side / 2, c.y - side / 2}, {c.x + side / 2, c.y + side / 2});
        }
        if (label && *label) {
            // Set before measuring, since CalcTextSize uses the current scale. The scale stays
            // changed afterwards, so later pieces set their own.
            fontSize(st.fontSize);
            const ImVec2 size = ImGui::CalcTextSize(label);
            // Left-aligned labels start 8 units in. The space left over is shared out by alignX
            // and alignY: 0 is the near edge, 0.5 the middle.
            const float pad = st.alignX == 0 ? 8 * k : 0;
            const ImVec2 p{a.x + pad + (b.x - a.x - pad - size.x) * st.alignX, a.y + (b.y - a.y - size.y) * st.alignY};
            dl->AddText(ImGui::GetFont(), ImGui::GetFontSize(), p, ImGui::GetColorU32(Im(st.text)), label);
        }
        return pressed;
    };
    auto button = [&](const char* id, float x, float y, float bw, float bh, ConsoleColor tint) {
        const std::string_view v(id);
        // The part before ## is the label and the whole string is the id. With no ## in it, find
        // returns npos and all of it is shown.
        const std::string label(v.substr(0, v.find("##")));
        return styled(id, label.c_str(), x, y, bw, bh, tint, ButtonStyle());
    };
    if (!fast) {
        rect(0, 0, 600, 50, COLOR_BG);
        if (void* logo = Logo()) {
            // the logo fitted into the header inset by 5, keeping its 128 x 40 shape
            const float fit = std::min(590.f / 128.f, 40.f / 40.f);
            // The height decides: 590 / 128 is about 4.6 and 40 / 40 is 1, so fit is 1 and the
            // logo starts at 5 + (590 - 128) / 2 = 236.
            const float lw = 128 * fit, lh = 40 * fit;
            const ImVec2 a{origin.x + (5 + (590 - lw) / 2) * k, origin.y + (5 + (40 - lh) / 2) * k};
            dl->AddImage(logo, a, {a.x + lw * k, a.y + lh * k});
        } else {
            const char* title = "控制台";
            fontSize(LabelCenterStyle().fontSize);
            // Centres the title on (300, 25). Text sizes are in pixels, so they are divided by k
            // before at() multiplies by it again.
            ImGui::SetCursorPos(at(300 - ImGui::CalcTextSize(title).x / (2 * k), 25 - ImGui::GetFontSize() / (2 * k)));
            ImGui::TextUnformatted(title);
        }
        if (styled("##close", "", 555, 5, 40, 40, COLOR_BG, ButtonStyle(), Texture(TextureNames::Close))) Close();
        // Comes before the message list, so the clipper below counts the list as it is after
        // clearing.
        if (button("清空控制台", 5, 5, 80, 40, COLOR_BTN)) ClearConsoleMessages();
        rect(4, 54, 592, 362, CONSOLE_COLOR_BG);
        ImGui::SetCursorPos(at(8, 54));
        ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4{0, 0, 0, 0});
        ImGui::BeginChild("##messages", at(584, 362), false, ImGuiWindowFlags_AlwaysVerticalScrollbar);
        fontSize(ConsoleTxtStyle().fontSize);
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(ConsoleMessages.size()));
        // Only the rows in view are submitted, so a long backlog costs little. Content goes
        // through "%s", so percent signs in it are shown as they are.
        while (clipper.Step())
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
                ImGui::TextColored(TypeColor(ConsoleMessages[i].Type), "%s", ConsoleMessages[i].Content.c_str());
        // Scrolls to the end only when the messages changed, which lets the user read further up
        // in between.
        if (_triggerMessageChanged) {
            ImGui::SetScrollHereY(1.0f);
            _triggerMessageChanged = false;
        }
        ImGui::EndChild();
        ImGui::PopStyleColor();
        ImGui::SetCursorPos(at(4, 420));
        fontSize(InputFieldStyle().fontSize);
        {
            const ImVec2 fa{origin.x + 4 * k, origin.y + 420 * k}, fb{fa.x + 592 * k, fa.y + 36 * k};
            // The id here must be the one InputText gets below; with it the field keeps its hover
            // picture while it is being edited.
            const bool hot = ImGui::IsMouseHoveringRect(fa, fb) || ImGui::GetActiveID() == ImGui::GetID("##" "CONTROL_NAME_INPUT");
            backdrop(fa, fb, InputFieldStyle(), hot, CONSOLE_COLOR_BG);
        }
        ImGui::PushItemWidth(592 * k);
        // Half of what the font leaves of the 36-unit height goes above the text, 3 units for size
        // 30, and never less than 0.
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {8 * k, std::max(0.f, (36 * k - ImGui::GetFontSize()) / 2)});
        ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4{0, 0, 0, 0});
        ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue | (IsPass ? 0 : ImGuiInputTextFlags_Password);
        if (_triggerMoveCursorLineEnd && ImGui::IsWindowAppearing() == false) {
            ImGui::ClearActiveID();  // takes the new text in; the field gets the focus again below
            _triggerMoveCursorLineEnd = false;
        }
        // Applies to the next widget, so it must stay directly before InputText. It is skipped
        // while another item is active, so a button being held is not interrupted.
        if (!ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
        bool entered = ImGui::InputText("##" "CONTROL_NAME_INPUT", &_inputTxt, flags);
        // Asks about the last item, so it has to be read before another one is drawn.
        const bool focused = ImGui::IsItemActive();
        ImGui::PopStyleColor();
        ImGui::PopStyleVar();
        ImGui::PopItemWidth();
        if (focused && ImGui::IsKeyPressed(SDL_SCANCODE_UP)) PreviewLastHistory();
        if (focused && ImGui::IsKeyPressed(SDL_SCANCODE_DOWN)) PreviewNextHistory();
        if (button("Enter", 356, 460, 240, 36, COLOR_BTN_SPECIAL)) entered = true;
        // The Enter button takes 240 of the 592 and three gaps of 2 take 6, leaving 346 / 3, about
        // 115.3 each. The third button ends at 354 and Enter starts at 356.
        const float third = (592.f - 240.f - 6.f) / 3.f;
        if (button("下一条记录▼", 4, 460, third, 36, COLOR_BG)) PreviewNextHistory();
        if (button("上一条记录▲", 4 + third + 2, 460, third, 36, COLOR_BG)) PreviewLastHistory();
        if (button("快捷指令★", 4 + 2 * (third + 2), 460, third, 36, COLOR_BG)) OpenFastOption();
        // The Enter key and the button share this path. The message list is already drawn by now,
        // so the new lines show and scroll into view on the next frame.
        if (entered) MessageInput(_inputTxt);
    } else {
        styled("##fasttitle", "快捷指令", 0, 0, 556, 40, COLOR_BG, LeftButtonStyle());
        if (styled("##fastclose", "", 560, 0, 40, 40, COLOR_BTN_RED, ButtonStyle(), Texture(TextureNames::Close))) CloseFastOption();
        ImGui::SetCursorPos(at(0, 44));
        ImGui::BeginChild("##fast", at(600, 756 - 80), false);
        // The running number gives each row its own id, even when two options have the same text.
        int n = 0;
        for (const auto& option : FastOptions()) {
            const std::string id = "##fast" + std::to_string(n++);
            if (styled(id.c_str(), option.c_str(), -1, 0, 600, 40, COLOR_BTN, LeftButtonStyle())) ChooseFastOption(option);
        }
        ImGui::EndChild();
    }
    ImGui::End();
    // Two for the window padding and rounding pushed before Begin; the count must follow any
    // change there.
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
}

}  // namespace Brantle
