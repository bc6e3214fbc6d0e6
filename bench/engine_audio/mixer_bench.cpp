// One second of output mixed from 32 playing sources: looping clips at different rates and pitches,
// mono and stereo, half of them placed in the world, all through mixer groups.
#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioSource.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace engine::audio;

ClipPtr Tone(int rate, int channels, double hz) {
    std::vector<float> v;
    for (int i = 0; i < rate * 2; ++i)
        for (int c = 0; c < channels; ++c) v.push_back(0.2f * static_cast<float>(std::sin(6.283185307 * hz * i / rate)));
    return AudioClip::FromSamples("tone", rate, channels, v);
}

void BM_Mix32SourcesOneSecond(benchmark::State& state) {
    engine::Loop::Reset();
    AudioEngine::Reset();
    AudioMixer mixer;
    mixer.AddGroup("Master");
    mixer.AddGroup("Music", "Master");
    mixer.AddGroup("Effects", "Master");
    AudioEngine::SetMixer(mixer);
    const ClipPtr clips[] = {Tone(44100, 1, 220), Tone(22050, 1, 330), Tone(44100, 2, 440), Tone(48000, 1, 550)};
    for (int i = 0; i < 32; ++i) {
        auto* s = engine::GameObject::Create("Source")->AddComponent<AudioSource>();
        s->SetClip(clips[i % 4]);
        s->loop = true;
        s->pitch = 0.75f + 0.05f * static_cast<float>(i % 10);
        s->outputAudioMixerGroup = i % 2 ? "Music" : "Effects";
        if (i % 2) {
            s->spatialBlend = 1;
            s->GetTransform()->SetPosition({static_cast<float>(i), 0, 0});
        }
        s->Play();
    }
    std::vector<float> out(static_cast<size_t>(AudioEngine::OutputRate) * 2);
    for (auto _ : state) {
        // One second, in blocks the size the device back-end mixes each frame.
        for (int done = 0; done < AudioEngine::OutputRate; done += 735) {
            const int n = std::min(735, AudioEngine::OutputRate - done);
            AudioEngine::Render(out.data() + 2 * done, n);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel("32 sources, 1 s of 44.1 kHz stereo");
    engine::Loop::Reset();
    AudioEngine::Reset();
}
BENCHMARK(BM_Mix32SourcesOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace
