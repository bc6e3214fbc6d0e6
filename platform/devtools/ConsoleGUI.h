#pragma once
// The developer console: a window over the game with a scrolling list of coloured messages, an
// input line with a history, and a list of ready-made commands. Commands are accepted only after a
// login, checked against a salted hash (never a password kept in the clear). It opens with F1 or
// the backquote key, or a burst of 12 taps in a top corner; drawn with Dear ImGui where there is a
// window renderer (engine/devgui), and fully usable without one (tests drive it headless).
#include "engine/base/Lifetime.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/GameObject.h"

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace Brantle {

enum class ConsoleMessageType { Input = 0, Normal = 1, Special = 2, Error = 3 };

struct ConsoleMessage {
    std::string Content;
    ConsoleMessageType Type = ConsoleMessageType::Normal;
};

enum class LoginMode { LocalPassword = 0, NetPassword = 1 };
enum class TextureNames { Square = 0, Square2 = 1, Close = 2, Bin = 3 };

struct ConsoleColor {
    float r, g, b, a;
};

// How one kind of piece of the console is drawn: its font size in design units, where its text
// sits (0 left or top, 0.5 centred), and the built-in pictures behind it, normal and hovered (none:
// a plain rect).
struct ConsoleStyle {
    float fontSize = 16;
    float alignX = 0.5f, alignY = 0.5f;
    bool frame = true;
    bool richText = false;
    std::optional<TextureNames> normal, hover;
    ConsoleColor text{1, 1, 1, 1};
};

// Everything of the console that does not depend on the concrete class.
class ConsoleCore : public engine::Component {
public:
    static constexpr float TOUCH_AREA_WIDTH = 100;
    static constexpr float TOUCH_AREA_HEIGHT = 100;
    static constexpr float CHECK_TIME = 2.0f;
    static constexpr int CLICK_COUNT = 12;
    static constexpr int CACHE_INPUT_HISTORY_COUNT = 50;
    static constexpr int CACHE_CONSOLE_MESSAGE_COUNT = 1000;
    static constexpr std::string_view CONTROL_NAME_INPUT = "CONTROL_NAME_INPUT";
    static constexpr std::string_view KEY_CONSOLE_PASSWORD = "KEY_CONSOLE_PASSWORD ";

    static constexpr ConsoleColor COLOR_GUI_BG{0, 0, 0, 0.6f};
    static constexpr ConsoleColor COLOR_BG_BOTTOM{0.15f, 0.15f, 0.15f, 1};
    static constexpr ConsoleColor CONSOLE_COLOR_BG{0, 0, 0, 0.3f};
    static constexpr ConsoleColor COLOR_BG{0.16f, 0.2f, 0.28f, 1};
    static constexpr ConsoleColor COLOR_BTN{0.33f, 0.41f, 0.58f, 1};
    static constexpr ConsoleColor COLOR_BTN_DARK{0.04f, 0.05f, 0.08f, 1};
    static constexpr ConsoleColor COLOR_BTN_SPECIAL{0.16f, 0.74f, 0.38f, 1};
    static constexpr ConsoleColor COLOR_BTN_RED{0.87f, 0.31f, 0.27f, 1};

    // Design sizes, in design units scaled to the screen.
    static constexpr float _consoleWidth = 600, _consoleHeight = 500;
    static constexpr float _fastInputWidth = 600, _fastInputHeight = 800;

    // Wrong logins in a row before the console makes the next attempt wait; the wait doubles with
    // each further wrong attempt, up to kMaxLoginDelay seconds.
    static constexpr int kFreeAttempts = 3;
    static constexpr double kMaxLoginDelay = 60;

    bool IsOn = false;
    bool FastOptionIsOn = false;
    bool IsPass = false;  // logged in; memory only
    std::vector<ConsoleMessage> ConsoleMessages;

    // Fetches a URL's body for the network login: done(ok, body). Unset: the engine's HTTP client.
    std::function<void(const std::string& url, std::function<void(bool ok, std::string body)> done)> fetch;

    void Build() {}
    void Open();
    void Close();
    void OpenFastOption();
    void CloseFastOption();

    void AddConsoleMessage(std::string content, ConsoleMessageType type);
    void AddNormalMessage(std::string content) { AddConsoleMessage(std::move(content), ConsoleMessageType::Normal); }
    void AddSpecialMessage(std::string content) { AddConsoleMessage(std::move(content), ConsoleMessageType::Special); }
    void AddErrorMessage(std::string content) { AddConsoleMessage(std::move(content), ConsoleMessageType::Error); }
    void ClearConsoleMessages();
    // The messages as rich text, one coloured line each, then two empty lines.
    const std::string& RenderedText();
    static std::string_view MessageColor(ConsoleMessageType type);

    // Enters a line, as the enter key does.
    void MessageInput(std::string content);
    void PreviewLastHistory();
    void PreviewNextHistory();
    const std::vector<std::string>& InputHistory() const { return _cacheInputHistory; }
    std::string& InputText() { return _inputTxt; }
    // The input line as drawn: one asterisk a character while not logged in.
    std::string InputDisplay() const;

    void Connect(const std::string& password);
    // The network login's answer: `expected` is the file's salted-hash entry (JSON).
    void ConnectSuccess(const std::string& expected);
    void ConnectFail();
    // Seconds before the next login attempt is taken (0: now).
    double LoginWait() const;

    // A press at a position in screen pixels with the origin at the bottom-left, at real time t.
    void AddTap(float x, float y, double t);
    void SetTouchAreas(float screenWidth, float screenHeight);
    const std::vector<std::string>& FastOptions();
    // Puts a fast command into the input line and hides the list (it runs only when entered).
    void ChooseFastOption(const std::string& option);

    // The drawing scale for a design size on a screen (the console's fit rule).
    static float GuiScale(float screenWidth, float screenHeight, float w, float h);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    virtual void Init();
    virtual void OnCreate();
    virtual std::string LogoBase64() const = 0;
    virtual LoginMode GetLoginMode() const = 0;
    // The name of the local salted-hash setting the login is checked against.
    virtual std::string GetLocalPassword() const = 0;
    virtual std::string GetNetPasswordUrl() const = 0;
    virtual std::vector<std::string> GetFastOptions() const = 0;
    virtual void OnOpen();
    virtual void OnClose() {}
    virtual void OnInputSuccess(const std::string& content);
    virtual void OnUpdate() {}

    // Draws the console with Dear ImGui (only called between the GUI frame's start and end).
    void DrawGui();
    // The built-in pictures as Base64 PNG text (Bin is drawn nowhere).
    static std::string_view _imageBase64(TextureNames name);

protected:
    void CheckTyped(const std::string& password, bool typed);
    void LoginAccepted();
    void LoginRefused();
    std::string RememberToken(std::string_view salt) const;

    // The pictures made from them on first use, and the logo, for the overlay's current renderer.
    void* Texture(TextureNames name);
    void* Logo();
    // The styles, each made on first use and kept.
    const ConsoleStyle& ConsoleTxtStyle();
    const ConsoleStyle& InputFieldStyle();
    const ConsoleStyle& ButtonStyle();
    const ConsoleStyle& LeftButtonStyle();
    const ConsoleStyle& LabelCenterStyle();
    const ConsoleStyle& HorizontalScrollbarStyle();
    const ConsoleStyle& VerticalScrollbarStyle();

    std::optional<ConsoleStyle> _consoleTxtStyle, _inputFieldStyle, _buttonStyle, _leftButtonStyle, _labelCenterStyle,
        _horizontalScrollbarStyle, _verticalScrollbarStyle;
    void* _logo = nullptr;
    bool _logoTried = false;
    std::map<TextureNames, void*> _textures;
    int _texturesGeneration = -1;

    std::string _inputTxt;
    std::string _sb;
    bool _sbDirty = true;
    std::vector<std::string> _cacheInputHistory;
    int _previewHistoryIndex = 0;
    bool _triggerMoveCursorLineEnd = false;
    float _scroll = 0;
    bool _triggerMessageChanged = false;
    struct Rect {
        float x, y, w, h;
        bool Contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    };
    Rect _touchArea{}, _touchAreaRight{};
    std::deque<double> _clicks;
    float _fastOptionScroll = 0;
    std::optional<std::vector<std::string>> _fastOptions;
    int _panelId = -1;
    bool _checking = false;
    int _wrongAttempts = 0;
    double _nextAttemptAt = 0;
    std::string _lastTypedPassword;  // the attempt being checked, dropped when the check ends
    engine::LifeToken _life;
};

// The console's companion for a list of commands on its own, of the console's design size. Nothing
// in the game switches it on, and on it draws nothing; Open and Close do nothing.
class ConsoleFastInputGUI : public engine::Component {
public:
    static constexpr float _consoleWidth = 600, _consoleHeight = 500;
    bool IsOn = false;
    void Open() {}
    void Close() {}
};

template <typename T>
class ConsoleGUI : public ConsoleCore {
public:
    static T* Instance() {
        if (!_instance) {
            std::lock_guard lock(_lock);
            if (!_instance) {
                auto* go = engine::GameObject::Create(ClassName());
                _instance = go->AddComponent<T>();
                _instance->Init();
            }
        }
        return _instance;
    }
    static T* CreateInstance(engine::GameObject* go) {
        if (!_instance) {
            _instance = go->AddComponent<T>();
            _instance->Init();
        }
        return _instance;
    }
    static T* Existing() { return _instance; }
    void OnDestroy() override {
        ConsoleCore::OnDestroy();
        if (_instance == this) _instance = nullptr;
    }

protected:
    static std::string ClassName() { return T::kClassName; }
    static inline T* _instance = nullptr;
    static inline std::mutex _lock;
};

}  // namespace Brantle
