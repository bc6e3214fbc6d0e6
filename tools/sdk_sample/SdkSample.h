#pragma once
// The SDK sample screen: a stand-alone test screen for the channel bridge (SDKManager) and the
// channel client. A login step, four panels switched by four buttons (login, adverts, payments and
// gift codes, other channel functions) and placeholder adverts that the client's events show.
// Nothing of the game opens it; rover_sdk_sample builds it and presses its buttons.
#include "engine/kernel/Component.h"
#include "engine/kernel/GameObject.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Qelto::Sample {

// A pressable button of the screen.
class SampleButton final : public engine::Component {
public:
    std::vector<std::function<void()>> onClick;
    void AddListener(std::function<void()> action) { onClick.push_back(std::move(action)); }
    void Press();
};

// The text input of the gift code.
class SampleInputField final : public engine::Component {
public:
    std::string text;
};

// A label that shows a text.
class SampleLabel final : public engine::Component {
public:
    std::string text;
};

class FirstIn final : public engine::Component {
public:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    double _waited = -1;  // seconds since Start; negative: not waiting
};

class CanvasManager final : public engine::Component {
public:
    std::vector<engine::GameObject*> GamePanel;
    SampleButton* LoginButton = nullptr;
    engine::GameObject* LoginPanel = nullptr;
    SampleButton* AdsButton = nullptr;
    engine::GameObject* AdsPanel = nullptr;
    SampleButton* PayButton = nullptr;
    engine::GameObject* PayPanel = nullptr;
    SampleButton* OtherMethodsButton = nullptr;
    engine::GameObject* OtherMethodsPanel = nullptr;

    void Start() override;

private:
    void Show(engine::GameObject* panel);
};

class AdsPanel final : public engine::Component {
public:
    SampleButton *ShowBannerAD = nullptr, *HideBannerAD = nullptr, *GetInterFlag = nullptr, *ShowInterAD = nullptr,
                 *GetRewardADFlag = nullptr, *ShowRewardAD = nullptr, *GetBigNativeAD = nullptr, *ShowBigNativeAD = nullptr,
                 *GetHiddenVideoFlag = nullptr, *ShowHiddenVideo = nullptr;
    void Start() override;
};

class PayPanel final : public engine::Component {
public:
    SampleButton *PayCoin1 = nullptr, *PayCoin5 = nullptr, *ResertButton = nullptr, *ExchangeButton = nullptr;
    SampleInputField* GetGiftInputField = nullptr;
    SampleLabel* CoinSum = nullptr;
    int CoinCount = 0;

    void Start() override;
    void OnPayResult(int code, const std::string& productId, const std::string& orderId);
    void OnRedeemResult(int count, const std::string& propType, const std::string& message);

private:
    void ShowCount();
};

class OtherPanel final : public engine::Component {
public:
    SampleButton *getQueryGameDateURL = nullptr, *setGameArchive = nullptr, *getGameArchive = nullptr,
                 *clearGameArchive = nullptr, *UmCustomEvent = nullptr, *UmCustomEvents = nullptr,
                 *getBlockedWords = nullptr, *requestChannelValue = nullptr, *selectmutualPush = nullptr;
    void Start() override;

    static void ArchiveLogger(const std::string& answer);
    static void BlockedWordsLogger(bool requestOk, bool containsBlocked);
};

class ADManager final : public engine::Component {
public:
    engine::GameObject *banner = nullptr, *inter = nullptr, *video = nullptr, *bigNative = nullptr;
    void Start() override;
    void OnDestroy() override;

private:
    std::vector<int> _tokens;
};

class TestScript final : public engine::Component {
public:
    std::string Asset;  // the text of the JSON asset
    std::map<std::string, nlohmann::json> Data;

    // Reads Asset as one JSON object into Data; false (logged, Data left as it was) when it is none.
    bool Test();
};

// The screen as set up for the tool: every field of every component filled. Returns the buttons by
// name and the panel component that counts coins.
struct SampleScreen {
    engine::GameObject* root = nullptr;
    engine::GameObject* firstIn = nullptr;
    std::map<std::string, SampleButton*> buttons;
    PayPanel* pay = nullptr;
    SampleInputField* giftInput = nullptr;
    ADManager* adverts = nullptr;
    CanvasManager* canvas = nullptr;
};
SampleScreen BuildSampleScreen();

}  // namespace Qelto::Sample
