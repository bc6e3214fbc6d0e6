// The gift-code pop-up's keyboard: what is typed, what is refused, what is sent, and the close on a
// redeemed code.
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "platform/sdk/QeltoSdkResults.h"
#include "rewards/GiftCodePopUp.h"
#include "ui/FlowBridge.h"

#include <gtest/gtest.h>

namespace {

using Zelv::UI::PopUpExchange;
using engine::GameObject;

class GiftCodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Loop::Reset();
        Zelv::UI::RegisterComponents();
        auto* o = GameObject::Create("PopUpExchange");
        o->AddComponent<engine::ui::RectTransform>();
        o->SetActive(false);
        popup = o->AddComponent<PopUpExchange>();
        auto child = [&](const char* name, GameObject* parent) {
            auto* c = GameObject::Create(name, parent);
            c->AddComponent<engine::ui::RectTransform>();
            return c;
        };
        auto* key = child("Key", o);
        popup->BtnKeycodePrefab = key->AddComponent<engine::ui::Button>();
        child("Label", key)->AddComponent<engine::ui::Text>();
        popup->Layout_Num = child("Num", o)->GetComponent<engine::ui::RectTransform>();
        popup->Layout_QP = child("QP", o)->GetComponent<engine::ui::RectTransform>();
        popup->Layout_AL = child("AL", o)->GetComponent<engine::ui::RectTransform>();
        popup->Layout_ZM = child("ZM", o)->GetComponent<engine::ui::RectTransform>();
        popup->BtnBackspace = child("Backspace", o)->AddComponent<engine::ui::Button>();
        popup->BtnSubmit = child("Submit", o)->AddComponent<engine::ui::Button>();
        popup->TxtCode = child("Code", o)->AddComponent<engine::ui::Text>();
        PopUpExchange::sendGift = [this](const std::string& code) { sent.push_back(code); };
        popup->Open(true);
    }
    void TearDown() override {
        PopUpExchange::sendGift = nullptr;
        engine::Loop::Reset();
    }
    void Press(const std::string& key) {
        auto* row = key[0] >= '0' && key[0] <= '9' ? popup->Layout_Num.Get() : popup->Layout_QP.Get();
        for (auto* layout : {row, popup->Layout_AL.Get(), popup->Layout_ZM.Get()})
            if (auto* k = layout->GetGameObject()->FindChild("Key_" + key)) return k->GetComponent<engine::ui::Button>()->Press();
        FAIL() << "no key " << key;
    }
    PopUpExchange* popup = nullptr;
    std::vector<std::string> sent;
};

TEST_F(GiftCodeTest, TheKeyboardTypesErasesAndSendsOnlyACode) {
    EXPECT_EQ(popup->Layout_Num->GetGameObject()->Children().size(), 10u);
    EXPECT_EQ(popup->Layout_ZM->GetGameObject()->Children().size(), 7u);
    popup->BtnSubmit->Press();
    EXPECT_TRUE(sent.empty()) << "an empty code is not sent";
    popup->BtnBackspace->Press();  // nothing to erase
    for (const char* k : {"a", "b", "1"}) Press(k);
    popup->BtnBackspace->Press();
    EXPECT_EQ(popup->TxtCode->text, "ab");
    // Only the keyboard's keys are typed, up to the longest code.
    for (const char* k : {"A", "-", "\n", "ab"}) popup->Input(k);
    for (int i = 0; i < 40; ++i) Press("q");
    EXPECT_EQ(popup->Code(), "ab" + std::string(PopUpExchange::MaxCodeLength - 2, 'q'));
    popup->BtnSubmit->Press();
    EXPECT_EQ(sent, std::vector<std::string>{popup->Code()});
    // A new opening starts empty.
    popup->Close();
    popup->Open(true);
    EXPECT_EQ(popup->Code(), "");
    EXPECT_EQ(popup->TxtCode->text, "");
}

TEST_F(GiftCodeTest, ARedeemedCodeClosesThePopUpOnlyWhileItIsOpen) {
    using Brantle::Event::EventCenter;
    using Brantle::Event::EventID;
    popup->Close();
    EventCenter::Instance().Notice(EventID::ExchangedSuccess, Qelto::ExchangedSuccessMessage{});
    popup->Open(true);
    Press("7");
    EXPECT_EQ(popup->Code(), "7") << "a message while closed did nothing to the next opening";
    EventCenter::Instance().Notice(EventID::ExchangedSuccess, Qelto::ExchangedSuccessMessage{});
    EXPECT_FALSE(popup->IsActive());
}

}  // namespace
