// The mixer through the null back-end: resampling for pitch, clip ends and loops, distance
// roll-off, mixer groups with snapshots and exposed parameters, and playback advanced by frame time.
#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

namespace {

using namespace engine::audio;

// Resets the process-wide loop and audio engine around each test, so that sources, the mixer and
// the chosen back-end do not carry over.
class Mixer : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Loop::Reset();
        AudioEngine::Reset();
    }
    void TearDown() override {
        engine::Loop::Reset();
        AudioEngine::Reset();
    }
    // The source belongs to a new game object. It is not started here, so a test can set its
    // pitch, group or position before Play.
    static AudioSource* NewSource(ClipPtr clip) {
        auto* s = engine::GameObject::Create("Source")->AddComponent<AudioSource>();
        s->SetClip(std::move(clip));
        return s;
    }
    // A sine of amplitude 0.5, interleaved by frame. Channels after the first are inverted, so
    // swapped or mixed-down channels show up as a wrong sign.
    static ClipPtr Sine(int rate, double hz, double seconds, int channels = 1) {
        std::vector<float> v;
        const int n = static_cast<int>(rate * seconds);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c) v.push_back(0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * hz * i / rate)) * (c ? -1.f : 1.f));
        return AudioClip::FromSamples("sine", rate, channels, v);
    }
    // The output is interleaved stereo: frame i has its left sample at 2 * i and its right one at
    // 2 * i + 1.
    static std::vector<float> Render(int frames) {
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        AudioEngine::Render(out.data(), frames);
        return out;
    }
};

// Rendered samples follow the clip read at pitch x its rate: 2 is an octave up, 0.5 an octave down,
// and a clip at half the output rate is read at half speed.
TEST_F(Mixer, PitchResamplesTheClip) {
    struct Case {
        int clipRate;
        float pitch;
    };
    for (Case c : {Case{44100, 2.f}, Case{22050, 2.f}, Case{44100, 0.5f}, Case{48000, 1.f}}) {
        SCOPED_TRACE(testing::Message() << c.clipRate << " Hz at pitch " << c.pitch);
        const double hz = 220;
        // Two seconds are long enough for every case; even at pitch 2 the 4000 rendered frames use
        // only 8000 clip frames at 44100 Hz, so the end is never reached.
        auto* source = NewSource(Sine(c.clipRate, hz, 2.0, 2));
        source->pitch = c.pitch;
        source->Play();
        const int frames = 4000;
        auto out = Render(frames);
        // The first frames glide in from silence; after them every sample is the clip's, resampled.
        for (int i = 300; i < frames; i += 7) {
            // Time within the clip. The clip's own rate cancels out, so the expected wave depends
            // on the pitch alone.
            const double t = i * c.pitch / double(AudioEngine::OutputRate);
            const float expected = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * hz * t));
            ASSERT_NEAR(out[2 * i], expected, 2e-3) << "frame " << i;
            ASSERT_NEAR(out[2 * i + 1], -expected, 2e-3) << "frame " << i;
        }
        // Clip frames consumed: at an output rate of 44100, a 22050 Hz clip at pitch 2 advances
        // one clip frame per output frame and ends at 4000, while a 44100 Hz clip at pitch 0.5
        // ends at 2000. The tolerance of one covers the fraction.
        const double expectedPosition = frames * c.pitch * c.clipRate / double(AudioEngine::OutputRate);
        EXPECT_NEAR(static_cast<double>(source->TimeSamples()), expectedPosition, 1.0);
        // Otherwise this source would go on playing and be mixed into the next case.
        engine::DestroyImmediate(source->GetGameObject());
    }
}

TEST_F(Mixer, AClipThatEndsStopsAndALoopWraps) {
    auto clip = Sine(44100, 441, 0.01);  // 441 frames
    auto* once = NewSource(clip);
    auto* looping = NewSource(clip);
    looping->loop = true;
    once->Play();
    looping->Play();
    Render(1000);
    EXPECT_FALSE(once->IsPlaying());
    // A clip that ran out goes back to its beginning, ready to be played again.
    EXPECT_EQ(once->TimeSamples(), 0);
    EXPECT_TRUE(looping->IsPlaying());
    // Two full passes take 882 of the 1000 frames, which leaves the position at 118.
    EXPECT_EQ(looping->TimeSamples(), 1000 % 441);
}

// Stopping (or pausing) mid-sound does not cut the wave: the next block glides from the level that
// played to silence within a few milliseconds.
TEST_F(Mixer, StoppingGlidesOutInsteadOfCutting) {
    for (bool pause : {false, true}) {
        // A constant level makes the glide the only thing that can change the output.
        std::vector<float> ones(44100, 0.5f);
        auto* source = NewSource(AudioClip::FromSamples("dc", 44100, 1, ones));
        source->Play();
        // Gets past the glide-in, so the source is at its full level when it is stopped.
        Render(1000);
        pause ? source->Pause() : source->Stop();
        auto out = Render(1000);
        EXPECT_NEAR(out[0], 0.5f, 0.01f) << pause;
        // After 100 frames the sound is still audible but quieter, and by frame 300, about 7 ms at
        // 44100 Hz, it is exactly silent.
        EXPECT_GT(out[2 * 100], 0.1f) << pause;
        EXPECT_LT(out[2 * 100], out[0]) << pause;
        EXPECT_EQ(out[2 * 300], 0.f) << pause;
        EXPECT_EQ(Render(10)[0], 0.f) << pause;  // once only
        engine::DestroyImmediate(source->GetGameObject());
    }
}

TEST_F(Mixer, PositionIsReadAndWrittenInSecondsAndSamples) {
    auto* source = NewSource(Sine(22050, 100, 4.0));
    source->SetTime(1.5f);
    // 1.5 s at the clip's own 22050 Hz is 33075; positions count clip frames, not output frames.
    EXPECT_EQ(source->TimeSamples(), 33075);
    source->SetTimeSamples(11025);
    EXPECT_FLOAT_EQ(source->Time(), 0.5f);
    source->SetTimeSamples(10'000'000);  // clamped into the clip
    // The last valid frame is 88199, one less than the clip's length.
    EXPECT_EQ(source->TimeSamples(), 22050 * 4 - 1);
    source->Play();
    source->Pause();
    EXPECT_FALSE(source->IsPlaying());
    Render(100);
    EXPECT_EQ(source->TimeSamples(), 22050 * 4 - 1);  // a paused source holds its place
}

TEST_F(Mixer, DistanceRollOff) {
    auto* source = NewSource(Sine(44100, 100, 1.0));
    source->spatialBlend = 1;
    source->minDistance = 2;
    source->maxDistance = 10;
    struct Case {
        AudioRolloffMode mode;
        float distance, gain;
    };
    // The curve's keys are fractions of maxDistance: 2.5 of 10 is 0.25, half-way between gains 1
    // and 0.2, which gives 0.6.
    source->customRolloff = {{0, 1}, {0.5f, 0.2f}, {1, 0}};
    // Logarithmic is minDistance / distance, so 2 / 8 = 0.25, and full volume inside minDistance.
    // Linear falls from minDistance to maxDistance: (10 - 6) / (10 - 2) = 0.5, and 0 beyond.
    for (Case c : {Case{AudioRolloffMode::Logarithmic, 1, 1}, Case{AudioRolloffMode::Logarithmic, 8, 0.25f},
                   Case{AudioRolloffMode::Linear, 6, 0.5f}, Case{AudioRolloffMode::Linear, 12, 0},
                   Case{AudioRolloffMode::Custom, 2.5f, 0.6f}, Case{AudioRolloffMode::Custom, 7.5f, 0.1f}}) {
        SCOPED_TRACE(testing::Message() << engine::EnumName(c.mode) << " at " << c.distance);
        source->rolloffMode = c.mode;
        source->GetTransform()->SetPosition({c.distance, 0, 0});
        EXPECT_NEAR(source->SpatialGain({0, 0, 0}), c.gain, 1e-5);
    }
    source->spatialBlend = 0.5f;  // half placed: half-way to full volume
    // The source still stands where the last case put it, at 7.5 with a gain of 0.1; half-way
    // between that and 1 is 0.55.
    EXPECT_NEAR(source->SpatialGain({0, 0, 0}), 0.55f, 1e-5);
}

TEST_F(Mixer, GroupsSnapshotsAndExposedVolume) {
    std::string error;
    auto mixer = AudioMixer::FromJson(nlohmann::json::parse(R"({
        "groups": [ { "name": "Master" }, { "name": "Music", "parent": "Master" } ],
        "start": "Default",
        "snapshots": { "Default": { "Music": 0 }, "Quiet": { "Master": -6, "Music": -14 } },
        "exposed": { "MasterVolume": "Master" } })"),
                                      &error);
    ASSERT_TRUE(mixer) << error;
    AudioEngine::SetMixer(std::move(*mixer));
    // Taken after SetMixer, so that the updates below act on the mixer the engine renders with.
    AudioMixer& m = AudioEngine::Mixer();
    const int music = m.FindGroup("Music");

    ASSERT_TRUE(m.TransitionToSnapshot("Quiet", 1.f));
    m.Update(0.5);
    // Half of the one-second transition from 0 to -14 dB.
    EXPECT_NEAR(m.GroupVolumeDb(music), -7.f, 1e-4);  // linear in dB on the way
    m.Update(0.6);
    // 1.1 s in total overshoots the transition, which stops at its target. Decibels add up along
    // the parents: -14 - 6 = -20, a gain of 0.1.
    EXPECT_NEAR(m.GroupGain(music), AudioMixer::DbToGain(-20.f), 1e-6);  // its own and its parent's

    // A pinned parameter wins over the snapshot until it is cleared.
    EXPECT_TRUE(m.SetFloat("MasterVolume", -80.f));
    // At -80 dB the parent counts as silent, and the child's gain is exactly 0, not merely very
    // small.
    EXPECT_EQ(m.GroupGain(music), 0.f);
    EXPECT_TRUE(m.ClearFloat("MasterVolume"));
    // Clearing the parameter brings back the value of the active snapshot, not the one from the
    // start.
    EXPECT_NEAR(*m.GetFloat("MasterVolume"), -6.f, 1e-5);
    EXPECT_FALSE(m.SetFloat("Nope", 0));

    // The group scales what its sources play.
    auto* source = NewSource(Sine(44100, 441, 1.0));
    source->outputAudioMixerGroup = "Music";
    source->Play();
    auto out = Render(2000);
    float peak = 0;
    // The first 500 frames are left out because the source is still gliding in.
    for (int i = 500; i < 2000; ++i) peak = std::max(peak, std::fabs(out[2 * i]));
    EXPECT_NEAR(peak, 0.5f * AudioMixer::DbToGain(-20.f), 2e-3);
}

TEST_F(Mixer, MalformedMixersAreRefusedWithTheReason) {
    struct Case {
        const char* json;
        const char* reason;
    };
    for (Case c : {Case{R"({})", "groups"}, Case{R"({"groups":[{"name":"A","parent":"B"}]})", "parent"},
                   Case{R"({"groups":[{"name":"A"}],"snapshots":{"S":{"X":0}}})", "unknown group"},
                   Case{R"({"groups":[{"name":"A"}],"exposed":{"V":"X"}})", "no known group"},
                   Case{R"({"groups":[{"name":"A","parent":7}]})", "\"parent\" is not a name"},
                   Case{R"({"groups":[{"name":"A"}],"snapshots":{"S":{"A":1e300}}})", "decibels"},
                   Case{R"({"groups":[{"name":"A"}],"snapshots":{"S":{"A":0}},"start":["S"]})", "\"start\""}}) {
        std::string error;
        EXPECT_FALSE(AudioMixer::FromJson(nlohmann::json::parse(c.json), &error)) << c.json;
        // Only a fragment of the message is compared, so its wording may change as long as it
        // still names the cause.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST_F(Mixer, TheNullBackEndAdvancesByFrameTime) {
    AudioEngine::Open(Backend::Null);
    // Without this step the loop would not drive the engine, and the source's position would stay
    // where it is.
    AudioEngine::InstallInLoop();
    auto* source = NewSource(Sine(44100, 100, 5.0));
    source->Play();
    for (int i = 0; i < 60; ++i) engine::Loop::Frame(1.0 / 60);
    // 60 frames of 1/60 s make one second; the tolerance is a single sample, so rounding must not
    // add up from frame to frame.
    EXPECT_NEAR(source->Time(), 1.0, 1.0 / 44100);
}

TEST_F(Mixer, DisablingASourceStopsIt) {
    auto* source = NewSource(Sine(44100, 100, 1.0));
    source->Play();
    EXPECT_EQ(AudioEngine::LiveSourceCount(), 1);
    // Deactivating the object both stops playback and takes the source out of the live count.
    source->GetGameObject()->SetActive(false);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(AudioEngine::LiveSourceCount(), 0);
}

}  // namespace

namespace {

TEST_F(Mixer, WithoutAnAudioDeviceSoundRunsOnTheNullBackEnd) {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // Copied before the variable is changed, because setenv may invalidate the pointer that getenv
    // returned.
    const std::string saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    engine::LogCapture log;
    // Open returns the back-end actually in use, which is how a caller learns that the device was
    // not available.
    EXPECT_EQ(AudioEngine::Open(Backend::Device), Backend::Null);
    EXPECT_TRUE(log.ContainsSubstring("Audio: no audio device ("));
    EXPECT_TRUE(log.ContainsSubstring("sound runs on the null back-end"));
    // The variable is process-wide, so it gets its old value back, or is removed if it was not set
    // before.
    if (old) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
}

TEST_F(Mixer, AFileThatIsNoSoundIsRefusedWithTheReason) {
    const auto file = std::filesystem::temp_directory_path() / "rover_not_a_sound.wav";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // load.
    std::ofstream(file) << "RIFF but not really a sound";
    std::string error;
    EXPECT_EQ(AudioClip::LoadWav(file, "broken", &error), nullptr);
    EXPECT_NE(error.find("rover_not_a_sound.wav"), std::string::npos) << error;
    EXPECT_EQ(AudioClip::LoadWav(file.string() + ".missing", "missing", &error), nullptr);
    std::filesystem::remove(file);
}

// WAV files by layout: 16-bit PCM (played from the mapped file, also behind a chunk before its
// data), 8-bit PCM (converted by SDL) and a data chunk longer than the file (read by SDL as far as it
// goes) give the samples they hold.
TEST_F(Mixer, WavFilesGiveTheSamplesTheyHold) {
    struct Case {
        const char* name;
        int channels, bits;
        bool extraChunk, dataLongerThanFile;
        std::vector<int> samples;   // as stored
        std::vector<int16_t> want;  // as the clip holds them
    };
    const std::vector<Case> cases = {
        {"mono16", 1, 16, false, false, {0, 1000, -1000, 32767, -32768}, {0, 1000, -1000, 32767, -32768}},
        {"stereo16", 2, 16, true, false, {1, -1, 2, -2}, {1, -1, 2, -2}},
        {"mono8", 1, 8, false, false, {128, 0, 128}, {0, -32768, 0}},
        {"truncated16", 1, 16, false, true, {5, 6, 7}, {5, 6, 7}},
    };
    // Writes the low bytes first, as WAV requires: 1000 in two bytes is E8 03. Negative samples
    // keep their two's complement bits, so -1000 becomes 18 FC.
    auto le = [](std::string& out, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string data;
        for (int v : c.samples) le(data, static_cast<uint32_t>(v), c.bits / 8);
        std::string body = "WAVEfmt ";
        le(body, 16, 4);
        // Format tag 1 is plain PCM.
        le(body, 1, 2);
        le(body, static_cast<uint32_t>(c.channels), 2);
        le(body, 8000, 4);
        // Bytes per second, then bytes per frame below: the stereo 16-bit case gives 32000 and 4.
        le(body, static_cast<uint32_t>(8000 * c.channels * c.bits / 8), 4);
        le(body, static_cast<uint32_t>(c.channels * c.bits / 8), 2);
        le(body, static_cast<uint32_t>(c.bits), 2);
        if (c.extraChunk) {
            body += "LIST";
            // The size counts the 3 bytes of content and not the pad byte. A reader that forgets
            // the pad looks for the data chunk one byte too early.
            le(body, 3, 4);
            body += "abc";
            body.push_back('\0');  // the pad byte of an odd-sized chunk
        }
        body += "data";
        // The truncated case holds 6 bytes but announces 70, so the reader has to stop at the end
        // of the file.
        le(body, static_cast<uint32_t>(data.size() + (c.dataLongerThanFile ? 64 : 0)), 4);
        body += data;
        std::string file = "RIFF";
        // The RIFF size counts everything after its own field, which is exactly the body.
        le(file, static_cast<uint32_t>(body.size()), 4);
        file += body;
        const auto path = std::filesystem::temp_directory_path() / (std::string("rover_clip_") + c.name + ".wav");
        std::ofstream(path, std::ios::binary) << file;
        std::string error;
        auto clip = AudioClip::LoadWav(path, c.name, &error);
        std::filesystem::remove(path);  // a mapped clip keeps its samples
        ASSERT_NE(clip, nullptr) << error;
        EXPECT_EQ(clip->Frequency(), 8000);
        EXPECT_EQ(clip->Channels(), c.channels);
        // Samples() counts frames per channel, so the stereo case has 2 of them for 4 stored
        // values. The assertion also keeps the copy below from reading past the clip's data.
        ASSERT_EQ(clip->Samples() * c.channels, static_cast<int64_t>(c.want.size()));
        EXPECT_EQ(std::vector<int16_t>(clip->Data(), clip->Data() + c.want.size()), c.want);
    }
}

}  // namespace
