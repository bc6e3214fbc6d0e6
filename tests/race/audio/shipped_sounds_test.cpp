// The shipped sound table against the generated sounds: a row and a readable clip for every id, and
// every music track long enough for each of its start times.
#include "race/audio/AudioClipsStorage.h"
#include "race/audio/BackgroundAudioController.h"

#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Zelv::Audio;

TEST(ShippedSounds, TheTableCoversEveryIdAndEveryClipReads) {
    engine::LogCapture log;
    AudioClipsStorage table;
    ASSERT_TRUE(table.LoadFromContent());
    for (const auto& p : table.Problems()) ADD_FAILURE() << p;
    for (const auto& [id, name] : engine::EnumValues<AudioClipsEnum>()) {
        if (id == AudioClipsEnum::None) continue;
        auto clip = table.GetClip(id, 0);
        ASSERT_TRUE(clip) << name;
        EXPECT_GT(clip->Length(), 0.01f) << name;
    }
    EXPECT_FALSE(log.ContainsSubstring("AudioClipsStorage")) << "the table logged a problem";
}

TEST(ShippedSounds, MusicOutlastsItsLatestStartTime) {
    AudioClipsStorage table;
    ASSERT_TRUE(table.LoadFromContent());
    for (auto id : {AudioClipsEnum::MusicMenu, AudioClipsEnum::MusicConstructor, AudioClipsEnum::MusicRaceTerra, AudioClipsEnum::MusicRaceDesert,
                    AudioClipsEnum::MusicRaceIce, AudioClipsEnum::MusicRaceCave, AudioClipsEnum::MusicRaceAcid}) {
        auto clip = table.GetClip(id, -1);
        ASSERT_TRUE(clip) << engine::EnumName(id);
        const auto& starts = *BackgroundAudioController::StartTimes(id);
        // At least one bar of music after the latest start.
        EXPECT_GT(clip->Length(), *std::max_element(starts.begin(), starts.end()) + 2.0f) << engine::EnumName(id);
    }
    // The two versions of the menu piece cross-fade sample for sample: they must match in length.
    EXPECT_EQ(table.GetClip(AudioClipsEnum::MusicMenu, -1)->Samples(), table.GetClip(AudioClipsEnum::MusicConstructor, -1)->Samples());
}

}  // namespace
