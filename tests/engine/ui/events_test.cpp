// Hit tests and pointer events: the order of hits, what canvas groups and raycasters block, and the
// click, drag and hover rules of the event system.
#include "UiFixture.h"

#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"

namespace uitest {
namespace {

// Checks the whole chain from anchors to screen pixels by nesting a partly stretched child in a
// moved and scaled parent, then reading world corners, so an error in pivot, anchor or scale
// handling shifts at least one expected number.
TEST_F(UiTest, RectTransformPlacesChildrenByAnchorsPivotAndScale) {
    auto* canvas = Canvas();
    auto* box = Node(canvas, "Box", {100, 50}, {200, 100});
    auto* child = Node(box, "Child");
    auto* r = RectOf(child);
    // The x anchors span the parent, so sizeDelta.x is added to its width: 200 - 20 = 180. The y
    // anchors coincide, so sizeDelta.y is the height itself, 30. With the pivot at the
    // bottom-left, anchoredPosition places that corner.
    r->anchorMin = {0, 0}, r->anchorMax = {1, 0}, r->pivot = {0, 0}, r->sizeDelta = {-20, 30}, r->anchoredPosition = {10, 5};
    box->GetTransform()->SetLocalScale({2, 2, 0});  // z scale 0 does not matter
    Vector2 c[4];
    // Corner 0 is the bottom-left and corner 2 the top-right, so these two fix the whole upright
    // rect.
    r->GetWorldCorners(c);
    // box centre at screen (740, 410); its bottom-left at (740-200, 410-100); child at +2*(10,5), 2*(180x30)
    EXPECT_FLOAT_EQ(c[0].x, 560);
    EXPECT_FLOAT_EQ(c[0].y, 320);
    EXPECT_FLOAT_EQ(c[2].x, 560 + 360);
    EXPECT_FLOAT_EQ(c[2].y, 320 + 60);
    // A zero x scale leaves no way back from screen to local space, hence the empty optional
    // instead of a division by zero.
    box->GetTransform()->SetLocalScale({0, 1, 1});
    EXPECT_FALSE(r->ScreenToLocal({600, 330}).has_value());  // scaled to nothing: no local point
}

TEST_F(UiTest, RaycastOrdersHitsAndCanvasGroupsBlock) {
    auto* low = Canvas("Low", 0);
    auto* high = Canvas("High", 5);
    // On the 1280x720 screen A spans x 440 to 840, B 540 to 740 and C 590 to 790. The centre (640,
    // 360) therefore lies in all three, while x = 450 lies in A alone.
    auto* a = Node(low, "A", {0, 0}, {400, 400});
    Img(a);
    auto* b = Node(a, "B", {0, 0}, {200, 200});
    Img(b);
    auto* c = Node(low, "C", {50, 0}, {200, 200});
    Img(c);
    auto* top = Node(high, "Top", {0, 0}, {100, 100});
    Img(top);
    auto* quiet = Node(high, "Quiet", {0, 0}, {100, 100});
    // Quiet is a later sibling of Top with the same rect, so it would lead the hits if its graphic
    // still took raycasts.
    Img(quiet)->raycastTarget = false;

    struct Case {
        const char* what;
        std::function<void()> change;
        Vector2 point;
        std::vector<std::string> hits;
    } cases[] = {
        {"higher canvas first, then later siblings over earlier ones and children", [] {}, {640, 360}, {"Top", "C", "B", "A"}},
        {"outside every rect but A", [] {}, {640 - 190, 360}, {"A"}},
        {"a group that blocks raycasts hides its subtree",
         [&] { a->AddComponent<CanvasGroup>()->blocksRaycasts = false; }, {640, 360}, {"Top", "C"}},
        {"a group ignoring its parents takes taps again",
         [&] { b->AddComponent<CanvasGroup>()->ignoreParentGroups = true; }, {640, 360}, {"Top", "C", "B"}},
        {"a raycaster switched off hides its canvas", [&] { high->GetComponent<GraphicRaycaster>()->SetEnabled(false); },
         {640, 360}, {"C", "B"}},
        {"an inactive object takes no taps", [&] { c->SetActive(false); }, {640, 360}, {"B"}},
    };
    // Changes pile up: no case undoes the one before, so the order of the table matters. B's
    // return in the fourth case, for example, relies on the group put on A in the third.
    for (auto& k : cases) {
        k.change();
        EXPECT_EQ(HitNames(k.point), k.hits) << k.what;
    }
}

TEST_F(UiTest, NestedCanvasOverridingSortingSortsOnItsOwn) {
    auto* root = Canvas("Root", 0);
    auto* nested = Node(root, "Nested", {0, 0}, {300, 300});
    // The nested canvas gets no raycaster of its own; its graphic is still hit through the root's.
    // Until it overrides sorting it keeps its place in the hierarchy, below the later sibling
    // After.
    auto* nc = nested->AddComponent<engine::ui::Canvas>();
    Img(Node(nested, "InNested", {0, 0}, {300, 300}));
    Img(Node(root, "After", {0, 0}, {300, 300}));
    EXPECT_EQ(HitNames({640, 360}), (std::vector<std::string>{"After", "InNested"}));
    nc->overrideSorting = true, nc->sortingOrder = 1;
    EXPECT_EQ(HitNames({640, 360}), (std::vector<std::string>{"InNested", "After"}));
}

// Records the events that reach it.
class Recorder : public Component, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler,
                 public IPointerEnterHandler, public IPointerExitHandler {
public:
    // Must be set before any event arrives, since Add writes through it unchecked. The test owns
    // the vector.
    std::vector<std::string>* log = nullptr;
    void Add(const char* what) { log->push_back(Name() + " " + what); }
    void OnPointerDown(PointerEventData&) override { Add("down"); }
    void OnPointerUp(PointerEventData&) override { Add("up"); }
    void OnPointerClick(PointerEventData&) override { Add("click"); }
    void OnPointerEnter(PointerEventData&) override { Add("enter"); }
    void OnPointerExit(PointerEventData&) override { Add("exit"); }
};

// The card handles clicks but not drags, so a drag that starts on it goes up to the ScrollRect on
// View. The recorded log shows the order in which the card learns of this.
TEST_F(UiTest, ClickIsCancelledByADragOfTheScrollRectBelow) {
    auto* canvas = Canvas();
    auto* view = Node(canvas, "View", {0, 0}, {400, 300});
    Img(view);
    // 900 high in a 300 high view, which leaves the content room to move vertically.
    auto* content = Node(view, "Content", {0, 0}, {400, 900});
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->content = RectOf(content), scroll->horizontal = false;
    auto* card = Node(content, "Card", {0, 0}, {200, 100});
    Img(card);
    std::vector<std::string> log;
    card->AddComponent<Recorder>()->log = &log;
    auto& es = EventSystem::Instance();

    struct Case {
        const char* what;
        Vector2 move;  // from the press, before the release
        std::vector<std::string> expect;
        bool scrolled;
    } cases[] = {
        {"a tap clicks", {0, 0}, {"Card enter", "Card down", "Card up", "Card click", "Card exit"}, false},
        {"a move under the drag threshold still clicks", {0, 6}, {"Card enter", "Card down", "Card up", "Card click", "Card exit"}, false},
        {"a drag: the card gets its up at the drag's start and no click", {0, 40}, {"Card enter", "Card down", "Card up", "Card exit"}, true},
    };
    int pointer = 1;
    for (auto& k : cases) {
        log.clear();
        // Position, velocity and log start fresh in each case; otherwise a scroll left from an
        // earlier one would count as movement here.
        RectOf(content)->anchoredPosition = {0, 0};
        scroll->StopMovement();
        Vector2 p{640, 360};
        es.PointerDown(pointer, p);
        es.PointerMove(pointer, p + k.move);
        // Even the 40 px move ends within the card, whose half height is 50. The missing click
        // thus comes from the drag and not from a release elsewhere.
        es.PointerUp(pointer, p + k.move);
        EXPECT_EQ(log, k.expect) << k.what;
        EXPECT_EQ(RectOf(content)->anchoredPosition.y != 0, k.scrolled) << k.what;
        ++pointer;  // touch fingers: no hover left behind
    }
}

// Each pointer id keeps its own press, so two buttons can be held together and released in either
// order.
TEST_F(UiTest, SeveralPointersPressAtOnce) {
    auto* canvas = Canvas();
    auto* left = Node(canvas, "Left", {-300, 0}, {200, 200});
    auto* right = Node(canvas, "Right", {300, 0}, {200, 200});
    Img(left), Img(right);
    auto* l = left->AddComponent<Button>();
    auto* r = right->AddComponent<Button>();
    int lc = 0, rc = 0;
    l->onClick.Add([&] { ++lc; });
    r->onClick.Add([&] { ++rc; });
    auto& es = EventSystem::Instance();
    es.PointerDown(1, {340, 360});
    es.PointerDown(2, {940, 360});
    EXPECT_TRUE(l->IsPressed());
    EXPECT_TRUE(r->IsPressed());
    // Released in the reverse order of the presses: a single shared "current press" would lose one
    // of the clicks.
    es.PointerUp(2, {940, 360});
    es.PointerUp(1, {340, 360});
    EXPECT_EQ(lc, 1);
    EXPECT_EQ(rc, 1);
    // a release over another button clicks neither
    es.PointerDown(1, {340, 360});
    es.PointerUp(1, {940, 360});
    // The sum is still the 1 + 1 from before, so neither the pressed button nor the one under the
    // release counted a click.
    EXPECT_EQ(lc + rc, 2);
}

// Calls the dispatch helpers directly, with no raycast. GetEventHandler and ExecuteHierarchy climb
// from the child to the nearest handler, while Execute looks at the given object only.
TEST_F(UiTest, HandlersAreFoundUpTheParentChainAndExecutedOnAChosenObject) {
    auto* canvas = Canvas();
    auto* parent = Node(canvas, "Parent", {0, 0}, {300, 300});
    auto* child = Node(parent, "Child", {0, 0}, {100, 100});
    Img(child);
    std::vector<std::string> log;
    parent->AddComponent<Recorder>()->log = &log;
    GameObject* holder = nullptr;
    EXPECT_NE(events::GetEventHandler<IPointerClickHandler>(child, &holder), nullptr);
    EXPECT_EQ(holder, parent);
    PointerEventData e;
    EXPECT_FALSE(events::Execute<IPointerClickHandler>(child, [&](IPointerClickHandler& h) { h.OnPointerClick(e); }));
    EXPECT_EQ(events::ExecuteHierarchy<IPointerClickHandler>(child, [&](IPointerClickHandler& h) { h.OnPointerClick(e); }), parent);
    // A single entry proves that the failed Execute did not reach the parent.
    EXPECT_EQ(log, std::vector<std::string>{"Parent click"});
}

TEST_F(UiTest, SelectableTintsByStateAndSlidersFollowThePointer) {
    auto* canvas = Canvas();
    auto* o = Node(canvas, "Button", {0, 0}, {200, 80});
    auto* img = Img(o);
    auto* b = o->AddComponent<Button>();
    b->targetGraphic = img;
    b->colors.pressedColor = {0.5f, 0.5f, 0.5f, 1};
    // With no fade the tint is in place right after the press, so the test can read it without
    // running frames.
    b->colors.fadeDuration = 0;
    auto& es = EventSystem::Instance();
    es.PointerDown(1, {640, 360});
    EXPECT_EQ(b->CurrentState(), SelectionState::Pressed);
    EXPECT_FLOAT_EQ(img->CrossFadeTint().r, 0.5f);
    es.PointerUp(1, {640, 360});
    auto* group = o->AddComponent<CanvasGroup>();
    group->interactable = false;
    // No loop runs here, so Update is called by hand to let the button notice that its group is no
    // longer interactable.
    b->Update();
    EXPECT_EQ(b->CurrentState(), SelectionState::Disabled);

    auto* track = Node(canvas, "Track", {0, -200}, {400, 20});
    Img(track);
    auto* fill = Node(track, "Fill");
    auto* slider = track->AddComponent<Slider>();
    slider->fillRect = RectOf(fill);
    slider->maxValue = 10, slider->wholeNumbers = true;
    // The track spans x 440 to 840, so 540 is (540 - 440) / 400 = 0.25 of the way, or 2.5 out of
    // 10.
    es.PointerDown(2, {640 - 200 + 100, 160});  // a quarter along
    EXPECT_FLOAT_EQ(slider->Value(), 3);  // 2.5 rounds to whole numbers
    // 50 px beyond the track's right end: the slider keeps following the pointer that pressed it,
    // and the value stops at maxValue.
    es.PointerMove(2, {640 + 200 + 50, 160});
    EXPECT_FLOAT_EQ(slider->Value(), 10);
    EXPECT_FLOAT_EQ(RectOf(fill)->anchorMax.x, 1);
    es.PointerUp(2, {640, 160});
}

}  // namespace
}  // namespace uitest
