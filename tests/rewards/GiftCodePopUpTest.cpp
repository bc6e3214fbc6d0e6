// The gift-code pop-up's keyboard: what is typed, what is refused, what is sent, and the close on a
// redeemed code.
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/services/Preferences.h"
#include "platform/sdk/QeltoSdkResults.h"
#include "rewards/GiftCodePopUp.h"
#include "ui/FlowBridge.h"

#include <gtest/gtest.h>

namespace {

using Zelv::UI::PopUpExchange;
using engine::GameObject;

// Wires a pop-up by hand, without a prefab file, and opens it for each test. Codes the pop-up
// sends land in a list instead of going to a server, and its answer is imitated by raising the
// success event.
class GiftCodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Loop::Reset();
        Zelv::UI::RegisterComponents();
        auto* o = GameObject::Create("PopUpExchange");
        o->AddComponent<engine::ui::RectTransform>();
        // The root is switched off before the pop-up is added, and only the Open at the end of the
        // set-up shows it, when each field below has its object.
        o->SetActive(false);
        popup = o->AddComponent<PopUpExchange>();
        auto child = [&](const char* name, GameObject* parent) {
            auto* c = GameObject::Create(name, parent);
            c->AddComponent<engine::ui::RectTransform>();
            return c;
        };
        // One key with a label child serves as the pattern. The rows start out empty, so the keys
        // the tests find and count in them were made by the pop-up itself.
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
        popup->_uiTextMessage = child("Message", o)->AddComponent<engine::ui::Text>();
        // Redeemed codes are kept in the preferences. Holding these in memory, and opening them
        // before the pop-up, keeps a code redeemed on the developer's machine out of the tests.
        engine::Preferences::OpenInMemory();
        // The hook is static and captures this fixture, so it would outlive the object it points
        // to; TearDown has to clear it.
        PopUpExchange::sendGift = [this](const std::string& code) { sent.push_back(code); };
        popup->Open(true);
    }
    void TearDown() override {
        PopUpExchange::sendGift = nullptr;
        engine::Loop::Reset();
    }
    void Press(const std::string& key) {
        // A digit is looked for in the number row and anything else in the top letter row first;
        // the other two rows follow in both cases, so callers need not know where a key lies.
        auto* row = key[0] >= '0' && key[0] <= '9' ? popup->Layout_Num.Get() : popup->Layout_QP.Get();
        for (auto* layout : {row, popup->Layout_AL.Get(), popup->Layout_ZM.Get()})
            if (auto* k = layout->GetGameObject()->FindChild("Key_" + key)) return k->GetComponent<engine::ui::Button>()->Press();
        // FAIL leaves only this helper: the calling test runs on with the key not typed, and later
        // expectations may fail as well.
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
    // Typing a, b, 1 and erasing once must take away just the last character, leaving "ab".
    for (const char* k : {"a", "b", "1"}) Press(k);
    popup->BtnBackspace->Press();
    EXPECT_EQ(popup->TxtCode->text, "ab");
    // Only the keyboard's keys are typed, up to the longest code.
    for (const char* k : {"A", "-", "\n", "ab"}) popup->Input(k);
    // Forty presses are meant to run past the limit. With "ab" already there, MaxCodeLength - 2 of
    // them fit and the rest are dropped.
    for (int i = 0; i < 40; ++i) Press("q");
    EXPECT_EQ(popup->Code(), "ab" + std::string(PopUpExchange::MaxCodeLength - 2, 'q'));
    popup->BtnSubmit->Press();
    // Comparing the whole list also proves that the press on the empty code earlier sent nothing.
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
    // Typing works only if the pop-up stayed open, so the "7" shows that the earlier message was
    // not held back and applied to this opening.
    Press("7");
    EXPECT_EQ(popup->Code(), "7") << "a message while closed did nothing to the next opening";
    EventCenter::Instance().Notice(EventID::ExchangedSuccess, Qelto::ExchangedSuccessMessage{});
    EXPECT_FALSE(popup->IsActive());
}

// Text from a device keyboard is taken whole or not at all, with the reason on the pop-up; the code
// typed so far is kept. A code redeemed once is refused before it is sent again, also after a restart.
TEST_F(GiftCodeTest, JunkIsRefusedWithItsReasonAndARedeemedCodeIsNotSentAgain) {
    using R = PopUpExchange::Refusal;
    // Submit and TypeText return the reason for a refusal, so the cases can check the exact reason
    // and not just that some text appeared.
    EXPECT_EQ(popup->Submit(), R::Empty);
    EXPECT_FALSE(popup->_uiTextMessage->text.empty()) << "an empty code says so";
    EXPECT_TRUE(sent.empty());
    // The longest text would fit on its own; it is too long because "we" is typed before it, two
    // characters over. The literal with \x01 is split in two because c and d are hex digits and
    // would otherwise be read as part of the escape.
    struct Case {
        const char* what;
        std::string typed;
        R refusal;
    } cases[] = {
        {"too long", std::string(PopUpExchange::MaxCodeLength, 'x'), R::TooLong},
        {"control characters", "ab\x01" "cd", R::BadCharacters},
        {"a tab", "ab\tcd", R::BadCharacters},
        {"Cyrillic", "код", R::BadCharacters},
        {"Arabic", "رمز", R::BadCharacters},
        {"Greek", "κωδ", R::BadCharacters},
        {"Chinese", "礼包", R::BadCharacters},
        {"an emoji", "\xf0\x9f\x8e\x81", R::BadCharacters},
        {"punctuation", "ab-cd", R::BadCharacters},
    };
    ASSERT_EQ(popup->TypeText("we"), R::None);
    for (const auto& c : cases) {
        EXPECT_EQ(popup->TypeText(c.typed), c.refusal) << c.what;
        // Nothing is taken up to the first bad character: "ab-cd" after "we" leaves "we", not
        // "weab".
        EXPECT_EQ(popup->Code(), "we") << c.what << ": what was typed before stays";
        EXPECT_FALSE(popup->_uiTextMessage->text.empty()) << c.what << ": the reason is shown";
    }
    // Here capitals are lowered, giving "we" + "lcome7", while the key input in the first test
    // ignores "A".
    EXPECT_EQ(popup->TypeText("LCOME7"), R::None) << "capitals are their small letters";
    EXPECT_TRUE(popup->_uiTextMessage->text.empty()) << "a good input clears the reason";
    EXPECT_EQ(popup->Submit(), R::None);
    EXPECT_EQ(sent, std::vector<std::string>{"welcome7"});

    // The test puts no code into the message; the one recorded as redeemed is the "welcome7"
    // submitted just before.
    Brantle::Event::EventCenter::Instance().Notice(Brantle::Event::EventID::ExchangedSuccess, Qelto::ExchangedSuccessMessage{});
    EXPECT_TRUE(PopUpExchange::IsRedeemed("welcome7"));
    EXPECT_EQ(engine::Preferences::GetString(PopUpExchange::REDEEMED_CODES_KEY).find("welcome7"), std::string::npos)
        << "only digests of the codes are kept";
    // The success message closed the pop-up, and opening it again empties the code, so the whole
    // word is typed afresh.
    popup->Open(true);
    popup->TypeText("welcome7");
    EXPECT_EQ(popup->Submit(), R::AlreadyRedeemed);
    EXPECT_EQ(sent.size(), 1u) << "the used code is not sent again";
    popup->TypeText("8");
    EXPECT_EQ(popup->Submit(), R::None) << "another code goes out";
    // A damaged list is read as empty and written again.
    engine::Preferences::SetString(PopUpExchange::REDEEMED_CODES_KEY, "{not json");
    // Overwriting the list lost the digest, so the code refused a few lines above counts as unused
    // again. Broken text must lead to that answer and not to an exception.
    EXPECT_FALSE(PopUpExchange::IsRedeemed("welcome7"));
}

}  // namespace
