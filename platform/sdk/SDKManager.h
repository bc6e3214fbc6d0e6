#pragma once
// The bridge to the channel SDK client: a component on the persistent object "SDKManager",
// created on first use. Each operation forwards to the client (ChannelClient::Instance()).
#include "engine/kernel/Component.h"
#include "platform/sdk/ChannelClient.h"

#include <string>

namespace Qelto {

class SDKManager final : public engine::Component {
public:
    using PushStyle = Qelto::PushStyle;

    // The bridge; made on first use (the client then creates its native-message receiver).
    static SDKManager* Instance();
    static bool HasInstance();
    // Forgets the bridge and destroys its object (tests).
    static void ResetForTests();

    const std::string& GetUid() const { return uid; }
    void SetUid(std::string value) { uid = std::move(value); }

    // Asks the channel to log in. While the channel already reports a logged-in player nothing is
    // asked ("玩家已经登录") and the login-success answer is given again in a later frame, so that a
    // second start-up login is answered too.
    void Login();
    void Logout();
    void switchAccount();
    void ShowBanner(const std::string& type);
    void HidenBanner();
    void ShowSplash();
    bool IsInterFlag();
    bool IsVideoFlag();
    void ShowInters();
    void ShowReward();
    void ShowBigNative();
    void ShowHiddenVideo();
    void ShowFloatIcon(float x, float y);
    void Exit();
    void GetGift(const std::string& code);
    void Pay(int price, const std::string& productId, const std::string& productName, const std::string& productDesc);
    void SetPropDeliveredComplete(const std::string& orderId);
    void QueryGameDate(const std::string& url);
    void setGameArchive(const std::string& version, const std::string& archive);
    void getGameArchive(const std::string& version);
    void ClearGameArchive(const std::string& version);
    void UmCustomEvent(const std::string& eventId);
    void UmCustomEvents(const std::string& key, const std::string& value);
    void getBlockedWords(const std::string& text);
    int requestChannelValue();
    void SelectmutualPush(PushStyle style, int index);
    void setReportEvent(const std::string& data);
    void setUserProperty(const std::string& json);

private:
    std::string uid;
};

}  // namespace Qelto
