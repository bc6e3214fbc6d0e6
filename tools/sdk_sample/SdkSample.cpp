/*
 * Builds the sample's object tree and connects its buttons to the channel bridge. A press runs
 * listeners that call SDKManager or the channel client, and answers come back through the client's
 * single Callbacks table, where a later assignment replaces the earlier one. Those handlers write
 * log lines and, for payments and gift codes, change the coin count. Advert events take a separate
 * path: ADManager registers for them and switches placeholder objects on or off. BuildSampleScreen
 * has to fill the component pointers before the Start methods use them.
 */
#include "tools/sdk_sample/SdkSample.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "platform/sdk/ChannelClient.h"
#include "platform/sdk/SDKManager.h"

namespace Qelto::Sample {

namespace {

// The manager has to exist before the first call, since the pointer is dereferenced directly.
SDKManager& Bridge() { return *SDKManager::Instance(); }
IChannelClient& Client() { return ChannelClient::Instance(); }

// Only the exact string "1" counts as success; anything else, an empty string included, is logged
// as a failure.
void RewardVideoLogger(const std::string& result) { engine::log::Info(result == "1" ? "激励视频播放成功" : "激励视频播放失败"); }

}  // namespace

// Runs the listeners before returning, so their direct effects are visible to the caller. One
// added during the press waits for the next press, and an empty std::function is skipped because
// calling it would throw.
void SampleButton::Press() {
    auto actions = onClick;  // a listener may add listeners
    for (auto& a : actions)
        if (a) a();
}

// ---- FirstIn

void FirstIn::Awake() {
    // The slots are filled in Awake so that handlers are in place before Update asks for a login.
    // They capture nothing, so they do not depend on this component staying alive.
    auto& cb = Client().Callbacks;
    cb.loginSuccess = [] {
        engine::log::Info("登录成功,进入游戏...");
        engine::log::Info("Login successful, enter the game...");
        Client().SetLogin(true);
    };
    cb.loginFail = [] {
        engine::log::Error("登录失败！");
        engine::log::Error("Login failed!");
    };
    cb.initSuccess = [] {
        engine::log::Info("初始化成功，登录游戏");
        engine::log::Info("SDK Initialization succeeded. Login to the game");
    };
    cb.initFail = [] {
        engine::log::Error("SDK初始化失败！");
        engine::log::Error("SDK initialization failed!");
    };
    cb.switchAccount = [] {
        engine::log::Error("切换账号成功！");
        engine::log::Error("Account switching succeeded");
        // Clears the login mark only. Update has already stopped its timer by the time it has made
        // its login attempt, so it does not start another one.
        Client().SetLogin(false);
    };
    cb.logout = [] {
        engine::log::Error("登出账号成功！");
        engine::log::Error("Account logout succeeded");
        Client().SetLogin(false);
    };
}

// Zero starts the countdown; a negative value means that it has finished.
void FirstIn::Start() { _waited = 0; }

// Adds up frame times until half a second has passed, then acts once. With frames of 0.2 seconds
// the sum goes 0.2, 0.4, 0.6, so the login check falls on the third frame.
void FirstIn::Update() {
    if (_waited < 0) return;
    _waited += engine::Time::deltaTime;
    if (_waited < 0.5) return;
    // Set before the login call, so a failed login is not repeated on the next frame.
    _waited = -1;
    if (!Client().IsLogin()) {
        Bridge().Login();
        // The object is kept as soon as a login has been requested, whatever its result. If the
        // client was already logged in, this step is skipped too.
        engine::DontDestroyOnLoad(GetGameObject());
    }
}

// ---- CanvasManager

void CanvasManager::Show(engine::GameObject* panel) {
    // Hiding the whole list first leaves just the chosen panel switched on, whichever was showing
    // before. A panel left out of GamePanel would not be hidden here.
    for (engine::GameObject* p : GamePanel) p->SetActive(false);
    panel->SetActive(true);
}

// The four button pointers must be set by now. The listeners hold a plain this, which suits
// buttons that sit under the same root object as this component.
void CanvasManager::Start() {
    LoginButton->AddListener([this] { Show(LoginPanel); });
    AdsButton->AddListener([this] { Show(AdsPanel); });
    PayButton->AddListener([this] { Show(PayPanel); });
    OtherMethodsButton->AddListener([this] { Show(OtherMethodsPanel); });
}

// ---- AdsPanel

void AdsPanel::Start() {
    ShowBannerAD->AddListener([] { Bridge().ShowBanner("0"); });
    HideBannerAD->AddListener([] { Bridge().HidenBanner(); });
    // The flag is dropped: the button is there to make the call, and nothing on the screen depends
    // on the answer.
    GetInterFlag->AddListener([] { (void)Client().InterFlag(); });
    ShowInterAD->AddListener([] { Bridge().ShowInters(); });
    GetRewardADFlag->AddListener([] { (void)Client().VideoFlag(); });
    ShowRewardAD->AddListener([] {
        // Assigned before the call so that an answer given during it already finds the logger. The
        // hidden video button uses the same slot, which is why each sets it again.
        Client().Callbacks.rewardVideo = RewardVideoLogger;
        Bridge().ShowReward();
    });
    GetBigNativeAD->AddListener([] { (void)Client().BigNativeFlag(); });
    ShowBigNativeAD->AddListener([] { Bridge().ShowBigNative(); });
    GetHiddenVideoFlag->AddListener([] { (void)Client().HiddenVideoFlag(); });
    ShowHiddenVideo->AddListener([] {
        Client().Callbacks.rewardVideo = RewardVideoLogger;
        Bridge().ShowHiddenVideo();
    });
}

// ---- PayPanel

void PayPanel::Start() {
    // The client's callbacks are not owned by this panel, so they hold a Ref instead of a plain
    // this, and an answer is ignored when Get() returns null.
    engine::Ref<PayPanel> self(this);
    auto& cb = Client().Callbacks;
    cb.payResult = [self](int code, const std::string& productId, const std::string& orderId) {
        if (PayPanel* p = self.Get()) p->OnPayResult(code, productId, orderId);
    };
    cb.redeemResult = [self](int count, const std::string& propType, const std::string& message) {
        if (PayPanel* p = self.Get()) p->OnRedeemResult(count, propType, message);
    };
    // The product id returns in OnPayResult, which picks the number of coins by it, so the ids
    // have to be spelled alike in both places.
    PayCoin1->AddListener([] { Bridge().Pay(1, "Coin1", "default", "default"); });
    PayCoin5->AddListener([] { Bridge().Pay(5, "Coin5", "default", "default"); });
    ResertButton->AddListener([this] {
        CoinCount = 0;
        ShowCount();
    });
    ExchangeButton->AddListener([this] {
        // An empty field sends nothing. The text is left in place after a request, so pressing
        // again sends the same code.
        if (!GetGiftInputField->text.empty()) Bridge().GetGift(GetGiftInputField->text);
    });
    ShowCount();
}

// The label does not follow CoinCount by itself, so each change to the count needs a call to this.
void PayPanel::ShowCount() { CoinSum->text = std::to_string(CoinCount); }

// Code 0 is success and 1 is failure; other codes change nothing and log nothing. For example, a
// count of 3 with code 0 and "Coin5" becomes 8, and the label then reads "8".
void PayPanel::OnPayResult(int code, const std::string& productId, const std::string& orderId) {
    if (code == 1) {
        engine::log::Info("支付失败");
        engine::log::Info("Payment failed");
    } else if (code == 0) {
        if (productId == "Coin1") CoinCount += 1;
        else if (productId == "Coin5") CoinCount += 5;
        ShowCount();
        engine::log::Info("支付成功");
        engine::log::Info("Payment successful");
        // Comes after the count and label are updated, and passes on the order id that arrived
        // with this result.
        Bridge().SetPropDeliveredComplete(orderId);
    }
}

void PayPanel::OnRedeemResult(int count, const std::string& propType, const std::string& message) {
    // Anything but the exact text "success" is a failure and leaves the count alone.
    if (message != "success") {
        engine::log::Info("道具下放失败");
        return;
    }
    engine::log::Info("道具下放成功");
    // Only "golds" adds coins: 10 of them on a count of 6 give 16. Other prop types get the
    // success line but do not touch the count.
    if (propType == "golds") {
        CoinCount += count;
        ShowCount();
    }
}

// ---- OtherPanel

void OtherPanel::ArchiveLogger(const std::string& answer) {
    // The raw answer is logged before parsing, so a malformed one can still be read in the log.
    engine::log::Info("游戏数据" + answer);
    engine::log::Info("Game data" + answer);
    // The false argument turns off exceptions: bad JSON gives a discarded value, which is not an
    // object and so ends in the error line below.
    const nlohmann::json j = nlohmann::json::parse(answer, nullptr, false);
    auto it = j.is_object() ? j.find("gameArchive") : j.end();
    if (!j.is_object() || it == j.end()) {
        engine::log::Error("OtherPanel: the archive answer is not an object with \"gameArchive\"");
        return;
    }
    // A string is taken as it is, since dump() would add quotes and escapes; other values are
    // written as JSON. So {"gameArchive":"abc"} gives abc, and {"gameArchive":{"a":1}} gives
    // {"a":1}.
    const std::string archive = it->is_string() ? it->get<std::string>() : it->dump();
    engine::log::Info("存档数据" + archive);
    engine::log::Info("archived data" + archive);
}

void OtherPanel::BlockedWordsLogger(bool requestOk, bool containsBlocked) {
    // The two flags are printed independently, so the second appears as received even when the
    // request failed.
    const char* ok = requestOk ? "True" : "False";
    const char* blocked = containsBlocked ? "True" : "False";
    engine::log::Info(std::string("查询是否成功：") + ok + "      是否包括敏感词：" + blocked);
    engine::log::Info(std::string("Query results：") + ok + "      Include sensitive words：" + blocked);
}

void OtherPanel::Start() {
    getQueryGameDateURL->AddListener([] {
        Client().Callbacks.resourceResult = [](const std::string& answer) {
            engine::log::Info("url地址：" + answer);
            engine::log::Info("URL address:：" + answer);
        };
        Bridge().QueryGameDate("1.0.1");
    });
    setGameArchive->AddListener([] {
        // ArchiveLogger needs no instance, so the slot holds no pointer to this panel. Set, get
        // and clear share both the slot and the logger.
        Client().Callbacks.gameArchive = ArchiveLogger;
        Bridge().setGameArchive("1", "存档的游戏数据/Game data to be archived");
    });
    getGameArchive->AddListener([] {
        Client().Callbacks.gameArchive = ArchiveLogger;
        Bridge().getGameArchive("1");
    });
    clearGameArchive->AddListener([] {
        Client().Callbacks.gameArchive = ArchiveLogger;
        Bridge().ClearGameArchive("1");
    });
    UmCustomEvent->AddListener([] { Bridge().UmCustomEvent("CustomEvent"); });
    UmCustomEvents->AddListener([] { Bridge().UmCustomEvents("Coin", "100"); });
    getBlockedWords->AddListener([] {
        Client().Callbacks.blockedWords = BlockedWordsLogger;
        Bridge().getBlockedWords("sb");
    });
    requestChannelValue->AddListener([] { (void)Bridge().requestChannelValue(); });
    selectmutualPush->AddListener([] { Bridge().SelectmutualPush(PushStyle::GAME_CENTER, 0); });
}

// ---- ADManager

void ADManager::Start() {
    auto& client = Client();
    engine::Ref<ADManager> self(this);
    // Makes a handler for one placeholder. The pointer to member means the object is looked up
    // when the event arrives, not when the handler is registered, and the Ref check drops events
    // that come after the manager is gone.
    auto show = [self](engine::GameObject* ADManager::*slot, bool on) {
        return [self, slot, on] {
            if (ADManager* m = self.Get()) (m->*slot)->SetActive(on);
        };
    };
    _tokens.push_back(client.RegisterEvent(ChannelClientEvent::ShowBanner, show(&ADManager::banner, true)));
    _tokens.push_back(client.RegisterEvent(ChannelClientEvent::HideBanner, show(&ADManager::banner, false)));
    // Only the banner has a hide event here; the handlers for the other three placeholders just
    // switch them on.
    _tokens.push_back(client.RegisterEvent(ChannelClientEvent::ShowInters, show(&ADManager::inter, true)));
    _tokens.push_back(client.RegisterEvent(ChannelClientEvent::ShowVideo, show(&ADManager::video, true)));
    _tokens.push_back(client.RegisterEvent(ChannelClientEvent::ShowBigNative, show(&ADManager::bigNative, true)));
}

// Takes the handlers back from the client by token, so it does not keep calling closures for a
// destroyed component. Clearing the list stops a token from being given back twice.
void ADManager::OnDestroy() {
    for (int t : _tokens) ChannelClient::Instance().UnregisterEvent(t);
    _tokens.clear();
}

// ---- TestScript

bool TestScript::Test() {
    // Parses without exceptions, so malformed text fails the object check like an array or a
    // number would. Data is cleared only after that check, and a failed call leaves the earlier
    // entries intact.
    const nlohmann::json j = nlohmann::json::parse(Asset, nullptr, false);
    if (!j.is_object()) {
        engine::log::Error("TestScript: the asset is not one JSON object");
        return false;
    }
    Data.clear();
    for (auto it = j.begin(); it != j.end(); ++it) Data[it.key()] = it.value();
    return true;
}

// ---- the screen

SampleScreen BuildSampleScreen() {
    // Components are added before their pointers are filled, so no Start may run until this
    // function has finished wiring them.
    SampleScreen s;
    s.root = engine::GameObject::Create("SdkSampleCanvas");
    auto child = [](engine::GameObject* parent, const std::string& name) { return engine::GameObject::Create(name, parent); };
    auto button = [&](engine::GameObject* parent, const std::string& name) {
        auto* b = child(parent, name)->AddComponent<SampleButton>();
        // The name is both the object's name, which the window uses as a caption, and the lookup
        // key. A repeated name would replace the earlier entry in the map, so names must be unique
        // across all panels.
        s.buttons[name] = b;
        return b;
    };

    s.firstIn = engine::GameObject::Create("FirstIn");  // a root: it survives scene loads once it has logged in
    s.firstIn->AddComponent<FirstIn>();

    // The tabs sit outside the panels, so switching panels does not hide them.
    engine::GameObject* tabs = child(s.root, "Tabs");
    auto* canvas = s.root->AddComponent<CanvasManager>();
    s.canvas = canvas;
    canvas->LoginButton = button(tabs, "LoginButton");
    canvas->AdsButton = button(tabs, "AdsButton");
    canvas->PayButton = button(tabs, "PayButton");
    canvas->OtherMethodsButton = button(tabs, "OtherMethodsButton");
    canvas->LoginPanel = child(s.root, "LoginPanel");
    canvas->AdsPanel = child(s.root, "AdsPanel");
    canvas->PayPanel = child(s.root, "PayPanel");
    canvas->OtherMethodsPanel = child(s.root, "OtherMethodsPanel");
    // This order is also the drawing order in the window. A new panel has to be listed here to be
    // drawn and to be hidden by Show.
    canvas->GamePanel = {canvas->LoginPanel, canvas->AdsPanel, canvas->PayPanel, canvas->OtherMethodsPanel};

    auto* ads = canvas->AdsPanel->AddComponent<AdsPanel>();
    ads->ShowBannerAD = button(canvas->AdsPanel, "ShowBannerAD");
    ads->HideBannerAD = button(canvas->AdsPanel, "HideBannerAD");
    ads->GetInterFlag = button(canvas->AdsPanel, "GetInterFlag");
    ads->ShowInterAD = button(canvas->AdsPanel, "ShowInterAD");
    ads->GetRewardADFlag = button(canvas->AdsPanel, "GetRewardADFlag");
    ads->ShowRewardAD = button(canvas->AdsPanel, "ShowRewardAD");
    ads->GetBigNativeAD = button(canvas->AdsPanel, "GetBigNativeAD");
    ads->ShowBigNativeAD = button(canvas->AdsPanel, "ShowBigNativeAD");
    ads->GetHiddenVideoFlag = button(canvas->AdsPanel, "GetHiddenVideoFlag");
    ads->ShowHiddenVideo = button(canvas->AdsPanel, "ShowHiddenVideo");

    auto* pay = canvas->PayPanel->AddComponent<PayPanel>();
    s.pay = pay;
    pay->PayCoin1 = button(canvas->PayPanel, "PayCoin1");
    pay->PayCoin5 = button(canvas->PayPanel, "PayCoin5");
    pay->ResertButton = button(canvas->PayPanel, "ResertButton");
    pay->ExchangeButton = button(canvas->PayPanel, "ExchangeButton");
    // The input field and the coin label are not SampleButtons, so the window's button loop passes
    // over them and draws them separately.
    pay->GetGiftInputField = child(canvas->PayPanel, "GetGiftInputField")->AddComponent<SampleInputField>();
    s.giftInput = pay->GetGiftInputField;
    pay->CoinSum = child(canvas->PayPanel, "CoinSum")->AddComponent<SampleLabel>();

    auto* other = canvas->OtherMethodsPanel->AddComponent<OtherPanel>();
    other->getQueryGameDateURL = button(canvas->OtherMethodsPanel, "getQueryGameDateURL");
    other->setGameArchive = button(canvas->OtherMethodsPanel, "setGameArchive");
    other->getGameArchive = button(canvas->OtherMethodsPanel, "getGameArchive");
    other->clearGameArchive = button(canvas->OtherMethodsPanel, "clearGameArchive");
    other->UmCustomEvent = button(canvas->OtherMethodsPanel, "UmCustomEvent");
    other->UmCustomEvents = button(canvas->OtherMethodsPanel, "UmCustomEvents");
    other->getBlockedWords = button(canvas->OtherMethodsPanel, "getBlockedWords");
    other->requestChannelValue = button(canvas->OtherMethodsPanel, "requestChannelValue");
    other->selectmutualPush = button(canvas->OtherMethodsPanel, "selectmutualPush");

    engine::GameObject* adObject = child(s.root, "ADManager");
    auto* ad = adObject->AddComponent<ADManager>();
    s.adverts = ad;
    // The placeholders start switched off and wait for an event. They hang under ADManager, not
    // under a panel, so changing tabs leaves their state alone.
    for (auto [slot, name] : {std::pair{&ADManager::banner, "banner"}, std::pair{&ADManager::inter, "inter"},
                              std::pair{&ADManager::video, "video"}, std::pair{&ADManager::bigNative, "bigNative"}}) {
        ad->*slot = child(adObject, name);
        (ad->*slot)->SetActive(false);
    }

    auto* test = child(s.root, "TestScript")->AddComponent<TestScript>();
    // Test() turns this into two entries in Data, "sample" and "version".
    test->Asset = R"({"sample": "SDK sample screen", "version": "1.0.1"})";
    return s;
}

}  // namespace Qelto::Sample
