// Binding models to a container's children: the pooled update, fixed views, and the binder that
// follows an observable collection.
#include "WidgetFixture.h"
#include "ui/widgets/CollectionInstantiator.h"

namespace widgettest {
namespace {

using Zelv::CollectionBinder;
using Zelv::CollectionInstantiator;

// A view that remembers its model.
class Cell : public engine::Component {
public:
    int model = -1;
    int connections = 0;
    static void DeclareFields(engine::Fields<Cell>& f) { f.Add("model", &Cell::model); }
};

class CollectionTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        engine::RegisterComponent<Cell>("Cell");
        list = Node(canvas, "List");
    }
    void Children(int n) {
        for (int i = 0; i < n; ++i) Node(list, "Item")->AddComponent<Cell>();
    }
    // The models shown, in sibling order, active children only.
    std::vector<int> Shown() const {
        std::vector<int> out;
        for (GameObject* c : list->Children())
            if (c->ActiveSelf()) out.push_back(c->GetComponent<Cell>()->model);
        return out;
    }
    GameObject* list = nullptr;
};

TEST_F(CollectionTest, PooledUpdateReusesClonesAndHides) {
    Children(3);
    auto connect = [](Cell* c, const int& m) { c->model = m; };
    struct Case {
        std::vector<int> models;
        int children;
        std::vector<int> shown;
    };
    // One container across the rows: the pool only grows.
    const Case cases[] = {
        {{10, 11, 12, 13, 14}, 5, {10, 11, 12, 13, 14}},
        {{20, 21}, 5, {20, 21}},
        {{}, 5, {}},
        {{30, 31, 32, 33, 34, 35}, 6, {30, 31, 32, 33, 34, 35}},
    };
    for (const Case& c : cases) {
        auto views = CollectionInstantiator::Update<Cell, int>(list, c.models, connect);
        EXPECT_EQ(views.size(), c.models.size());
        EXPECT_EQ(list->ChildCount(), c.children);
        EXPECT_EQ(Shown(), c.shown);
    }
    // Clones are named after the first child with their index in the call that made them.
    EXPECT_EQ(list->GetChild(3)->Name(), "Item0");
    EXPECT_EQ(list->GetChild(4)->Name(), "Item1");
    EXPECT_EQ(list->GetChild(5)->Name(), "Item0");
}

TEST_F(CollectionTest, EmptyContainersAndShortFixedViewsAreRefused) {
    try {
        CollectionInstantiator::Update<Cell, int>(list, std::vector<int>{1});
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Container List is empty. Need at least one child element.");
    }
    Children(2);
    std::vector<Cell*> fixed{list->GetChild(0)->GetComponent<Cell>(), list->GetChild(1)->GetComponent<Cell>()};
    EXPECT_THROW((CollectionInstantiator::Update<Cell, int>(fixed, std::vector<int>{1, 2, 3})), std::invalid_argument);
    EXPECT_THROW((CollectionInstantiator::Update<Cell, int>(std::vector<Cell*>{}, std::vector<int>{})), std::invalid_argument);
    CollectionInstantiator::Update<Cell, int>(fixed, std::vector<int>{7}, [](Cell* c, const int& m) { c->model = m; });
    EXPECT_EQ(Shown(), std::vector<int>{7});
}

TEST_F(CollectionTest, BinderFollowsTheCollection) {
    Children(2);
    engine::rx::ReactiveCollection<int> models(std::vector<int>{1, 2, 3});
    int live = 0;  // connections not yet disposed
    CollectionBinder<Cell, int> binder;
    binder.UpdateAndSubscribeReactive(list, models, [&](Cell* c, const int& m) {
        c->model = m;
        ++live;
        return engine::rx::Disposable::Create([&live] { --live; });
    });
    EXPECT_EQ(Shown(), (std::vector<int>{1, 2, 3}));

    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<int> shown;
    };
    const Step steps[] = {
        {"add at the end", [&] { models.Add(4); }, {1, 2, 3, 4}},
        {"insert in the middle", [&] { models.Insert(1, 9); }, {1, 9, 2, 3, 4}},
        {"remove from the middle", [&] { models.RemoveAt(2); }, {1, 9, 3, 4}},
        {"move first to last", [&] { models.Move(0, 3); }, {9, 3, 4, 1}},
        {"move last to first", [&] { models.Move(3, 0); }, {1, 9, 3, 4}},
        {"replace", [&] { models.Set(1, 8); }, {1, 8, 3, 4}},
        {"reset", [&] { models.Clear(); }, {}},
        {"add after reset reuses the hidden child", [&] { models.Add(5); }, {5}},
    };
    for (const Step& s : steps) {
        s.change();
        EXPECT_EQ(Shown(), s.shown) << s.what;
        EXPECT_EQ(live, models.Count()) << s.what;
        ASSERT_EQ(int(binder.Links().size()), models.Count()) << s.what;
        for (int i = 0; i < models.Count(); ++i) EXPECT_EQ(binder.Links()[size_t(i)].View->model, models[i]) << s.what;
    }
    // The container keeps a child to clone from even after everything was removed.
    EXPECT_GE(list->ChildCount(), 1);
    binder.Dispose();
    EXPECT_EQ(live, 0);
    models.Add(6);
    EXPECT_EQ(Shown(), std::vector<int>{5});
    EXPECT_THROW(binder.Dispose(), std::logic_error);
}

// Append and the selector clone their templates per model: Append connects (view, model) in
// order; the selector hides what the container held and picks each model's template.
TEST_F(CollectionTest, AppendAndTheSelectorCloneTheirTemplates) {
    Children(1);
    auto* odd = Node(canvas, "Odd")->AddComponent<Cell>();
    auto* even = Node(canvas, "Even")->AddComponent<Cell>();
    odd->GetGameObject()->SetActive(false);
    auto views = CollectionInstantiator::Append<Cell, int>(list, odd, {4, 7}, [](Cell* c, const int& m) { c->model = m; });
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[1]->GetGameObject()->Name(), "Odd1");
    EXPECT_EQ(Shown(), (std::vector<int>{-1, 4, 7}));

    std::vector<int> order;
    auto picked = CollectionInstantiator::GenerateFromSelector<Cell, int>(
        list, {3, 6, 5}, [&](const int& m) -> const Cell* { return m % 2 ? odd : even; },
        [&](const int& m, Cell* c) { c->model = m, order.push_back(m); });
    EXPECT_EQ(Shown(), (std::vector<int>{3, 6, 5})) << "the old children are hidden";
    EXPECT_EQ(order, (std::vector<int>{3, 6, 5}));
    EXPECT_EQ(picked[1]->GetGameObject()->Name(), "Even1");
    EXPECT_EQ(picked[2]->GetGameObject()->Name(), "Odd2");
}

// The append-mode binder over a dictionary: the views follow the keys' order at the start, later
// keys go to the end, a removed key takes its view along; Clear unbinds all and stops following.
TEST_F(CollectionTest, AppendBinderFollowsADictionaryUntilCleared) {
    auto* templ = Node(canvas, "Template")->AddComponent<Cell>();
    templ->GetGameObject()->SetActive(false);
    engine::rx::ReactiveDictionary<std::string, int> models;
    models.Add("b", 2), models.Add("a", 1);
    int live = 0;
    CollectionBinder<Cell, int> binder;
    binder.AppendAndSubscribeReactive(list, templ, models, [&](Cell* c, const int& m) {
        c->model = m;
        ++live;
        return engine::rx::Disposable::Create([&live] { --live; });
    });
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<int> shown;
    };
    const Step steps[] = {
        {"in the keys' order", [] {}, {1, 2}},
        {"a new key at the end", [&] { models.Add("0", 0); }, {1, 2, 0}},
        {"a removed key", [&] { models.Remove("a"); }, {2, 0}},
        {"a replaced value keeps its place", [&] { models.Set("0", 5); }, {2, 5}},
        {"the indices moved down with the removal", [&] { models.Remove("0"); }, {2}},
        {"reset", [&] { models.Clear(); }, {}},
        {"a key after the reset", [&] { models.Add("c", 3); }, {3}},
    };
    for (const Step& s : steps) {
        s.change();
        EXPECT_EQ(Shown(), s.shown) << s.what;
        EXPECT_EQ(live, int(s.shown.size())) << s.what;
    }
    binder.Clear();
    EXPECT_EQ(live, 0);
    EXPECT_TRUE(binder.Links().empty());
    models.Add("d", 4);
    EXPECT_TRUE(binder.Links().empty()) << "no longer following";
}

}  // namespace
}  // namespace widgettest
