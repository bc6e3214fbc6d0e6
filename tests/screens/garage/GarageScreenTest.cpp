// The garage screen driven by pointer events: parts dragged from the lists onto the grid, turned,
// mirrored and dragged back; the task list's packages; the play button and its refusals.
#include "tests/screens/garage/GarageScreenFixture.h"

#include "core/toolkit/TextPresets.h"
#include "data/catalogue/GameSetting.h"
#include "data/profile/Wallet.h"

namespace garage_screen_test {

using Zelv::Garage::ConstructorScreenState;
using Zelv::Garage::PartsCategorySelectUI;
using Zelv::Garage::ScrollPartMoverUI;
using Zelv::Presets::InGameText;
using Zelv::Presets::TextPresets;

class Garage : public GarageScreenTest {
protected:
    // Empties the grid but for the cockpit and shows the list holding the part.
    ScrollPartMoverUI* OpenListOf(const std::string& id) {
        Tap(Center(screen->_partsButton.Get()));
        EXPECT_EQ(screen->State(), ConstructorScreenState::Parts);
        PartsCategorySelectUI* section = screen->SectionOf(id);
        EXPECT_NE(section, nullptr) << id;
        if (!section) return nullptr;
        if (!section->IsOpen()) Tap(Center(section->_header.Get()));
        Seconds(0.5);
        EXPECT_TRUE(section->IsOpen());
        return screen->CardOf(id);
    }
    RoverModelElement* PlacedPart(const std::string& id) const {
        for (RoverModelElement* p : grid->Parts())
            if (p->ID() == id) return p;
        return nullptr;
    }
    Vector2 UiOf(RoverModelElement* part) const {
        const auto b = part->PolygonWorldBounds();
        return Zelv::Garage::InterfacePoint(C::StandInCamera().WorldToScreenPoint({b.center.x, b.center.y}));
    }
};

TEST_F(Garage, APartIsDraggedFromItsListOntoTheGridTurnedMirroredAndDraggedBack) {
    grid->DeleteRoverConstruction();
    Seconds(1);
    ASSERT_EQ(grid->Parts().size(), 1u);  // the cockpit stays
    ScrollPartMoverUI* card = OpenListOf(kBattery);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->Count(), 1);

    // Not yet seen: a drag pulls nothing until the "new" marker is tapped.
    Drag(Center(card), Ui(-3, 1));
    EXPECT_EQ(OnGrid(kBattery), 0);
    Tap(Center(card->_newMarker.Get()));
    EXPECT_TRUE(card->IsSeen());

    Drag(Center(card), Ui(-3, 1));
    EXPECT_EQ(OnGrid(kBattery), 1);
    EXPECT_EQ(card->Count(), 0);
    RoverModelElement* battery = PlacedPart(kBattery);
    ASSERT_NE(battery, nullptr);
    Seconds(0.5);

    // A tap turns a part that may turn, and mirrors one that may only be mirrored.
    Tap(UiOf(battery));
    EXPECT_TRUE(grid->IsRotateActive() || battery->RotateAngle() != 0);
    Seconds(0.5);
    EXPECT_NE(battery->RotateAngle(), 0);
    RoverModelElement* cockpit = PlacedPart(kCockpit);
    ASSERT_NE(cockpit, nullptr);
    Tap(UiOf(cockpit));
    Seconds(0.5);
    EXPECT_NEAR(cockpit->FlipPosition().x, -1, 1e-4);

    // Dragged back over the list, it leaves the grid and its copy is free again.
    Drag(UiOf(battery), Center(card), 8);
    Seconds(1);
    EXPECT_EQ(OnGrid(kBattery), 0);
    EXPECT_EQ(PlacedPart(kBattery), nullptr);
    EXPECT_EQ(card->Count(), 1);
}

TEST_F(Garage, TheSeenPartRewardIsCreditedOnceAndAnUnseenLockedCardIgnoresPresses) {
    ScrollPartMoverUI* card = OpenListOf(kBattery);
    ASSERT_NE(card, nullptr);
    auto& coins = Zelv::GameCurrency::CurrencyManager::GetCurrency(Zelv::GameCurrency::CurrencyTypes::COINS);
    const int before = coins.RealBalance();
    const int reward = Zelv::Data::GameSetting::GetSeemPartReward(Zelv::Data::RarityType::Common).Price;
    ASSERT_GT(reward, 0);
    Tap(Center(card->_newMarker.Get()));
    EXPECT_EQ(coins.RealBalance(), before + reward);
    EXPECT_FALSE(card->_newMarker->ActiveSelf());
    card->MarkPartAsShown();
    EXPECT_EQ(coins.RealBalance(), before + reward);

    // A part not owned is listed locked: greyed, no pull.
    PartsCategorySelectUI* section = screen->SectionOf(kBattery);
    ScrollPartMoverUI* locked = nullptr;
    for (auto& c : section->Cards())
        if (c.Get() && c->GetGameObject()->ActiveSelf() && !c->IsOwned()) locked = c.Get();
    ASSERT_NE(locked, nullptr);
    EXPECT_TRUE(locked->_lockMarker->ActiveSelf());
    const size_t parts = grid->Parts().size();
    Drag(Center(locked), Ui(-4, 1));
    EXPECT_EQ(grid->Parts().size(), parts);
}

TEST_F(Garage, TheTaskListCountsMissingPackagesAndFreesAnItemWhenItsPackageLeavesTheGrid) {
    auto* list = screen->_taskList.Get();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->AvailablePackages().size(), 1u);  // the first mission carries one crate
    EXPECT_EQ(list->MissingCount(), 1);
    auto* item = list->AvailablePackages()[0].Get();

    Drag(Center(item->PartMover()), Ui(0, -2.5f), 8);
    EXPECT_EQ(OnGrid(kCrate), 1);
    EXPECT_EQ(list->MissingCount(), 0);
    EXPECT_NE(list->GetTaskUiHomePosition(kCrate), Vector2(0, 0));

    // Back off the grid: it flies to its item, which is free again.
    RoverModelElement* crate = PlacedPart(kCrate);
    ASSERT_NE(crate, nullptr);
    Seconds(0.5);
    const auto b = crate->PolygonWorldBounds();
    Drag(Zelv::Garage::InterfacePoint(C::StandInCamera().WorldToScreenPoint({b.center.x, b.center.y})), Center(item->PartMover()), 8);
    Seconds(1);
    EXPECT_EQ(OnGrid(kCrate), 0);
    EXPECT_EQ(list->MissingCount(), 1);
}

TEST_F(Garage, TwoCratesOfOneMissionAreTakenFirstOnesFirst) {
    auto* list = screen->_taskList.Get();
    Place(kCrate, 0, -2.5f);
    list->SetItems({kCrate, kCrate});
    ASSERT_EQ(list->AvailablePackages().size(), 2u);
    EXPECT_TRUE(list->AvailablePackages()[0]->IsTaken());
    EXPECT_FALSE(list->AvailablePackages()[1]->IsTaken());
    EXPECT_EQ(list->MissingCount(), 1);
    // The grid's count falling while no item is taken changes nothing.
    list->UpdatePartLeftCount("pp_sand_bomb", 0);
    list->SetItems({});
    EXPECT_EQ(list->MissingCount(), 0);
}

TEST_F(Garage, APackageTakenOffInTheListsFirstFrameFreesItsItem) {
    auto* list = screen->_taskList.Get();
    RoverModelElement* crate = Place(kCrate, 0, -2.5f);
    Seconds(0.5);
    list->GetGameObject()->SetActive(false);
    list->GetGameObject()->SetActive(true);
    list->SetItems({kCrate});
    ASSERT_EQ(list->MissingCount(), 0);
    grid->StartDnD(crate);
    grid->PutOutZone();
    Seconds(1);
    EXPECT_EQ(OnGrid(kCrate), 0);
    EXPECT_EQ(list->MissingCount(), 1);
}

TEST_F(Garage, ThePlayButtonSaysWhyTheRoverCannotRaceAndStartsTheRaceWhenItCan) {
    auto& hosts = C::StandInConstructorHosts();
    const int requests = hosts.gameSceneRequests;
    auto* play = screen->_playButton.Get();
    struct Case {
        const char* what;
        std::function<void()> arrange;
        InGameText refusal;
    };
    const Case cases[] = {
        {"no package", [] {}, InGameText::MISSING_CARGO},
        {"turning", [&] { grid->RotateRME(PlacedPart(kBattery)); }, InGameText::CONSTRUCTOR_NEED_WAIT},
        {"no battery", [&] { grid->DeleteRoverConstruction(); Seconds(1); }, InGameText::MISSING_BATTERY},
    };
    for (const Case& c : cases) {
        c.arrange();
        Tap(Center(play));
        EXPECT_EQ(screen->LastRefusal(), TextPresets::GetLocalization(c.refusal)) << c.what;
        EXPECT_EQ(hosts.gameSceneRequests, requests) << c.what;
        Seconds(0.5);
    }
    EXPECT_FALSE(screen->PlayLooksActive());  // grey, yet it answered every tap

    Place(kBattery, -3, 1);
    Place(kCrate, 0, -2.5f);
    Seconds(0.5);
    Tap(Center(play));
    EXPECT_EQ(screen->LastRefusal(), "");
    EXPECT_EQ(hosts.gameSceneRequests, requests + 1);
    EXPECT_TRUE(screen->PlayLooksActive());
}

TEST_F(Garage, TheBackdropLightsTheCellsUnderPartsAndMovesTheCentreOfMassMarks) {
    auto* backdrop = screen->Backdrop();
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->CellCount(), 12 * 7);
    const int lit = backdrop->LitCount();
    EXPECT_GT(lit, 0);
    grid->DeleteRoverConstruction();
    Seconds(1);
    EXPECT_LT(backdrop->LitCount(), lit);
    Frames(2);
    const auto com = grid->CenterOfMass().Value();
    EXPECT_NEAR(backdrop->MarkerPoint().x, com.x, 1e-3);
    EXPECT_NEAR(backdrop->MarkerPoint().y, com.y, 1e-3);
}

TEST_F(Garage, RebuildingAListKeepsOneCountHandlerPerCardAndHidesCardsItNoLongerHolds) {
    PartsCategorySelectUI* section = screen->SectionOf(kBattery);
    ASSERT_NE(section, nullptr);
    for (int i = 0; i < 3; ++i) section->UpdateData({Zelv::Data::RoverPartCategories::Battery});
    for (auto& c : section->Cards()) EXPECT_EQ(c->OnCountUpdate.Count(), 1u) << c->partID;
    const size_t batteries = section->Cards().size();
    section->UpdateData({Zelv::Data::RoverPartCategories::Cockpit, Zelv::Data::RoverPartCategories::Battery});
    EXPECT_GT(section->Cards().size(), batteries);
    section->UpdateData({Zelv::Data::RoverPartCategories::Battery});
    int shown = 0;
    for (auto& c : section->Cards()) shown += c->GetGameObject()->ActiveSelf();
    EXPECT_EQ(size_t(shown), batteries);
    EXPECT_EQ(section->Card(kCockpit), nullptr);
}

TEST(GarageBackdrop, CellsLightInsideOutlinesAndNearConnectionCircles) {
    const std::vector<Vector2> square{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    struct Case {
        Vector2 p;
        bool inside;
    } cases[] = {{{1, 1}, true}, {{1.9f, 0.1f}, true}, {{2.1f, 1}, false}, {{-0.1f, 1}, false}, {{1, 2.5f}, false}};
    for (const Case& c : cases) EXPECT_EQ(Zelv::Garage::PolygonContains(square, c.p), c.inside) << c.p.x << "," << c.p.y;
    EXPECT_FALSE(Zelv::Garage::PolygonContains({}, {0, 0}));
}

}  // namespace garage_screen_test
