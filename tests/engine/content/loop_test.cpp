/*
 * Checks when content requests made during a frame are answered: an Input hook asks for a text
 * asset and a dependency download in frame 1, and their callbacks store the frame counter, which
 * must read 2 for both.
 */
#include "engine/base/MainThreadQueue.h"
#include "engine/base/Time.h"
#include "engine/content/Assets.h"
#include "engine/content/Remote.h"
#include "engine/kernel/Loop.h"
#include "tests/engine/content/TempContent.h"

#include <gtest/gtest.h>

using namespace engine::content;

namespace {

// Requests made inside a frame (here from an Input hook) complete in the next frame, not at the
// end of their own.
TEST(ContentInTheFrameLoop, RequestsFromInsideAFrameCompleteInTheNextOne) {
    engine::Time::Reset();
    engine::MainThreadQueue::Instance().Clear();
    testing_content::TempContent t;
    SetContentServer("");
    t.Write("data/notes.txt", "hello");
    t.Catalogue("a.json", R"({"entries": {"notes": "data/notes.txt"}})");

    int64_t requested = -1, loaded = -1, downloaded = -1;
    AssetHandle<TextAsset> handle;
    int hook = engine::Loop::AddStageHook(engine::LoopStage::Input, [&] {
        // The hook runs again in frame 2; without this guard it would request again and overwrite
        // the frame number and handle under test.
        if (requested >= 0) return;
        requested = engine::Time::frameCount;
        handle = LoadAssetAsync<TextAsset>("notes", [&](const AssetHandle<TextAsset>&) {
            loaded = engine::Time::frameCount;
        });
        DownloadDependencies("cdn", {}, [&](const DownloadResult&) { downloaded = engine::Time::frameCount; });
    });
    engine::Loop::Frame(1.0 / 60);
    EXPECT_EQ(requested, 1);
    EXPECT_EQ(loaded, -1);
    EXPECT_EQ(downloaded, -1);
    engine::Loop::Frame(1.0 / 60);
    EXPECT_EQ(loaded, 2);
    EXPECT_EQ(downloaded, 2);
    ASSERT_TRUE(handle.Result());
    EXPECT_EQ(handle.Result()->text, "hello");
    // The hook holds references to this function's locals, so it has to go before they do.
    engine::Loop::RemoveStageHook(hook);
    handle.Release();
}

}  // namespace
