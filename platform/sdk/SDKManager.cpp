/*
 * Passes game requests to whichever channel client is current, looking it up on each call so that
 * a replaced client takes effect at once. The manager itself holds only the uid. Most operations
 * forward unchanged; some advert calls first ask the client's flag, and Login and Pay depend on
 * the login state. Answers do not return through these methods, apart from the flags and the
 * channel value: login success, for instance, arrives through the client's callbacks.
 */
#include "platform/sdk/SDKManager.h"

#include "engine/base/Log.h"
#include "engine/http/LaterFrame.h"
#include "engine/kernel/GameObject.h"

namespace Qelto {

namespace {
// The function-local static is built on first use, so it does not depend on the initialisation
// order of other files.
engine::Ref<SDKManager>& InstanceSlot() {
    static engine::Ref<SDKManager> instance;
    return instance;
}
IChannelClient& Client() { return ChannelClient::Instance(); }
}  // namespace

SDKManager* SDKManager::Instance() {
    auto& slot = InstanceSlot();
    // An empty reference, as before first use or after a reset, leads to a new object and
    // component.
    if (SDKManager* m = slot.Get()) return m;
    engine::GameObject* go = engine::GameObject::Create("SDKManager");
    SDKManager* created = go->AddComponent<SDKManager>();
    // Stored before the receiver is created, so a call to Instance from there finds this manager
    // instead of making a second one.
    slot = engine::Ref<SDKManager>(created);
    Client().CreateReceiver();
    engine::DontDestroyOnLoad(go);
    return created;
}

bool SDKManager::HasInstance() { return InstanceSlot().Get() != nullptr; }

void SDKManager::ResetForTests() {
    auto& slot = InstanceSlot();
    // Goes through the slot, not Instance, which would create a manager just to destroy it.
    if (SDKManager* m = slot.Get()) engine::DestroyImmediate(m->GetGameObject());
    slot = engine::Ref<SDKManager>();
}

void SDKManager::Login() {
    auto& client = Client();
    if (client.IsLogin()) {
        engine::log::Info("玩家已经登录");
        // The channel asks nothing; answer the request as the logged-in player it already has.
        IChannelClient* asked = &client;
        // The answer is posted so that the caller's Login returns before the callback runs. By
        // then the client may have been replaced or the player logged out, and in either case the
        // answer is dropped. The captured pointer is only compared, never dereferenced.
        engine::PostInLaterFrame([asked] {
            IChannelClient& now = ChannelClient::Instance();
            if (&now != asked || !now.IsLogin()) return;
            // Calls a copy, so the callback may replace or clear the stored one while it runs.
            if (auto cb = now.Callbacks.loginSuccess) cb();
        });
        return;
    }
    client.Login();
}

void SDKManager::Logout() { Client().Logout(); }
void SDKManager::switchAccount() { Client().SwitchAccount(); }
void SDKManager::ShowBanner(const std::string& type) { Client().ShowBanner(type); }
void SDKManager::HidenBanner() { Client().HideBanner(); }
void SDKManager::ShowSplash() { Client().ShowSplash(); }
bool SDKManager::IsInterFlag() { return Client().InterFlag(); }
bool SDKManager::IsVideoFlag() { return Client().VideoFlag(); }

void SDKManager::ShowInters() {
    // When the flag is false the request is dropped without any answer to the caller; the reward,
    // big native and hidden video calls below do the same.
    if (IsInterFlag()) Client().ShowInters();
}

void SDKManager::ShowReward() {
    if (Client().VideoFlag()) Client().ShowReward();
}

void SDKManager::ShowBigNative() {
    if (Client().BigNativeFlag()) Client().ShowBigNative();
}

void SDKManager::ShowHiddenVideo() {
    if (Client().HiddenVideoFlag()) Client().ShowHiddenVideo();
}

void SDKManager::ShowFloatIcon(float x, float y) { Client().ShowFloatIcon(x, y); }
void SDKManager::Exit() { Client().Exit(); }
void SDKManager::GetGift(const std::string& code) { Client().GetGift(code); }

// Without a login this only starts one. The purchase is not remembered, so the caller must call
// Pay again once logged in.
void SDKManager::Pay(int price, const std::string& productId, const std::string& productName,
                     const std::string& productDesc) {
    auto& client = Client();
    if (client.IsLogin())
        client.Pay(price, productId, productName, productDesc);
    else
        client.Login();
}

void SDKManager::SetPropDeliveredComplete(const std::string& orderId) { Client().SetPropDeliveredComplete(orderId); }
void SDKManager::QueryGameDate(const std::string& url) { Client().QueryGameDate(url); }
void SDKManager::setGameArchive(const std::string& version, const std::string& archive) {
    Client().SetGameArchive(version, archive);
}
void SDKManager::getGameArchive(const std::string& version) { Client().GetGameArchive(version); }
void SDKManager::ClearGameArchive(const std::string& version) { Client().ClearGameArchive(version); }
void SDKManager::UmCustomEvent(const std::string& eventId) { Client().UmCustomEvent(eventId); }
void SDKManager::UmCustomEvents(const std::string& key, const std::string& value) { Client().UmCustomEvents(key, value); }
// An empty text is sent as the word "default", so the client never receives an empty one from
// here.
void SDKManager::getBlockedWords(const std::string& text) { Client().GetBlockedWords(text.empty() ? "default" : text); }
int SDKManager::requestChannelValue() { return Client().RequestChannelValue(); }
void SDKManager::SelectmutualPush(PushStyle style, int index) { Client().SelectMutualPush(style, index); }
void SDKManager::setReportEvent(const std::string& data) { Client().SetReportEvent(data); }
void SDKManager::setUserProperty(const std::string& json) { Client().SetUserProperty(json); }

}  // namespace Qelto
