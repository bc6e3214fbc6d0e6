/*
 * Follows asset loads from request to release against a throw-away content folder. A request
 * returns a handle at once; the test then calls Frame() to let the load finish and its callbacks
 * run, and reads status, result and error from the handle. ReferenceCount shows how many loads
 * still hold an address, and g_widgetLoads tells a cache hit from a fresh read. SetUp resets the
 * clock and queue, writes the files and loads the catalogue before a test asks for anything.
 */
#include "engine/base/Log.h"
#include "engine/base/MainThreadQueue.h"
#include "engine/base/Time.h"
#include "engine/content/Assets.h"
#include "tests/engine/content/TempContent.h"
#include "tests/engine/http/FrameDriver.h"

#include <gtest/gtest.h>

using namespace engine::content;
using testing_content::TempContent;
using testing_frames::Frame;

namespace {

// An asset type of the test's own, loadable only because SetUp registers a loader for it.
struct Widget {
    std::string name;
    int size = 0;
};

// Goes up on every run of the Widget loader, failed ones included, since it is raised before
// parsing. It outlives each fixture, so SetUp puts it back to 0.
int g_widgetLoads = 0;

// The member t is built before SetUp and destroyed after TearDown, so the temporary folder is
// there for the whole test and the queue is emptied before the folder goes.
class AssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Restarts the frame count; the first test relies on this when it expects its callback in
        // frame 1.
        engine::Time::Reset();
        engine::MainThreadQueue::Instance().Clear();
        t.Write("data/AllParts.json", R"({"parts": [1, 2, 3]})");
        // Cut off in the middle of the array, to give a file that exists but does not parse.
        t.Write("data/broken.json", R"({"parts": [1, 2)");
        t.Write("data/notes.txt", "hello");
        // The explicit length is needed because the literal starts with a zero byte, which would
        // otherwise end the string at once.
        t.Write("data/blob.bin", std::string("\x00\x01\xff", 3));
        t.Write("widgets/w.json", R"({"name": "gear", "size": 4})");
        // Has no catalogue entry: this file is reached by resource path, not by address.
        t.Write("Config/profile.json", R"({"coins": 5})");
        // The address "gone" maps to a file that is never written, which keeps a missing file
        // apart from an unknown address.
        t.Catalogue("a.json", R"({"entries": {
            "Assets/GameData/AAResources/DataStorage/AllParts.asset": "data/AllParts.json",
            "broken": "data/broken.json", "notes": "data/notes.txt", "blob": "data/blob.bin",
            "gone": "data/gone.json", "widget": "widgets/w.json"}})");
        g_widgetLoads = 0;
        // A loader fails by filling error and returning null. Parsing runs with exceptions off, so
        // unreadable text becomes a discarded value, and a file that could not be read takes the
        // same way through the empty string.
        RegisterLoader<Widget>("Widget", [](const AssetSource& source, std::string& error) -> std::shared_ptr<Widget> {
            ++g_widgetLoads;
            auto text = source.ReadAll();
            auto j = nlohmann::json::parse(text.value_or(""), nullptr, false);
            if (j.is_discarded() || !j.contains("name")) {
                error = "not a widget: " + source.file.string();
                return nullptr;
            }
            return std::make_shared<Widget>(Widget{j["name"].get<std::string>(), j.value("size", 0)});
        });
    }
    // Actions still queued can hold callbacks that refer to locals of the finished test, so they
    // must not run in a later one.
    void TearDown() override { engine::MainThreadQueue::Instance().Clear(); }

    TempContent t;
};

const char* kParts = "Assets/GameData/AAResources/DataStorage/AllParts.asset";

TEST_F(AssetsTest, LoadsCompleteInALaterFrameNeverInsideTheCall) {
    int calls = 0;
    int64_t frameOfCall = -1;
    auto h = LoadAssetAsync<JsonAsset>(kParts, [&](const AssetHandle<JsonAsset>& done) {
        ++calls;
        frameOfCall = engine::Time::frameCount;
        // ASSERT_EQ leaves only this lambda when it fails, not the test; the call count checked
        // below still shows whether the callback ran.
        ASSERT_EQ(done.Status(), AssetStatus::Succeeded);
        EXPECT_EQ(done.Result()->json["parts"].size(), 3u);
    });
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(h.IsValid());
    EXPECT_FALSE(h.IsDone());
    EXPECT_EQ(h.Status(), AssetStatus::Loading);
    EXPECT_EQ(h.Result(), nullptr);
    engine::MainThreadQueue::Instance().Drain();  // the drain at the end of the request's frame
    EXPECT_EQ(calls, 0);
    Frame();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(frameOfCall, 1);
    EXPECT_TRUE(h.IsDone());
    EXPECT_EQ(h.Address(), kParts);

    // A callback added after completion is also handed over in a later frame.
    int late = 0;
    h.OnCompleted([&](const AssetHandle<JsonAsset>& done) { late += done.Result() != nullptr; });
    // Being complete already is no shortcut: this drain belongs to the frame in which the callback
    // was added, so late stays 0 until the next Frame().
    engine::MainThreadQueue::Instance().Drain();
    EXPECT_EQ(late, 0);
    Frame();
    EXPECT_EQ(late, 1);
    // One more frame shows that neither callback is delivered twice.
    Frame();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(late, 1);
    h.Release();
}

TEST_F(AssetsTest, BuiltInTypesAndRegisteredLoaders) {
    auto text = LoadAssetAsync<TextAsset>("notes");
    auto bytes = LoadAssetAsync<BinaryAsset>("blob");
    auto widget = LoadAssetAsync<Widget>("widget");
    // The same address is loaded as text above and succeeds there. As a Widget it fails, because
    // "hello" is not JSON and the loader's own message reaches Error().
    auto notWidget = LoadAssetAsync<Widget>("notes");
    auto resource = LoadResourceAsync<JsonAsset>("Config/profile");
    // Without a template argument the result is a text asset, so the JSON file comes back as its
    // raw characters.
    auto resourceText = LoadResourceAsync("Config/profile");
    Frame();
    ASSERT_TRUE(text.Result());
    EXPECT_EQ(text.Result()->text, "hello");
    ASSERT_TRUE(bytes.Result());
    EXPECT_EQ(bytes.Result()->bytes, (std::vector<std::uint8_t>{0x00, 0x01, 0xff}));
    ASSERT_TRUE(widget.Result());
    EXPECT_EQ(widget.Result()->name, "gear");
    EXPECT_EQ(widget.Result()->size, 4);
    EXPECT_EQ(notWidget.Status(), AssetStatus::Failed);
    EXPECT_NE(notWidget.Error().find("not a widget"), std::string::npos) << notWidget.Error();
    ASSERT_TRUE(resource.Result());
    EXPECT_EQ(resource.Result()->json["coins"], 5);
    ASSERT_TRUE(resourceText.Result());
    EXPECT_EQ(resourceText.Result()->text, R"({"coins": 5})");
}

TEST_F(AssetsTest, LoadsOfOneAddressShareOneCachedAsset) {
    auto a = LoadAssetAsync<Widget>("widget");
    auto b = LoadAssetAsync<Widget>("widget");
    // References count from the request on, before anything has been read.
    EXPECT_EQ(ReferenceCount<Widget>("widget"), 2);
    Frame();
    ASSERT_TRUE(a.Result() && b.Result());
    EXPECT_EQ(a.Result(), b.Result());
    EXPECT_EQ(g_widgetLoads, 1);  // read and built once

    auto c = LoadAssetAsync<Widget>("widget");  // cached: no second read
    Frame();
    EXPECT_EQ(c.Result(), a.Result());
    EXPECT_EQ(g_widgetLoads, 1);
    EXPECT_EQ(ReferenceCount<Widget>("widget"), 3);

    // Copies of a handle are the same load: one reference.
    auto copy = a;
    EXPECT_EQ(ReferenceCount<Widget>("widget"), 3);
    // Releasing through the copy ends the load that a shares, so the count drops from 3 to 2 and a
    // becomes invalid too. The two further releases below must not take away the references of b
    // and c.
    copy.Release();
    EXPECT_FALSE(a.IsValid());
    EXPECT_EQ(a.Result(), nullptr);
    EXPECT_EQ(ReferenceCount<Widget>("widget"), 2);
    copy.Release();  // releasing again changes nothing
    a.Release();
    EXPECT_EQ(ReferenceCount<Widget>("widget"), 2);

    // Unreferenced assets stay cached until UnloadUnusedAssets.
    auto kept = c.Shared();
    b.Release();
    c.Release();
    EXPECT_EQ(ReferenceCount<Widget>("widget"), 0);
    EXPECT_TRUE(IsCached<Widget>("widget"));
    auto again = LoadAssetAsync<Widget>("widget");
    Frame();
    EXPECT_EQ(g_widgetLoads, 1);
    again.Release();

    auto other = LoadAssetAsync<TextAsset>("notes");
    Frame();
    // Only the widget has no references left; the text asset is still held by other, so exactly
    // one asset goes.
    EXPECT_EQ(UnloadUnusedAssets(), 1u);
    EXPECT_FALSE(IsCached<Widget>("widget"));
    EXPECT_TRUE(IsCached<TextAsset>("notes"));
    EXPECT_EQ(kept->name, "gear");  // a shared pointer taken earlier stays usable

    auto fresh = LoadAssetAsync<Widget>("widget");
    Frame();
    EXPECT_EQ(g_widgetLoads, 2);
    ASSERT_TRUE(fresh.Result());
    // The old widget is still alive through kept, so the new one cannot reuse its memory, and
    // different pointers prove a new build.
    EXPECT_NE(fresh.Result(), kept.get());
}

TEST_F(AssetsTest, ReleasingAPendingLoadCancelsItsCallbacksOnly) {
    int released = 0, other = 0;
    auto first = LoadAssetAsync<JsonAsset>(kParts, [&](const AssetHandle<JsonAsset>&) { ++released; });
    // Shares the asset with first but is a load of its own, so releasing first must leave this
    // callback in place.
    auto second = LoadAssetAsync<JsonAsset>(kParts, [&](const AssetHandle<JsonAsset>& h) { other += h.IsDone(); });
    first.Release();
    EXPECT_FALSE(first.IsValid());
    EXPECT_EQ(first.Status(), AssetStatus::None);
    EXPECT_EQ(ReferenceCount<JsonAsset>(kParts), 1);
    Frame();
    Frame();
    EXPECT_EQ(released, 0);
    EXPECT_EQ(other, 1);

    // A load released before completing does not even read its file.
    auto dropped = LoadAssetAsync<Widget>("widget", [&](const AssetHandle<Widget>&) { ++released; });
    dropped.Release();
    Frame();
    EXPECT_EQ(g_widgetLoads, 0);
    EXPECT_EQ(released, 0);

    // Released from inside another callback of the same load.
    int after = 0;
    AssetHandle<TextAsset> h;
    // The callback releases the variable h, so h is declared beforehand and assigned before the
    // frame runs. The callback added next comes later in the order and must be skipped once the
    // first has released the load.
    h = LoadAssetAsync<TextAsset>("notes", [&](const AssetHandle<TextAsset>&) { h.Release(); });
    h.OnCompleted([&](const AssetHandle<TextAsset>&) { ++after; });
    Frame();
    EXPECT_EQ(after, 0);
    EXPECT_EQ(ReferenceCount<TextAsset>("notes"), 0);
}

TEST_F(AssetsTest, ALoadWhoseHandlesAreAllGoneIsReleased) {
    int calls = 0;
    // Fire and forget: the callback still runs, then nothing holds the asset.
    LoadAssetAsync<TextAsset>("notes", [&](const AssetHandle<TextAsset>& h) {
        calls += h.Result() != nullptr;
        // No caller kept a handle, yet the count is 1 during the callback: the pending load holds
        // itself until its callbacks are done.
        EXPECT_EQ(ReferenceCount<TextAsset>("notes"), 1);
    });
    Frame();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ReferenceCount<TextAsset>("notes"), 0);
    {
        auto scoped = LoadAssetAsync<TextAsset>("notes");
        Frame();
        EXPECT_EQ(ReferenceCount<TextAsset>("notes"), 1);
    }
    EXPECT_EQ(ReferenceCount<TextAsset>("notes"), 0);
    // The text was requested twice but cached once, so one asset is unloaded.
    EXPECT_EQ(UnloadUnusedAssets(), 1u);
}

TEST_F(AssetsTest, FailuresAreReportedNotThrown) {
    // The resource flag picks the resource path call over the address call, and error is a part of
    // the expected message, not the whole of it.
    struct Case {
        const char* key;
        bool resource;
        const char* error;
    };
    const Case cases[] = {
        {"no/such/address", false, "unknown address \"no/such/address\""},
        {"gone", false, "the file of \"gone\" (data/gone.json) is missing"},
        {"broken", false, "malformed JSON in"},
        {"../content/data/AllParts", true, "refused resource path"},
        {"/etc/passwd", true, "refused resource path"},
        {"Config/none", true, "no text resource \"Config/none\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // A new capture for each row, so a line logged for an earlier row cannot satisfy this one.
        engine::LogCapture log;
        int calls = 0;
        auto cb = [&](const AssetHandle<JsonAsset>& h) {
            ++calls;
            EXPECT_EQ(h.Status(), AssetStatus::Failed);
            EXPECT_EQ(h.Result(), nullptr);
        };
        auto h = c.resource ? LoadResourceAsync<JsonAsset>(c.key, cb) : LoadAssetAsync<JsonAsset>(c.key, cb);
        Frame();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(h.Status(), AssetStatus::Failed);
        EXPECT_TRUE(h.IsDone());
        EXPECT_NE(h.Error().find(c.error), std::string::npos) << h.Error();
        EXPECT_TRUE(log.Contains("Assets.Load: " + h.Error())) << h.Error();
    }

    // A type without a loader still compiles; the load fails at run time and says so in its error.
    struct Unregistered {};
    auto none = LoadAssetAsync<Unregistered>("notes");
    Frame();
    EXPECT_EQ(none.Status(), AssetStatus::Failed);
    EXPECT_NE(none.Error().find("no loader"), std::string::npos);

    // A loader that throws fails its load.
    struct Throwing {};
    RegisterLoader<Throwing>("Throwing", [](const AssetSource&, std::string&) -> std::shared_ptr<Throwing> {
        throw std::runtime_error("loader broke");
    });
    auto thrown = LoadAssetAsync<Throwing>("notes");
    Frame();
    EXPECT_EQ(thrown.Status(), AssetStatus::Failed);
    EXPECT_NE(thrown.Error().find("loader broke"), std::string::npos);

    // A failed asset is read again by a later load, once the file is fixed.
    t.Write("data/broken.json", R"({"parts": []})");
    // Nothing is unloaded in between, so an earlier failure must not be handed out as a cached
    // answer.
    auto fixed = LoadAssetAsync<JsonAsset>("broken");
    Frame();
    EXPECT_EQ(fixed.Status(), AssetStatus::Succeeded);
}

}  // namespace
