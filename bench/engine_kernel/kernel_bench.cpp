// Frame cost with many updating components, and instantiation of a 100-object template.
#include "engine/base/Log.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Template.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <iterator>
#include <stdexcept>

#include <string>

namespace {

// Times what a frame costs with thousands of live components, and what it costs to parse template
// text and to instantiate the result. Two small component types stand in for game scripts: one
// does arithmetic in Update, the other only holds fields. Both are registered under names that the
// generated template text uses to refer to them. Each benchmark starts by resetting the loop,
// because the scene is engine-wide state that would otherwise carry over from the benchmark
// before.
class Spinner : public engine::Component {
public:
    float angle = 0;
    float speed = 1;
    void Update() override { angle += speed * 0.016f; }
    static void DeclareFields(engine::Fields<Spinner>& f) { f.Add("speed", &Spinner::speed); }
};

class Still : public engine::Component {
public:
    int value = 0;
    engine::Ref<engine::GameObject> link;
    static void DeclareFields(engine::Fields<Still>& f) { f.Add("value", &Still::value).Add("link", &Still::link); }
};

// Runs during static initialisation, so both names exist before a benchmark parses text that
// mentions them. The && means the second registration is tried only if the first returned true.
const bool registered = engine::RegisterComponent<Spinner>("BenchSpinner") && engine::RegisterComponent<Still>("BenchStill");

// One frame of 10,000 components with Update (on 1,000 objects), plus 10,000 without.
void BM_FrameWith10000UpdatingComponents(benchmark::State& state) {
    engine::Loop::Reset();
    for (int o = 0; o < 1000; ++o) {
        auto* go = engine::GameObject::Create("Object" + std::to_string(o));
        for (int c = 0; c < 10; ++c) {
            go->AddComponent<Spinner>();
            go->AddComponent<Still>();
        }
    }
    // Run once before the timed loop so that one-time start work does not count towards the frame
    // cost.
    engine::Loop::Frame(1.0 / 60);  // Start
    for (auto _ : state) engine::Loop::Frame(1.0 / 60);
    // 1,000 objects with 10 Spinners each; the Stills are in the scene but not in this figure.
    state.counters["components"] = 10000;
    engine::Loop::Reset();
}
BENCHMARK(BM_FrameWith10000UpdatingComponents)->Unit(benchmark::kMillisecond);

// A template of 100 objects (a root, 9 groups of 11), two components each, one reference each.
std::string HundredObjectTemplate() {
    std::string s = R"({"name": "Root", "components": [{"type": "BenchSpinner"}], "children": [)";
    // Counts the objects written. It starts at 1 for the root, and each group adds itself and its
    // 10 children: 1 + 9 * 11 = 100, which is checked at the end.
    int n = 1;
    for (int g = 0; g < 9; ++g, ++n) {
        fmt::format_to(std::back_inserter(s),
                       R"({}{{"name": "G{}", "components": [{{"type": "BenchSpinner"}}, {{"type": "BenchStill", "fields": {{"link": "Root"}}}}], "children": [)",
                       g ? "," : "", g);
        // For g = 3 and c = 0 this writes child C0 with no leading comma and a link to "Root/G3",
        // a path that starts at the template's root.
        for (int c = 0; c < 10; ++c, ++n)
            fmt::format_to(std::back_inserter(s),
                           R"({}{{"name": "C{}", "components": [{{"type": "BenchSpinner", "fields": {{"speed": 2}}}}, {{"type": "BenchStill", "fields": {{"value": 3, "link": "Root/G{}"}}}}]}})",
                           c ? "," : "", c, g);
        s += "]}";
    }
    s += "]}";
    if (n != 100) throw std::logic_error("template size");
    return s;
}

void BM_Instantiate100ObjectTemplate(benchmark::State& state) {
    engine::Loop::Reset();
    const engine::Template* t = engine::Templates::FromText("Bench/hundred", HundredObjectTemplate());
    if (!t) {
        state.SkipWithError("template did not load");
        return;
    }
    auto* parent = engine::GameObject::Create("Parent");
    int made = 0;
    for (auto _ : state) {
        engine::GameObject* copy = engine::Instantiate(t, parent);
        benchmark::DoNotOptimize(copy);
        // At most 200 copies, or 20,000 objects, hang under the parent at a time.
        if (++made == 200) {  // keep the scene small: destroy copies now and then, outside the timing
            state.PauseTiming();
            engine::Loop::Frame(0);
            // Walks a copy of the child list, so the loop does not depend on whether Destroy
            // changes the parent's own list.
            for (auto* c : std::vector<engine::GameObject*>(parent->Children())) engine::Destroy(c);
            engine::Loop::Frame(0);
            made = 0;
            state.ResumeTiming();
        }
    }
    engine::Loop::Reset();
}
BENCHMARK(BM_Instantiate100ObjectTemplate)->Unit(benchmark::kMillisecond);

void BM_LoadTemplateFromText(benchmark::State& state) {
    engine::Loop::Reset();
    // Built once outside the loop, so only the parsing is timed and not the formatting of the
    // text.
    const std::string text = HundredObjectTemplate();
    for (auto _ : state) benchmark::DoNotOptimize(engine::Templates::FromText("Bench/parse", text));
    engine::Loop::Reset();
}
BENCHMARK(BM_LoadTemplateFromText)->Unit(benchmark::kMillisecond);

}  // namespace
