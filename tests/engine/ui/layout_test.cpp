// Layout groups and the two-pass rebuild, content size fitters, and rich text measured for layout.
#include "UiFixture.h"

#include "engine/base/Log.h"
#include "engine/kernel/Template.h"
#include "engine/ui/Text.h"

#include <cmath>
#include <limits>

namespace uitest {
namespace {

// Builds small node trees, lays them out and compares the resulting rects with sums worked out by
// hand. Most layout tests force the rebuild themselves; one leaves it to a frame of the loop, and
// the scaler test calls the step that runs before drawing. Text is mostly measured directly
// through LayoutText, without nodes, and then compared with what a fitter makes of the same text.
// Sprites, icon names, templates, loop hooks and the UI system are reached through static calls,
// so tests that set them up also undo them at their end.
TEST_F(UiTest, NestedVerticalGroupSharesSpaceByPreferredAndFlexibleSizes) {
    auto* canvas = Canvas();
    auto* column = Node(canvas, "Column", {0, 0}, {300, 600});
    auto* v = column->AddComponent<VerticalLayoutGroup>();
    // Padding runs left, right, top, bottom: 300 - 10 - 10 leaves the width of 280, and 20 + 20
    // gives the 40 of vertical padding. Forced expansion is off so that only children with a
    // flexible height share the surplus.
    v->padding = {10, 10, 20, 20}, v->spacing = 10, v->childForceExpandHeight = false;
    auto element = [](GameObject* o, float pref, float flex) {
        auto* e = o->AddComponent<LayoutElement>();
        e->preferredHeight = pref, e->flexibleHeight = flex;
        return e;
    };
    auto* header = Node(column, "Header");
    // A flexible height of -1 claims no share of the surplus, so the header stays at 50.
    element(header, 50, -1);
    auto* body = Node(column, "Body");
    element(body, 100, 1);
    auto* footer = Node(column, "Footer");
    element(footer, 40, 2);
    auto* ignored = Node(column, "Ignored", {0, 0}, {30, 30});
    // An ignored child keeps its own size and adds neither height nor spacing, which is why the
    // total has three gaps for four children.
    ignored->AddComponent<LayoutElement>()->ignoreLayout = true;
    // a nested row whose height is its tallest child
    auto* row = Node(column, "Row");
    // The row has no LayoutElement; its own group reports the chip's 60 to the column, so sizes
    // must be gathered from the children up before they are handed down.
    auto* h = row->AddComponent<HorizontalLayoutGroup>();
    h->childForceExpandHeight = false;
    auto* chip = Node(row, "Chip");
    auto* ce = chip->AddComponent<LayoutElement>();
    ce->preferredHeight = 60, ce->preferredWidth = 80;
    LayoutRebuilder::ForceRebuildLayoutImmediate(RectOf(column));

    // preferred total: 40 padding + 50 + 100 + 40 + 60 + 3 * 10 = 320; the surplus 280 goes 1 : 2
    // to the flexible body and footer
    struct Case {
        // Each top is the previous top plus height plus 10: the footer starts at 80 + 193.33 + 10
        // = 283.33, is 226.67 high, and the row follows at 520. The row ends at 580, leaving the
        // 20 of bottom padding.
        GameObject* o;
        float top, height;  // top measured down from the column's top edge
    } cases[] = {{header, 20, 50}, {body, 80, 100 + 280.f / 3}, {footer, 80 + 10 + 100 + 280.f / 3, 40 + 560.f / 3}, {row, 520, 60}};
    for (auto& k : cases) {
        Rect r = RectOf(k.o)->GetRect();
        // The position is measured from the parent's top edge with y running up, so the child's
        // upper edge is negative and the sign is turned.
        float top = -(RectOf(k.o)->anchoredPosition.y + r.yMax());
        EXPECT_NEAR(r.height, k.height, 1e-3) << k.o->Name();
        EXPECT_NEAR(top, k.top, 1e-3) << k.o->Name();
        EXPECT_FLOAT_EQ(r.width, 280) << k.o->Name();  // width controlled and expanded, less padding
    }
    EXPECT_EQ(RectOf(ignored)->sizeDelta, (Vector2{30, 30}));
    EXPECT_FLOAT_EQ(RectOf(chip)->GetRect().height, 60);
    EXPECT_FLOAT_EQ(v->PreferredSize(Axis::Vertical), 320);
}

TEST_F(UiTest, DirtyLayoutsAreRebuiltBeforeTheEndOfTheFrame) {
    // No rebuild is forced in this test, so the UI system must be installed before the first frame
    // for the loop to do the work.
    UiSystem::Install();
    auto* canvas = Canvas();
    auto* column = Node(canvas, "Column", {0, 0}, {200, 10});
    column->AddComponent<VerticalLayoutGroup>()->childForceExpandHeight = false;
    auto* fitter = column->AddComponent<ContentSizeFitter>();
    fitter->verticalFit = FitMode::PreferredSize;
    auto* a = Node(column, "A");
    a->AddComponent<LayoutElement>()->preferredHeight = 40;
    Loop::Frame(1.0 / 60);
    EXPECT_FLOAT_EQ(RectOf(column)->GetRect().height, 40);
    auto* b = Node(column, "B");
    b->AddComponent<LayoutElement>()->preferredHeight = 25;
    // A height no layout gives, so the check fails if the hook never runs.
    float atEndOfFrame = -1;
    // Reading the height inside the stage shows that the rebuild was done by then, not merely by
    // the time Frame returned. The hook holds references to locals and must be removed before the
    // test returns.
    int hook = Loop::AddStageHook(LoopStage::EndOfFrame, [&] { atEndOfFrame = RectOf(column)->GetRect().height; });
    Loop::Frame(1.0 / 60);
    EXPECT_FLOAT_EQ(atEndOfFrame, 65);
    // Switching a child off must also mark the layout dirty: 40 + 25 falls back to 40.
    b->SetActive(false);
    Loop::Frame(1.0 / 60);
    EXPECT_FLOAT_EQ(atEndOfFrame, 40);
    Loop::RemoveStageHook(hook);
    UiSystem::Uninstall();
}

TEST_F(UiTest, GridFillsRowsFromTheUpperLeft) {
    auto* canvas = Canvas();
    auto* grid = Node(canvas, "Grid", {0, 0}, {330, 400});
    auto* g = grid->AddComponent<GridLayoutGroup>();
    // Three cells and two gaps take 3 * 100 + 2 * 10 = 320 of the 330; a fourth would need 430.
    g->cellSize = {100, 50}, g->spacing = {10, 5};
    std::vector<GameObject*> cells;
    for (int i = 0; i < 5; ++i) cells.push_back(Node(grid, "Cell"));
    LayoutRebuilder::ForceRebuildLayoutImmediate(RectOf(grid));
    // three columns fit; the fifth cell is the second of row two
    Vector2 c[4];
    RectOf(cells[4])->GetWorldCorners(c);
    // Corner 1 is the upper left one. The grid is centred at 640, 360, so its left edge is 640 -
    // 165 and its top 360 + 200; one step right is 100 + 10 and one step down 50 + 5.
    EXPECT_FLOAT_EQ(c[1].x, 640 - 165 + 110);
    EXPECT_FLOAT_EQ(c[1].y, 360 + 200 - 55);
    EXPECT_FLOAT_EQ(g->PreferredSize(Axis::Vertical), 105);
}

// A layout whose grid cannot be laid out is a load error naming the file; the game goes on without
// it. Values set by code that divide by zero lay the cells out in one column.
TEST_F(UiTest, DamagedGridLayoutsAreLoadErrorsNamingTheFile) {
    auto layout = [](const std::string& fields) {
        return R"({"name": "Grid", "components": [{"type": "RectTransform"}, {"type": "GridLayoutGroup", "fields": {)" + fields + "}}]}";
    };
    const struct {
        const char* fields;
        // A message starting with a colon is about a rule of the whole component, one starting
        // with a dot about reading a single field. So 2147483647 fits an int and fails the 1 to
        // 1000 rule, while 2147483648 already fails as an integer.
        const char* message;  // after "Tests/grid: Grid: GridLayoutGroup"
    } cases[] = {
        {R"("cellSize": [0, 50], "spacing": [0, 5])", ": cellSize.x + spacing.x must be above 0"},
        {R"("cellSize": [10, 50], "spacing": [-10, 5])", ": cellSize.x + spacing.x must be above 0"},
        {R"("cellSize": [-1, 50])", ": cellSize must not be negative"},
        {R"("constraint": "FixedColumnCount", "constraintCount": 2147483647)", ": constraintCount must be from 1 to 1000"},
        {R"("constraint": "FixedRowCount", "constraintCount": 0)", ": constraintCount must be from 1 to 1000"},
        {R"("constraintCount": 2147483648)", ".constraintCount: integer out of range"},
        {R"("cellSize": [1e39, 50])", ".cellSize: number out of range"},
        {R"("cellSize": "big")", ".cellSize: expected a list of numbers"},
        {R"("padding": [1e10, 0, 0, 0])", ".padding: padding values must be whole numbers"},
        {R"("padding": 4)", ".padding: expected four numbers"},
        {R"("constraint": 7000000000)", ".constraint: enum number out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        std::string error;
        // A new capture for each case, so a message logged by an earlier one cannot satisfy the
        // check.
        LogCapture log;
        EXPECT_EQ(Templates::FromText("Tests/grid", layout(c.fields), &error), nullptr);
        // Finding the text at position 0 makes this a prefix test: more detail may follow the
        // message.
        EXPECT_EQ(error.rfind(std::string("Tests/grid: Grid: GridLayoutGroup") + c.message, 0), 0u) << error;
        EXPECT_TRUE(log.Contains("Templates.Load: " + error));
    }
    // The upper bound itself, 1000, is accepted. This load succeeds, so it is released again.
    ASSERT_NE(Templates::FromText("Tests/grid", layout(R"("cellSize": [100, 50], "constraintCount": 1000)")), nullptr);
    Templates::Release("Tests/grid");

    auto* grid = Node(Canvas(), "Grid", {0, 0}, {330, 400});
    auto* g = grid->AddComponent<GridLayoutGroup>();
    // Set in code, the values do not pass the loader's checks, so the layout itself has to cope
    // with a column step of zero. Three rows of 50 make 150.
    g->cellSize = {0, 50};
    for (int i = 0; i < 3; ++i) Node(grid, "Cell");
    LayoutRebuilder::ForceRebuildLayoutImmediate(RectOf(grid));
    EXPECT_FLOAT_EQ(g->PreferredSize(Axis::Vertical), 150) << "three rows of one";
    // Rounding up with cells + rows - 1 would overflow an int at this count, so the check is that
    // the size still comes out positive.
    g->constraint = GridConstraint::FixedRowCount, g->constraintCount = std::numeric_limits<int>::max();
    LayoutRebuilder::ForceRebuildLayoutImmediate(RectOf(grid));
    EXPECT_GT(g->PreferredSize(Axis::Vertical), 0);
}

TEST_F(UiTest, RichTextWithAnInlineSpriteIsMeasuredForLayout) {
    Sprites::RegisterImage("Test/icon", ::engine::Image(64, 32, Color::White), {0, 0, 0, 0}, 100);
    // The tag names an icon by number, so number 0 must be tied to the registered image before any
    // text using it is laid out.
    RichTextIcons::SetSpriteName(0, "Test/icon");
    TextSettings s;
    s.fontSize = 30;
    auto plain = LayoutText("100", s);
    auto withIcon = LayoutText("100<sprite=0>", s);
    auto coloured = LayoutText("<sprite=0 color=#FF000080>100", s);
    auto bigger = LayoutText("<size=200%>100</size>", s);
    auto unknownTag = LayoutText("<wave>100", s);
    ASSERT_GT(plain.width, 0) << "the font is needed";
    // an icon is one line high and keeps its aspect (2:1)
    const TextLayout::Item* icon = nullptr;
    for (auto& it : withIcon.items)
        if (it.sprite) icon = &it;
    ASSERT_NE(icon, nullptr);
    EXPECT_NEAR(icon->w, icon->h * 2, 0.01);
    EXPECT_GT(withIcon.width, plain.width + icon->w * 0.99f);
    EXPECT_FLOAT_EQ(withIcon.height, plain.height);
    for (auto& it : coloured.items)
        if (it.sprite) { EXPECT_FLOAT_EQ(it.color.a, 128.f / 255.f); }
    // Twice the size need not give exactly twice the width, hence the margin of 15 percent.
    EXPECT_NEAR(bigger.width, plain.width * 2, plain.width * 0.15);
    EXPECT_GT(unknownTag.width, plain.width * 2);  // shown as written

    // the text component reports the same sizes to a fitter
    auto* canvas = Canvas();
    auto* o = Node(canvas, "Label", {0, 0}, {10, 10});
    auto* t = o->AddComponent<engine::ui::Text>();
    // Wrapping is off because the rect starts only 10 wide, and the sizes are compared with a text
    // laid out on one line. Font size and text must match those measured above.
    t->fontSize = 30, t->text = "100<sprite=0>", t->wordWrap = false;
    auto* f = o->AddComponent<ContentSizeFitter>();
    f->horizontalFit = f->verticalFit = FitMode::PreferredSize;
    LayoutRebuilder::ForceRebuildLayoutImmediate(RectOf(o));
    EXPECT_FLOAT_EQ(RectOf(o)->GetRect().width, withIcon.width);
    EXPECT_FLOAT_EQ(RectOf(o)->GetRect().height, withIcon.height);
    Sprites::Clear();
    RichTextIcons::ResetDefaults();
}

TEST_F(UiTest, TextWrapsBetweenWordsAndBetweenChineseCharacters) {
    TextSettings s;
    s.fontSize = 20;
    struct Case {
        const char* text;
        float width;
        // Zero stands for no exact count; the loop then asks only for more than two lines.
        int lines;
    } cases[] = {
        {"one two three four", -1, 1},
        {"one two three four", 80, 3},  // "one two" does not fit in 80: each word a line
        {"line\nbreak", -1, 2},
        {"加载游戏场景加载游戏场景", 70, 4},  // three characters a line
        {"supercalifragilistic", 50, 0},  // a word longer than a line is cut anywhere: several lines
    };
    for (auto& k : cases) {
        // A width of -1 turns wrapping off, so only a line break in the text starts a new line. At
        // size 20 a Chinese character is about 20 wide: three fit in 70, and twelve make four
        // lines.
        s.wrapWidth = k.width;
        auto l = LayoutText(k.text, s);
        if (k.lines) EXPECT_EQ(int(l.lineWidths.size()), k.lines) << k.text;
        else EXPECT_GT(l.lineWidths.size(), 2u) << k.text;
        if (k.width > 0) {
            for (float w : l.lineWidths) EXPECT_LE(w, k.width + 0.5f) << k.text;
        }
    }
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

TEST_F(UiTest, ScalerRefitsTheCanvasWhenTheWindowResizes) {
    auto* canvas = Canvas();
    auto* scaler = canvas->AddComponent<CanvasScaler>();
    scaler->referenceResolution = {1280, 720};
    struct Case {
        Vector2 screen;
        // Match 1 follows the height, 1080 / 720 = 1.5, and match 0 the width, 2400 / 1280 =
        // 1.875. Halfway, the ratios 0.5 and 1 are blended by their logarithms, giving the square
        // root of 0.5, about 0.707, and not the plain average 0.75.
        float match, scale;
        Vector2 canvasSize;
    } cases[] = {
        {{1280, 720}, 1, 1, {1280, 720}},
        {{2400, 1080}, 1, 1.5f, {1600, 720}},
        {{2400, 1080}, 0, 1.875f, {1280, 576}},
        {{640, 720}, 0.5f, std::sqrt(0.5f), {640 / std::sqrt(0.5f), 720 / std::sqrt(0.5f)}},
    };
    for (auto& k : cases) {
        Screen::SetSizeOverride(k.screen);
        scaler->matchWidthOrHeight = k.match;
        // The refit happens in this call, so the screen size and match must be set before it. One
        // canvas serves all the cases, so each refit has to replace the scale of the one before.
        UiSystem::BeforeDraw();
        auto* c = canvas->GetComponent<engine::ui::Canvas>();
        EXPECT_NEAR(c->ScaleFactor(), k.scale, 1e-4) << k.screen.x << "x" << k.screen.y;
        // The canvas measures the screen divided by the scale: 2400 / 1.5 = 1600 by 1080 / 1.5 =
        // 720.
        EXPECT_NEAR(RectOf(canvas)->GetRect().width, k.canvasSize.x, 0.01);
        EXPECT_NEAR(RectOf(canvas)->GetRect().height, k.canvasSize.y, 0.01);
    }
}

}  // namespace
}  // namespace uitest
