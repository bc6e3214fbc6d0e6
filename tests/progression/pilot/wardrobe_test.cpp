// The pilot's wardrobe over the shipped skins: rows by set, the hidden helm, Random and the scroll
// position at the edges, and the interface pilot's detail images.
#include "tests/progression/missions/MissionsFixture.h"

#include "data/catalogue/RoverPartsManager.h"
#include "engine/kernel/Template.h"
#include "progression/pilot/PilotWardrobe.h"
#include "ui/FlowBridge.h"
#include "ui/widgets/Widgets.h"

namespace missions_test {

using Zelv::Data::SkinPartClothes;
using Zelv::UI::PilotSkinWindowGroup;
using Zelv::UI::SkinPartSelectorUI;
using SelState = SkinPartSelectorUI::ClothesPartState;
using Worn = std::map<SkinPartClothes, std::string>;

// The tests that look at rows store owned and worn skins with Own, then call group->Open(), and
// read rows and selections after that. A change to the progress made while the group is open is
// likewise followed by another Open before it is checked.
class Wardrobe : public MissionsTest {
protected:
    // Both pointers are borrowed from the object instantiated under canvas; nothing in the fixture
    // deletes them.
    Zelv::UI::PilotInfoWindow* window = nullptr;
    PilotSkinWindowGroup* group = nullptr;
    void SetUp() override {
        MissionsTest::SetUp();
        // The component types are registered before the template is instantiated, because the
        // GetComponent calls below look for them on the result.
        Zelv::UI::RegisterComponents();
        Zelv::UI::RegisterWidgetComponents();
        Zelv::UI::RegisterPilotComponents();
        auto* o = engine::InstantiateTemplate(Zelv::UI::PILOT_INFO_WINDOW_ADDRESS, canvas);
        // A failed ASSERT in SetUp makes gtest skip the test body, which is why the tests use
        // group without checking it again.
        ASSERT_NE(o, nullptr);
        o->SetActive(true);
        window = o->GetComponent<Zelv::UI::PilotInfoWindow>();
        ASSERT_NE(window, nullptr);
        group = window->_clothesWindowGroup.Get();
        ASSERT_NE(group, nullptr);
    }
    // Replaces both stored values outright. The worn set is not compared with the owned ids, so a
    // test can wear something the player does not own, as the "astro" case does.
    static void Own(std::vector<std::string> ids, const Worn& worn) {
        Progress().AvailablePilotSkins.SetValue(std::move(ids));
        Progress().PilotSkin.SetValue(worn);
    }
    // Suit("rookie") gives pilot_rookie_helm, pilot_rookie_chest and pilot_rookie_pants. The ids
    // are only joined together, with no catalogue lookup, so a misspelt set name is not noticed
    // here.
    static Worn Suit(const std::string& set) {
        return {{SkinPartClothes::Helm, "pilot_" + set + "_helm"}, {SkinPartClothes::Chest, "pilot_" + set + "_chest"},
                {SkinPartClothes::Pants, "pilot_" + set + "_pants"}};
    }
    // Lists three ids a set, one set after the other: {"rookie", "desert"} gives six ids with the
    // rookie ones first. The tests rely on this order when they take row 0 as rookie and row 1 as
    // desert.
    static std::vector<std::string> Sets(std::initializer_list<const char*> sets) {
        std::vector<std::string> ids;
        for (auto* s : sets)
            for (auto* slot : {"helm", "chest", "pants"}) ids.push_back(std::string("pilot_") + s + "_" + slot);
        return ids;
    }
    // at() throws when the row does not exist, so a list that came out too short fails the test
    // instead of reading past its end.
    SkinPartSelectorUI* Helm(size_t row) const { return group->_uiSkinVariants.at(row)->HelmetSelector(); }
};

TEST_F(Wardrobe, RowsFollowTheLongestListAndAnEmptySlotStaysHidden) {
    // Two helms of two sets and one chest of the first: the helms order the rows.
    Own({"pilot_rookie_helm", "pilot_desert_helm", "pilot_rookie_chest"}, Suit("rookie"));
    group->Open();
    // A row is named by the id without its slot: pilot_desert_helm belongs to pilot_desert. Two
    // helms against one chest and no pants make two rows.
    EXPECT_EQ(group->SetNames(), (std::vector<std::string>{"pilot_rookie", "pilot_desert"}));
    auto* row1 = group->_uiSkinVariants.at(1).Get();
    EXPECT_EQ(Helm(1)->SkinDataItem->ID(), "pilot_desert_helm");
    // The desert row has a helm but no owned chest, so its chest button is switched off while the
    // row itself stays.
    EXPECT_FALSE(row1->ChestSelector()->GetGameObject()->ActiveSelf());
    // The rookie chest is both owned and worn, so it opens as the selected one although no pants
    // are owned.
    EXPECT_EQ(group->_uiSkinVariants.at(0)->ChestSelector()->SelectorState, SelState::Selected);
}

TEST_F(Wardrobe, TheHiddenHelmLocksTheHelmsAndAnEarlierPickIsNotApplied) {
    Own(Sets({"rookie", "desert"}), Suit("rookie"));
    group->Open();
    group->OnSkinPartSelect(Helm(1), SkinPartClothes::Helm);  // the desert helm picked, not applied
    ASSERT_EQ(group->_selectedHelm.Get(), Helm(1));
    // Only the helm entry is swapped for the hidden one; chest and pants stay rookie, so what
    // follows comes from the helm alone.
    Worn hacked = Suit("rookie");
    hacked[SkinPartClothes::Helm] = PilotSkinWindowGroup::hackedSkinName;
    Progress().PilotSkin.SetValue(hacked);
    group->Open();
    // Both rows are checked because the lock covers the whole helm column, not just the helm
    // picked before.
    for (size_t row : {0u, 1u}) EXPECT_EQ(Helm(row)->SelectorState, SelState::Locked) << row;
    EXPECT_FALSE(Helm(1)->_selectionMarker->ActiveSelf()) << "a locked button shows no selection";
    // Calls the handler directly on a locked helm. A null selection afterwards shows two things:
    // the desert pick from the first opening is gone, and the locked helm did not take its place.
    group->OnSkinPartSelect(Helm(0), SkinPartClothes::Helm);
    EXPECT_EQ(group->_selectedHelm.Get(), nullptr) << "Apply would store the stale desert helm";
    group->RandomSkinSelect();
    EXPECT_EQ(group->_selectedHelm.Get(), nullptr) << "Random leaves the hidden helm on";
}

TEST_F(Wardrobe, RandomWithOneSuitOrNoHelmToPickKeepsWhatIsWorn) {
    struct Case {
        const char* name;
        std::vector<std::string> owned;
        Worn worn;
    };
    Worn hacked = Suit("rookie");
    hacked[SkinPartClothes::Helm] = PilotSkinWindowGroup::hackedSkinName;
    // In the first case every slot has a single candidate. In the second the helm slot has nothing
    // to draw from besides the hidden helm, while chest and pants still have one item each.
    const Case cases[] = {
        {"one suit", Sets({"rookie"}), Suit("rookie")},
        {"only the hidden helm", {PilotSkinWindowGroup::hackedSkinName, "pilot_rookie_chest", "pilot_rookie_pants"}, hacked},
    };
    for (const auto& c : cases) {
        // Both cases run on the same group, so the second opening also has to replace the rows and
        // selections left by the first.
        Own(c.owned, c.worn);
        group->Open();
        // Several draws in a row, since a single one could keep the right chest by chance.
        for (int i = 0; i < 5; ++i) group->RandomSkinSelect();
        auto* chest = group->_selectedChest.Get();
        ASSERT_NE(chest, nullptr) << c.name;
        EXPECT_EQ(chest->SkinDataItem->ID(), "pilot_rookie_chest") << c.name;
    }
}

TEST_F(Wardrobe, TheListOpensOnTheWornSetAndNeverPastItsEnd) {
    struct Case {
        const char* name;
        std::vector<std::string> owned;
        Worn worn;
        float scroll;
    };
    // The expected values are the worn row divided by the last row's index: frost is row 2 of
    // 0..2, giving 2 / 2 = 1, and desert is row 1, giving 0.5. A set that is not in the list opens
    // at the start, and a single row gives 0 where the division would be by zero.
    const Case cases[] = {
        {"worn set last of three", Sets({"rookie", "desert", "frost"}), Suit("frost"), 1.f},
        {"worn set second of three", Sets({"rookie", "desert", "frost"}), Suit("desert"), 0.5f},
        {"worn set not owned", Sets({"rookie", "desert"}), Suit("astro"), 0.f},
        {"one set", Sets({"rookie"}), Suit("rookie"), 0.f},
    };
    for (const auto& c : cases) {
        Own(c.owned, c.worn);
        group->Open();
        EXPECT_FLOAT_EQ(group->OpenedScrollPosition(), c.scroll) << c.name;
    }
}

// Opening brings the rows in one after another and each row then its slot buttons; a row already
// passed to the left is not animated, one waiting right of the centre is.
TEST_F(Wardrobe, RowsAndTheirButtonsComeInOnOpening) {
    using Rect = engine::ui::Rect;
    // Rects are x, y, width, height. What decides is whether the row's right edge lies beyond the
    // screen's left one: -150 + 150 = 0 only touches it and does not appear, while 1500 lies past
    // the right edge and still does.
    const Rect screen{0, 0, 1280, 720};
    struct Case {
        const char* what;
        Rect row;
        bool appears;
    } cases[] = {
        {"on screen", {100, 100, 150, 400}, true},
        {"cut by the right edge", {1200, 100, 150, 400}, true},
        {"off screen to the right", {1500, 100, 150, 400}, true},
        {"off screen to the left", {-400, 100, 150, 400}, false},
        {"touching the left edge from outside", {-150, 100, 150, 400}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(PilotSkinWindowGroup::RowAppears(c.row, screen), c.appears) << c.what;

    Own(Sets({"rookie", "desert", "frost"}), Suit("rookie"));
    group->Open();
    // The cast is unchecked and relies on the component being an AnimationItemListAppear. Its
    // alpha tells how far the fade has come, with 1 for fully shown.
    auto alpha = [](engine::Component* appear) {
        return static_cast<Zelv::UI::AnimationItemListAppear*>(appear)->_canvasGroup->alpha;
    };
    auto* row0 = group->_uiSkinVariants.at(0).Get();
    auto* row2 = group->_uiSkinVariants.at(2).Get();
    // Two frames let the first animations start but are too few for the last row or for a row's
    // buttons to finish.
    Frames(2);
    EXPECT_LT(alpha(row2->_appearAnimation.Get()), 1.f) << "the last row waits for the ones before it";
    EXPECT_LT(alpha(row0->HelmetSelector()->_appearAnimation.Get()), 1.f) << "a row's buttons wait for the row";
    // This has to outlast the whole staggered sequence, rows and buttons together; a longer delay
    // between rows may need more time here.
    Seconds(2);
    for (auto& row : group->_uiSkinVariants) {
        EXPECT_FLOAT_EQ(alpha(row->_appearAnimation.Get()), 1.f);
        for (auto* sel : {row->HelmetSelector(), row->ChestSelector(), row->PantsSelector()})
            EXPECT_FLOAT_EQ(alpha(sel->_appearAnimation.Get()), 1.f);
    }
    // Opening again while it plays starts over without leaving anything half shown.
    group->Open();
    // One frame between the two openings leaves the first run part-way, which is the state the
    // restart has to cope with.
    Frames(1);
    group->Open();
    Seconds(2);
    EXPECT_FLOAT_EQ(alpha(row2->PantsSelector()->_appearAnimation.Get()), 1.f);
    // The position is checked besides the alpha: a restart that took a half-moved button's place
    // as its resting place would end fully visible but off zero.
    EXPECT_FLOAT_EQ(engine::ui::RectOf(row2->PantsSelector()->_appearAnimation->GetGameObject())->anchoredPosition.y, 0.f);
}

TEST_F(Wardrobe, PilotFitScaleAndOneDetailImageAnElement) {
    using Zelv::UI::PilotSkinnerUI;
    // The smaller of the two ratios wins: 100 / 40 = 2.5 by width against 100 / 20 = 5 by height,
    // so the sprite fits without being cropped.
    EXPECT_FLOAT_EQ(PilotSkinnerUI::FitScale({40, 20}, {100, 100}), 2.5f) << "wide sprite in a square: by width";
    EXPECT_FLOAT_EQ(PilotSkinnerUI::FitScale({20, 40}, {100, 100}), 2.5f) << "tall sprite: by height";
    // A sprite without a size keeps scale 1 instead of dividing by zero.
    EXPECT_FLOAT_EQ(PilotSkinnerUI::FitScale({0, 0}, {100, 100}), 1.f);

    auto* pilot = group->_mainPilotSkinner.Get();
    ASSERT_NE(pilot, nullptr);
    auto& skins = Zelv::Data::SkinsManager::Instance();
    // Counts active children only, so a detail image that is switched off under the head does not
    // count as shown.
    auto head = [&] {
        int active = 0;
        for (auto* child : pilot->_headSR->GetGameObject()->Children()) active += child->ActiveSelf();
        return active;
    };
    pilot->ApplySkin(*skins.GetGameItemByID("pilot_desert_helm"));
    EXPECT_EQ(head(), 1);
    pilot->ApplyDetails(*skins.GetGameItemByID("pilot_frost_helm"));  // a second detail on the head, its parts not cleared
    EXPECT_EQ(head(), 1) << "the earlier visor is not left on show";
    pilot->ApplySkin(*skins.GetGameItemByID("pilot_rookie_helm"));
    EXPECT_EQ(head(), 0);
    // One image in the pool after desert, frost and rookie means the frost detail did not leave a
    // second image behind.
    EXPECT_EQ(pilot->_detailsPool.size(), 1u);
    pilot->ApplySkin(*skins.GetGameItemByID("pilot_astro_helm"));
    EXPECT_EQ(head(), 1);
    EXPECT_EQ(pilot->_detailsPool.size(), 0u) << "the pooled image is used again";
}

}  // namespace missions_test

namespace missions_test {

TEST_F(MissionsTest, ProfileCardSumsTheMissionsDistanceAndFollowsTheName) {
    Zelv::UI::RegisterComponents();
    Zelv::UI::RegisterWidgetComponents();
    Zelv::UI::RegisterPilotComponents();
    auto* o = engine::InstantiateTemplate(Zelv::UI::PILOT_STATS_WINDOW_ADDRESS, canvas);
    ASSERT_NE(o, nullptr);
    auto* card = o->GetComponent<Zelv::UI::PilotStatsWindow>();
    ASSERT_NE(card, nullptr);
    Stars({{"l1_m1", 3}, {"l1_m2", 1}});
    auto& missions = Progress().CompanyMissions.MutableValue();
    // 1200.6 + 300 = 1500.6 is shown as 1500: the fraction is cut, where rounding would give 1501.
    // The lookups dereference what Find returns, so both missions must be in the list by now.
    missions.Find("l1_m1")->get()->TotalMileage = 1200.6f;
    missions.Find("l1_m2")->get()->TotalMileage = 300.f;
    card->Open(true);
    Seconds(0.5);
    EXPECT_EQ(card->_nameField->GetText(), "Player") << "no name stored yet";
    EXPECT_EQ(card->_distanceValue->text, "1500 米");
    // Both numbers are read from the progress and the catalogue, so the check holds however many
    // parts are shipped.
    EXPECT_EQ(card->_partsValue->text,
              std::to_string(Progress().RoverParts.Value().size()) + "/" +
                  std::to_string(Zelv::Data::RoverPartsManager::Instance().GetAllPartsCount()));
    card->OnNameEdited("Rika");
    Frames(2);
    EXPECT_EQ(card->_nameField->GetText(), "Rika");
    EXPECT_EQ(engine::Preferences::GetString("ProfileName", ""), "Rika");
    card->_closeButton->Press();
    Seconds(0.5);
    EXPECT_FALSE(card->IsActive());
}

}  // namespace missions_test

namespace missions_test {

// The name typed into the card: a tap focuses the field, typed text past the limit or unprintable is
// not taken, Return stores the name; a name of spaces only changes nothing.
TEST_F(MissionsTest, ProfileCardNameIsTypedWithinItsRules) {
    Zelv::UI::RegisterComponents();
    Zelv::UI::RegisterWidgetComponents();
    Zelv::UI::RegisterPilotComponents();
    auto* o = engine::InstantiateTemplate(Zelv::UI::PILOT_STATS_WINDOW_ADDRESS, canvas);
    ASSERT_NE(o, nullptr);
    auto* card = o->GetComponent<Zelv::UI::PilotStatsWindow>();
    card->Open(true);
    Seconds(0.5);
    auto* field = card->_nameField.Get();
    ASSERT_NE(field, nullptr);
    // The cases run in order on one field and one profile, and the last depends on the one before
    // it: three spaces leave "Kai" stored. "Astronaut Extrao" is 16 characters, which is the
    // limit.
    struct Case {
        const char* what;
        std::string typed;
        std::string stored;
    } cases[] = {
        {"a plain name", "Nova", "Nova"},
        {"control characters and a line break are dropped", "Ri\x01k\ta\n", "Rika"},
        {"cut at the limit", "Astronaut Extraordinaire", "Astronaut Extrao"},
        {"other scripts are names too", "Лиса 小狐", "Лиса 小狐"},
        {"spaces around it are dropped", "  Kai  ", "Kai"},
        {"only spaces: the name stays", "   ", "Kai"},
    };
    for (const auto& c : cases) {
        // Each round takes the whole path: focus, empty the field, type, then leave the field,
        // which is what stores the name.
        field->ActivateInputField();
        ASSERT_TRUE(field->IsFocused()) << c.what;
        while (!field->GetText().empty()) field->Backspace();
        field->Type(c.typed);
        field->DeactivateInputField();
        // The name lives in three places, the preferences, the progress and the field itself, and
        // all three have to agree after an edit.
        EXPECT_EQ(engine::Preferences::GetString("ProfileName", ""), c.stored) << c.what;
        EXPECT_EQ(Progress().PlayerName.Value(), c.stored) << c.what;
        EXPECT_EQ(field->GetText(), c.stored) << c.what << ": the field shows the stored name";
    }
    // An edit still open when the card closes is kept.
    field->ActivateInputField();
    // The field is not emptied this time, so "!" is added to the "Kai" left by the last case.
    // Close is called without leaving the field first and has to store the edit itself.
    field->Type("!");
    card->Close();
    EXPECT_EQ(Progress().PlayerName.Value(), "Kai!");
    EXPECT_FALSE(field->IsFocused());
}

}  // namespace missions_test
