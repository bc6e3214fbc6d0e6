// The garage screen driven by pointer events: parts dragged from the lists onto the grid, turned,
// mirrored and dragged back; the task list's packages; the play button and its refusals.
#include "tests/screens/garage/GarageScreenFixture.h"

#include "core/toolkit/TextPresets.h"
#include "data/catalogue/GameSetting.h"
#include "data/catalogue/RoverPartsManager.h"
#include "data/profile/UserProgress.h"
#include "data/profile/Wallet.h"
#include "engine/reactive/LoopInstall.h"
#include "engine/render/Camera.h"
#include "race/track/CameraManager.h"
#include "rewards/UIFx.h"

namespace garage_screen_test {

using Zelv::Garage::ConstructorScreenStateType;
using Zelv::Garage::PartsCategorySelectUI;
using Zelv::Garage::ScrollPartMoverUI;
using Zelv::Presets::InGameText;
using Zelv::Presets::TextPresets;

class Garage : public GarageScreenTest {
protected:
    // Empties the grid but for the cockpit and shows the list holding the part.
    ScrollPartMoverUI* OpenListOf(const std::string& id) {
        // The card's place on screen is only useful once the lists are showing, so the parts tab
        // is tapped before the section is looked for.
        Tap(Center(screen->_partsButton.Get()));
        EXPECT_EQ(screen->ConstructorScreenState(), ConstructorScreenStateType::Parts);
        PartsCategorySelectUI* section = screen->SectionOf(id);
        EXPECT_NE(section, nullptr) << id;
        if (!section) return nullptr;
        // Only a closed section's header is tapped, so one that is already open is left alone. The
        // half second lets it unfold before callers read card positions.
        if (!section->IsOpen()) Tap(Center(section->_header.Get()));
        Seconds(0.5);
        EXPECT_TRUE(section->IsOpen());
        // May be null when the section has no card for the part, so callers assert on the result
        // before using it.
        return screen->CardOf(id);
    }
    RoverModelElement* PlacedPart(const std::string& id) const {
        // With several copies of one part on the grid, the first in the grid's order is returned.
        for (RoverModelElement* p : grid->Parts())
            if (p->ID() == id) return p;
        return nullptr;
    }
    Vector2 UiOf(RoverModelElement* part) const {
        const auto b = part->PolygonWorldBounds();
        return Zelv::Garage::InterfacePoint(C::StandInCamera().WorldToScreenPoint({b.center.x, b.center.y}));
    }
};

// With the camera rig following the grid, the grid is drawn exactly over the screen's grid picture,
// which keeps its full size on wide screens and shrinks on narrower ones, never below a 1080-wide fit.
TEST_F(Garage, TheGridFillsItsPictureAtEveryScreenSize) {
    auto* rig = Zelv::Track::CameraManager::Ensure();
    rig->SelectCamera(Zelv::Flow::GameCameras::RoverConstructor);
    rig->SetCameraTarget(Zelv::Flow::GameCameras::RoverConstructor, grid->GetTransform());
    struct Case {
        Vector2 screenSize;
        float scale;
    };
    // The picture is expected to be 420 high times the scale: 420 on the first two screens, about
    // 379 at 0.9035 and about 356 at 0.8471.
    const Case cases[] = {
        {{1280, 720}, 1}, {{2400, 1080}, 1}, {{1600, 1000}, 0.9035f}, {{1024, 768}, 0.8471f},
    };
    for (const Case& c : cases) {
        eui::Screen::SetSizeOverride(c.screenSize);
        // Started again for each size, so that the scale and the picture bounds read below belong
        // to the size just set.
        screen->StartRoutine(RoverConstructorScreen::WaitUiRectsInit(screen, false));
        Seconds(4);  // the camera's damping settles
        EXPECT_NEAR(screen->_gridCanvasScalerOverrider->ScaleFactor, c.scale, 1e-3f) << c.screenSize.x;
        const auto picture = screen->_uiImageGrid->WorldBounds();
        EXPECT_NEAR(picture.height, 420 * c.scale, 0.5f) << c.screenSize.x;
        // The grid's world corners on screen, y up like the interface.
        auto* camera = rig->MainCamera();
        const auto& b = grid->WorldGridBounds();
        // A viewport point is a fraction of the screen, so 0.5 across a width of 1280 becomes 640.
        // This puts the grid's corners in the same units as the picture's bounds.
        auto onScreen = [&](float x, float y) {
            const auto v = camera->WorldToViewportPoint({x, y, 0});
            return Vector2{v.x * c.screenSize.x, v.y * c.screenSize.y};
        };
        const Vector2 lo = onScreen(b.center.x - b.size.x / 2, b.center.y - b.size.y / 2);
        const Vector2 hi = onScreen(b.center.x + b.size.x / 2, b.center.y + b.size.y / 2);
        // The camera keeps the aspect of its drawable here, so across only the centre is compared;
        // the picture has the grid's own proportions.
        EXPECT_NEAR((lo.x + hi.x) / 2, picture.Center().x, 1.5f) << c.screenSize.x;
        EXPECT_NEAR(lo.y, picture.yMin(), 1.5f) << c.screenSize.x;
        EXPECT_NEAR(hi.y, picture.yMax(), 1.5f) << c.screenSize.x;
        // The width is checked through the proportions instead: together with the matching lower
        // and upper edges, an equal ratio fixes how wide the picture is.
        EXPECT_NEAR(picture.width / picture.height, b.size.x / b.size.y, 1e-3f);
    }
}

TEST_F(Garage, APartIsDraggedFromItsListOntoTheGridTurnedMirroredAndDraggedBack) {
    grid->DeleteRoverConstruction();
    // Removal gets a second of frames before the parts are counted.
    Seconds(1);
    ASSERT_EQ(grid->Parts().size(), 1u);  // the cockpit stays
    ScrollPartMoverUI* card = OpenListOf(kBattery);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->Count(), 1);

    // Not yet seen: a drag pulls nothing until the "new" marker is tapped.
    Drag(Center(card), Ui(-3, 1));
    // The refused drag is the same gesture that succeeds below, so the tap on the marker is the
    // only difference between the two outcomes.
    EXPECT_EQ(OnGrid(kBattery), 0);
    Tap(Center(card->_newButton.Get()));
    EXPECT_TRUE(card->IsPartShown());

    Drag(Center(card), Ui(-3, 1));
    // The one copy moves from the card to the grid: 0 to 1 here, and 1 to 0 on the card.
    EXPECT_EQ(OnGrid(kBattery), 1);
    EXPECT_EQ(card->Count(), 0);
    RoverModelElement* battery = PlacedPart(kBattery);
    ASSERT_NE(battery, nullptr);
    Seconds(0.5);

    // A tap turns a part that may turn, and mirrors one that may only be mirrored.
    Tap(UiOf(battery));
    // Just after the tap the turn may still be running, so either a running turn or an angle
    // already changed is accepted. Half a second later the angle itself must differ from 0.
    EXPECT_TRUE(grid->IsRotateActive() || battery->RotateAngle() != 0);
    Seconds(0.5);
    EXPECT_NE(battery->RotateAngle(), 0);
    RoverModelElement* cockpit = PlacedPart(kCockpit);
    ASSERT_NE(cockpit, nullptr);
    Tap(UiOf(cockpit));
    Seconds(0.5);
    // Mirroring shows as an x factor of -1, with the angle not involved.
    EXPECT_NEAR(cockpit->FlipPosition().x, -1, 1e-4);

    // Dragged back over the list, it leaves the grid and its copy is free again.
    Drag(UiOf(battery), Center(card), 8);
    Seconds(1);
    EXPECT_EQ(OnGrid(kBattery), 0);
    // The part is looked up again by its id, because the pointer taken earlier should not be used
    // once the part has left the grid.
    EXPECT_EQ(PlacedPart(kBattery), nullptr);
    EXPECT_EQ(card->Count(), 1);
}

TEST_F(Garage, TheSeenPartRewardIsCreditedOnceAndAnUnseenLockedCardIgnoresPresses) {
    ScrollPartMoverUI* card = OpenListOf(kBattery);
    ASSERT_NE(card, nullptr);
    auto& coins = Zelv::GameCurrency::CurrencyManager::GetCurrency(Zelv::GameCurrency::CurrencyTypes::COINS);
    const int before = coins.RealBalance();
    // The reward is read from the settings for common parts, so the sums below hold only while the
    // battery has that rarity.
    const int reward = Zelv::Data::GameSetting::GetSeemPartReward(Zelv::Data::RarityType::Common).Price;
    ASSERT_GT(reward, 0);
    Tap(Center(card->_newButton.Get()));
    EXPECT_EQ(coins.RealBalance(), before + reward);
    EXPECT_FALSE(card->_newButton->ActiveSelf());
    // The marker is hidden by now, so the method is called directly: marking the part a second
    // time must leave the balance at before + reward.
    card->MarkPartAsShown();
    EXPECT_EQ(coins.RealBalance(), before + reward);

    // A part not owned is listed locked, under the locked heading: faded, no pull.
    PartsCategorySelectUI* section = screen->SectionOf(kBattery);
    // Cards that are switched off or already owned are passed over. If several locked ones are
    // showing, the last is kept.
    ScrollPartMoverUI* locked = nullptr;
    for (auto& c : section->LockedCards())
        if (c.Get() && c->GetGameObject()->ActiveSelf() && !c->IsOwned()) locked = c.Get();
    ASSERT_NE(locked, nullptr);
    EXPECT_TRUE(locked->_lockMarker->ActiveSelf());
    EXPECT_FLOAT_EQ(locked->_group->alpha, 0.2f);
    EXPECT_FLOAT_EQ(card->_group->alpha, 1.f);
    EXPECT_TRUE(section->_unavailableTextRect->GetGameObject()->ActiveInHierarchy());
    // The total number of parts is compared rather than the count of one id, so a pull of a
    // different part would be noticed too.
    const size_t parts = grid->Parts().size();
    Drag(Center(locked), Ui(-4, 1));
    EXPECT_EQ(grid->Parts().size(), parts);
}

TEST_F(Garage, TheSeenPartRewardFliesFromTheMarkerAndTheShownBalanceCatchesUpWithTheCredit) {
    // The effects manager is built before the tap, so that it is there when the reward is granted.
    auto* fx = Zelv::UI::Fx::UIFxManager::Build(screen->GetGameObject()->Parent());
    ASSERT_NE(fx, nullptr);
    ScrollPartMoverUI* card = OpenListOf(kBattery);
    ASSERT_NE(card, nullptr);
    auto& coins = Zelv::GameCurrency::CurrencyManager::GetCurrency(Zelv::GameCurrency::CurrencyTypes::COINS);
    // Brings the shown balance level with the real one, so that the gap measured after the tap
    // comes from this reward alone.
    coins.SyncBarBalance();
    const int before = coins.RealBalance();
    const int reward = Zelv::Data::GameSetting::GetSeemPartReward(Zelv::Data::RarityType::Common).Price;
    Tap(Center(card->_newButton.Get()));
    EXPECT_EQ(coins.RealBalance(), before + reward);
    // Credited at once, shown as the coins arrive.
    EXPECT_LT(coins.VisualBalanceChangeAsObservable().Value(), before + reward);
    // Four seconds give the flight time to end. Until then the shown balance lags behind, and
    // afterwards both must be equal.
    Seconds(4);
    EXPECT_EQ(coins.VisualBalanceChangeAsObservable().Value(), before + reward);
}

TEST_F(Garage, AListsHeaderShowsItsNewsThenTheCopiesLeftAndAnArrowWhileAPartCanBeUpgraded) {
    ScrollPartMoverUI* card = OpenListOf(kBattery);
    ASSERT_NE(card, nullptr);
    PartsCategorySelectUI* section = screen->SectionOf(kBattery);
    auto* flag = section->_notificationMark->_flag.Get();
    // The text's parent is checked rather than the text, because the whole count badge is switched
    // on and off.
    auto* count = section->_partsCountText->GetGameObject()->Parent();
    auto* arrow = section->_upgradeArrow->GetGameObject();
    auto* progress = Zelv::Data::UserProgress::Instance();
    auto part = progress->GetRoverPartProgressByID(kBattery);
    ASSERT_NE(part, nullptr);
    part->Count.SetValue(part->Count.Value() + 2);  // two copies left to place
    // The header is given a frame to take in the new count before its marks are read.
    Frames(1);
    // An unseen part: the news flag, never with the count.
    EXPECT_TRUE(flag->GetGameObject()->ActiveInHierarchy());
    EXPECT_FALSE(count->ActiveSelf());
    Tap(Center(card->_newButton.Get()));
    Frames(2);
    EXPECT_FALSE(flag->GetGameObject()->ActiveInHierarchy());
    ASSERT_TRUE(count->ActiveSelf());
    EXPECT_EQ(section->_partsCountText->text, std::to_string(card->Count()));
    EXPECT_GT(card->Count(), 0);

    // The arrow follows the cards held: it is looked at again with a new level.
    EXPECT_FALSE(arrow->ActiveSelf());
    // This takes a copy of the map, but its entries are shared pointers: an existing entry is
    // changed in place, while a new one exists only in the copy until PartCards.SetValue stores
    // it.
    auto cards = progress->PartCards.Value();
    if (auto* c = cards.Find(kBattery))
        (*c)->SetValue(100000);
    else
        cards[kBattery] = std::make_shared<engine::rx::ReactiveProperty<int32_t>>(100000);
    progress->PartCards.SetValue(cards);
    // The level is set to the value it already has, so the arrow can only come from the larger
    // number of cards.
    part->Level.SetValue(part->Level.Value());
    section->UpdatePartUpgradeMarker();
    EXPECT_TRUE(arrow->ActiveSelf());
}

TEST_F(Garage, TheTaskListCountsMissingPackagesAndFreesAnItemWhenItsPackageLeavesTheGrid) {
    auto* list = screen->_uiContainerTasks.Get();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->AvailablePackages().size(), 1u);  // the first mission carries one crate
    EXPECT_EQ(list->MissingCount(), 1);
    // The same item is used for the drag out and the drag back, so it has to stay in the list
    // throughout.
    auto* item = list->AvailablePackages()[0].Get();

    Drag(Center(item->PartMover()), Ui(0, -2.5f), 8);
    EXPECT_EQ(OnGrid(kCrate), 1);
    // One package is asked for and one is now on the grid, so 1 - 1 leaves none missing.
    EXPECT_EQ(list->MissingCount(), 0);
    EXPECT_NE(list->GetTaskUiHomePosition(kCrate), Vector2(0, 0));

    // Back off the grid: it flies to its item, which is free again.
    RoverModelElement* crate = PlacedPart(kCrate);
    ASSERT_NE(crate, nullptr);
    Seconds(0.5);
    const auto b = crate->PolygonWorldBounds();
    // The crate is released over the point the first drag started from, the item's own part mover.
    Drag(Zelv::Garage::InterfacePoint(C::StandInCamera().WorldToScreenPoint({b.center.x, b.center.y})), Center(item->PartMover()), 8);
    Seconds(1);
    EXPECT_EQ(OnGrid(kCrate), 0);
    EXPECT_EQ(list->MissingCount(), 1);
}

TEST_F(Garage, TwoCratesOfOneMissionAreTakenFirstOnesFirst) {
    auto* list = screen->_uiContainerTasks.Get();
    // The crate is on the grid before the list is filled, so SetItems has to match two items
    // against one placed copy: the first is taken, the second stays free, and 2 - 1 = 1 is
    // missing.
    Place(kCrate, 0, -2.5f);
    list->SetItems({kCrate, kCrate});
    ASSERT_EQ(list->AvailablePackages().size(), 2u);
    EXPECT_TRUE(list->AvailablePackages()[0]->IsTaken());
    EXPECT_FALSE(list->AvailablePackages()[1]->IsTaken());
    EXPECT_EQ(list->MissingCount(), 1);
    // The grid's count falling while no item is taken changes nothing.
    list->UpdatePartLeftCount("pp_sand_bomb", 0);
    // The crate is still on the grid here. With no items asked for, nothing counts as missing
    // whatever the grid holds.
    list->SetItems({});
    EXPECT_EQ(list->MissingCount(), 0);
}

TEST_F(Garage, APackageTakenOffInTheListsFirstFrameFreesItsItem) {
    auto* list = screen->_uiContainerTasks.Get();
    RoverModelElement* crate = Place(kCrate, 0, -2.5f);
    Seconds(0.5);
    // Switching the object off and on starts the list afresh, and no frame runs between that and
    // the removal below.
    list->GetGameObject()->SetActive(false);
    list->GetGameObject()->SetActive(true);
    list->SetItems({kCrate});
    ASSERT_EQ(list->MissingCount(), 0);
    // The grid is called directly because Drag runs a frame after the press, which would take the
    // list past its first frame.
    grid->StartDnD(crate);
    grid->PutOutZone();
    Seconds(1);
    EXPECT_EQ(OnGrid(kCrate), 0);
    EXPECT_EQ(list->MissingCount(), 1);
}

TEST_F(Garage, ThePlayButtonSaysWhyTheRoverCannotRaceAndStartsTheRaceWhenItCan) {
    auto& hosts = C::StandInConstructorHosts();
    // The counter belongs to shared hosts, so the checks compare against its value at the start
    // rather than against 0.
    const int requests = hosts.gameSceneRequests;
    auto* play = screen->_uiButtonPlay.Get();
    struct Case {
        const char* what;
        std::function<void()> arrange;
        InGameText refusal;
    };
    // The cases build on one another, so their order matters. The crate is missing in all three:
    // the turning case shows that the wait is reported ahead of the cargo, and the last one that
    // the battery is too. The last case also leaves the grid empty but for the cockpit, which the
    // placing after the loop relies on.
    const Case cases[] = {
        {"no package", [] {}, InGameText::MISSING_CARGO},
        {"turning", [&] { grid->RotateRME(PlacedPart(kBattery)); }, InGameText::CONSTRUCTOR_NEED_WAIT},
        {"no battery", [&] { grid->DeleteRoverConstruction(); Seconds(1); }, InGameText::MISSING_BATTERY},
    };
    for (const Case& c : cases) {
        c.arrange();
        // Tapped straight after arranging, while the turned battery is still moving.
        Tap(Center(play));
        EXPECT_EQ(screen->LastRefusal(), TextPresets::GetLocalization(c.refusal)) << c.what;
        EXPECT_EQ(hosts.gameSceneRequests, requests) << c.what;
        // Lets a turn finish, so that it cannot cause the next case's refusal.
        Seconds(0.5);
    }
    EXPECT_FALSE(screen->PlayLooksActive());  // grey, yet it answered every tap

    // Both things refused above are put back: the battery the last case removed and the crate that
    // was never there.
    Place(kBattery, -3, 1);
    Place(kCrate, 0, -2.5f);
    Seconds(0.5);
    Tap(Center(play));
    EXPECT_EQ(screen->LastRefusal(), "");
    // Exactly one request more than at the start: the refused taps added none, and the accepted
    // one is not counted twice.
    EXPECT_EQ(hosts.gameSceneRequests, requests + 1);
    EXPECT_TRUE(screen->PlayLooksActive());
}

TEST_F(Garage, TheBackdropLightsTheCellsUnderPartsAndMovesTheCentreOfMassMarks) {
    auto* backdrop = screen->BackgroundWindow();
    ASSERT_NE(backdrop, nullptr);
    // Twelve by seven makes 84 cells.
    EXPECT_EQ(backdrop->CellCount(), 12 * 7);
    const int lit = backdrop->LitCount();
    EXPECT_GT(lit, 0);
    grid->DeleteRoverConstruction();
    Seconds(1);
    // Fewer rather than none, because the cockpit stays on the grid and may keep cells lit.
    EXPECT_LT(backdrop->LitCount(), lit);
    Frames(2);
    // Read after the two frames, since the marks take a new point only at the end of a frame.
    const auto com = grid->CenterOfMass().Value();
    EXPECT_NEAR(backdrop->MarkerPoint().x, com.x, 1e-3);
    EXPECT_NEAR(backdrop->MarkerPoint().y, com.y, 1e-3);
}

TEST_F(Garage, ACellLightsWithinStraightLineReachOfAConnectionCircle) {
    auto* backdrop = screen->BackgroundWindow();
    ASSERT_NE(backdrop, nullptr);
    const Vector2 c = backdrop->CellCenter(0);
    // The reach lies between 0.59 and 0.61. The diagonals tell a straight-line distance from a
    // per-axis one: 0.45 and 0.45 are about 0.64 away and stay dark though each is below the
    // reach, while 0.4 and 0.4 are about 0.57 away and light the cell.
    const struct {
        Vector2 offset;
        bool lit;
    } cases[] = {{{0.59f, 0}, true}, {{0, -0.59f}, true}, {{0.61f, 0}, false}, {{0.45f, 0.45f}, false}, {{0.4f, 0.4f}, true}};
    for (const auto& k : cases) {
        // No outlines are passed, so the single connection circle alone decides whether the cell
        // lights.
        backdrop->UpdateCellsFilling({}, {c + k.offset});
        EXPECT_NEAR(backdrop->CellAlpha(0), k.lit ? 0.25f : 0.1f, 0.005) << k.offset.x << "," << k.offset.y;
    }
    // With neither outlines nor circles every cell must go dark, which also shows that the
    // lighting does not pile up from call to call.
    backdrop->UpdateCellsFilling({}, {});
    EXPECT_EQ(backdrop->LitCount(), 0);
    // The cell list read again from the backdrop's children is the one it was built with.
    const int cells = backdrop->CellCount();
    backdrop->UpdateCellsList();
    ASSERT_EQ(backdrop->CellCount(), cells);
    EXPECT_EQ(backdrop->CellCenter(0), c);
}

TEST_F(Garage, TheCentreOfMassMarksTakeTheLastPointOfAFrameAtItsEnd) {
    auto* backdrop = screen->BackgroundWindow();
    ASSERT_NE(backdrop, nullptr);
    const Vector2 before = backdrop->MarkerPoint();
    // The first point must be lost: two are set within one frame, and the marks are expected at x
    // + 2 and y - 1, never at x + 1 and y + 1.
    backdrop->SetCenterOfMass({before.x + 1, before.y + 1});
    backdrop->SetCenterOfMass({before.x + 2, before.y - 1});
    EXPECT_EQ(backdrop->MarkerPoint(), before) << "not before the frame's end";
    Frames(1);
    EXPECT_EQ(backdrop->MarkerPoint(), Vector2(before.x + 2, before.y - 1));
}

TEST_F(Garage, APartUnlockedWhileTheListsAreOpenGetsItsOwnedCardAtTheNextFrameItsArrowInStep) {
    // Puts the reactive work into the loop for this test. The handle is kept so that the hook can
    // be taken out again at the end.
    const int hook = engine::rx::InstallInLoop();
    ScrollPartMoverUI* card = OpenListOf(kBattery);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(RoverConstructorScreen::GetPartMover(kBattery), card);
    PartsCategorySelectUI* section = screen->SectionOf(kBattery);
    ASSERT_GT(section->LockedCount(), 0) << "the batteries must hold a locked part";
    // The id is copied because the card it comes from leaves the locked list once the part is
    // unlocked.
    const std::string id = section->LockedCards()[0]->partID;
    const int locked = section->LockedCount();
    EXPECT_EQ(RoverConstructorScreen::GetPartMover(id), nullptr) << "locked cards are not among the owned ones";
    // Lets the older arrow run for a while, so that a new one starting from the beginning of its
    // bounce would be visibly out of step.
    Seconds(0.23);
    Zelv::Data::UserProgress::Instance()->UnlockPart({id});
    // The card is asked for only after a frame, because the lists are brought up to date by the
    // loop and not by the unlock call itself.
    Frames(1);
    ScrollPartMoverUI* unlocked = RoverConstructorScreen::GetPartMover(id);
    ASSERT_NE(unlocked, nullptr);
    EXPECT_TRUE(unlocked->IsOwned());
    EXPECT_EQ(section->LockedCount(), locked - 1);
    // The new card must land in the section that listed it as locked, not in another one.
    EXPECT_EQ(screen->SectionOf(id), section);
    // The new card's upgrade arrow, made later, bounces in step with the older card's.
    auto arrowY = [](ScrollPartMoverUI* c) {
        return c->_upgradeArrowAnimator->_uiImageUpgradeAvailableArrow->GetRectTransform()->anchoredPosition.y;
    };
    ASSERT_TRUE(unlocked->_upgradeArrowAnimator.Get() && card->_upgradeArrowAnimator.Get());
    float lowest = arrowY(card), highest = lowest;
    for (int i = 0; i < 45; ++i) {
        Frames(1);
        EXPECT_NEAR(arrowY(unlocked), arrowY(card), 0.05f) << "frame " << i;
        lowest = std::min(lowest, arrowY(card)), highest = std::max(highest, arrowY(card));
    }
    // Two arrows standing still would also agree in each frame, so a travel of more than 2 units
    // is asked for as well.
    EXPECT_GT(highest - lowest, 2.f) << "the arrows bounce";
    engine::Loop::RemoveStageHook(hook);
}

TEST_F(Garage, APartHiddenInTheCatalogueGetsACardOnlyWhenOwnedAndCratesAndPackagesNone) {
    using Zelv::Data::RoverPartCategories;
    OpenListOf(kBattery);
    PartsCategorySelectUI* section = screen->SectionOf(kBattery);
    ASSERT_GT(section->LockedCount(), 0);
    const std::string lockedId = section->LockedCards()[0]->partID;
    auto& catalogue = Zelv::Data::RoverPartsManager::Instance();
    auto owned = catalogue.GetPartByID(kBattery), locked = catalogue.GetPartByID(lockedId);
    ASSERT_TRUE(owned && locked);
    // The catalogue is shared, so both values are remembered before they are overwritten.
    const auto ownedWas = owned->Visibility, lockedWas = locked->Visibility;
    owned->Visibility = locked->Visibility = Zelv::Data::RoverPartVisibility::Hidden;
    section->UpdateData({RoverPartCategories::Battery});
    ScrollPartMoverUI* ownedCard = section->Card(kBattery);
    // Taken while the parts are still hidden, because the rebuild below may bring the locked card
    // back.
    const bool lockedListed = section->Card(lockedId) != nullptr;
    // Put back ahead of the assertion that follows, so that a failure there cannot leave the parts
    // hidden for later tests.
    owned->Visibility = ownedWas;
    locked->Visibility = lockedWas;
    ASSERT_NE(ownedCard, nullptr);
    EXPECT_TRUE(ownedCard->IsOwned());
    EXPECT_FALSE(lockedListed);

    // Rebuilds the list with the restored visibility, so the section no longer reflects the hidden
    // parts.
    section->UpdateData({RoverPartCategories::Battery});
    EXPECT_EQ(screen->SectionOf(kCrate), nullptr) << "packages are offered by the task list alone";
}

TEST_F(Garage, AnOpenListsHeaderTakesItsSelectedLookAndAClosedOneItsNormalLook) {
    OpenListOf(kBattery);
    // Goes through all the sections, so it also checks that no list other than the battery's is
    // open.
    for (auto& ref : screen->_uiContainerPartsCategoryButtons) {
        PartsCategorySelectUI* section = ref.Get();
        ASSERT_NE(section, nullptr);
        ASSERT_NE(section->_outlineImage.Get(), nullptr);
        ASSERT_NE(section->_bodyImage.Get(), nullptr);
        const bool open = section->IsOpen();
        EXPECT_EQ(open, section == screen->SectionOf(kBattery));
        EXPECT_EQ(section->_outlineImage->color, open ? section->_selectedOutlineColor : section->_normalOutlineColor);
        EXPECT_EQ(section->_bodyImage->color, open ? section->_selectedBodyColor : section->_normalBodyColor);
    }
    // If the two colours were equal, the outline checks above would pass whichever look had been
    // applied.
    EXPECT_NE(screen->SectionOf(kBattery)->_selectedOutlineColor, screen->SectionOf(kBattery)->_normalOutlineColor);
}

TEST_F(Garage, RebuildingAListKeepsOneCountHandlerPerCardAndHidesCardsItNoLongerHolds) {
    PartsCategorySelectUI* section = screen->SectionOf(kBattery);
    ASSERT_NE(section, nullptr);
    // Rebuilt three times so that handlers added without removing the old ones would show up as a
    // count above 1.
    for (int i = 0; i < 3; ++i) section->UpdateData({Zelv::Data::RoverPartCategories::Battery});
    for (auto& c : section->Cards()) EXPECT_EQ(c->OnCountUpdate.Count(), 1u) << c->partID;
    const size_t batteries = section->Cards().size();
    // A wider list is built first and then narrowed again, which leaves cockpit cards that the
    // section has to hide.
    section->UpdateData({Zelv::Data::RoverPartCategories::Cockpit, Zelv::Data::RoverPartCategories::Battery});
    EXPECT_GT(section->Cards().size(), batteries);
    section->UpdateData({Zelv::Data::RoverPartCategories::Battery});
    int shown = 0;
    // The section may go on holding hidden cards, so only the active ones are counted, each adding
    // 1.
    for (auto& c : section->Cards()) shown += c->GetGameObject()->ActiveSelf();
    EXPECT_EQ(size_t(shown), batteries);
    EXPECT_EQ(section->Card(kCockpit), nullptr);
}

TEST(GarageBackdrop, CellsLightInsideOutlinesAndNearConnectionCircles) {
    // A square with sides of 2. The points close to its edges lie 0.1 inside or outside, so none
    // of the cases depends on how a point exactly on an edge is treated.
    const std::vector<Vector2> square{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    struct Case {
        Vector2 p;
        bool inside;
    } cases[] = {{{1, 1}, true}, {{1.9f, 0.1f}, true}, {{2.1f, 1}, false}, {{-0.1f, 1}, false}, {{1, 2.5f}, false}};
    for (const Case& c : cases) EXPECT_EQ(Zelv::Garage::PolygonContains(square, c.p), c.inside) << c.p.x << "," << c.p.y;
    // An outline without points contains nothing.
    EXPECT_FALSE(Zelv::Garage::PolygonContains({}, {0, 0}));
}

}  // namespace garage_screen_test
