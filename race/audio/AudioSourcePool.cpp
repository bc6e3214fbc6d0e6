/*
 * Plays sounds on borrowed or pooled sources. PlayAtPoint takes a source from the pool, sets it
 * up, starts it at once and leaves its return to the pool. A handle instead is configured through
 * its chained setters, then Play places and starts its source, and Stop ends in Stopped, directly
 * or after a fade. A handle checks that its source still exists before touching it, and it must be
 * owned by a shared_ptr, because stopping calls shared_from_this.
 */
#include "race/audio/AudioSourcePool.h"

#include "core/flow/GameManager.h"
#include "core/toolkit/TimerManager.h"
#include "engine/tween/Tweens.h"

#include <random>

namespace Zelv::Audio {

engine::Vector3 MainCameraPosition() {
    // Looked up, never created: a sound does not make a game root.
    if (auto* root = engine::FindObjectOfType<GameManager>(); root && root->MainCamera)
        return root->MainCamera->GetTransform()->Position();
    return {};
}

AudioSource* AudioSourcePool::PlayAtPoint(const ClipPtr& clip, const engine::Vector3& point, float volume) {
    AudioSource* source = GetSource();
    if (!source) return nullptr;
    source->SetClip(clip);
    source->SetTimeSamples(0);
    // A looping source would go on playing and so stay busy for the pool, which takes back
    // finished ones.
    source->loop = false;
    source->GetTransform()->SetPosition(point);
    source->volume = volume;
    source->Play();
    source->GetGameObject()->SetName("AudioSource_" + (clip ? clip->Name() : std::string()));
    return source;
}

MBAudioClip& MBAudioClip::Play() {
    AudioSource* source = Source();
    if (!source) return *this;
    if (GlobalPosition) {
        source->spatialBlend = 1;
        source->GetTransform()->SetPosition(*GlobalPosition);
    } else {
        source->spatialBlend = 0;
        source->GetTransform()->SetPosition(MainCameraPosition());
    }
    if (PlayDelay > 0) {
        // The timer holds the handle weakly and checks _stopping again: with a delay of 2 s and a
        // Stop after 1 s, nothing starts.
        Brantle::TimerManager::Instance()->WaitUpdateTimeToDo(PlayDelay, [ref = _audioSource, self = weak_from_this()] {
            auto me = self.lock();
            if (me && !me->_stopping)
                if (AudioSource* s = ref.Get()) s->Play();
        });
    } else {
        source->Play();
    }
    return *this;
}

void MBAudioClip::Stopped() {
    if (AudioSource* s = Source()) s->Stop();
    auto keep = shared_from_this();  // the stop action may drop the last owner
    // The action is taken out and cleared before it runs, so a nested or later call finds OnStop
    // empty.
    auto action = std::move(OnStop);
    OnStop = nullptr;
    if (action) action();
}

MBAudioClip& MBAudioClip::Stop(bool smooth) {
    // The first call decides how the sound ends; later ones change nothing.
    if (_stopping) return *this;
    _stopping = true;
    AudioSource* source = Source();
    if (!smooth || !source) {
        Stopped();
        return *this;
    }
    // The fade's callbacks share ownership, keeping the handle alive when the caller drops it.
    auto self = shared_from_this();
    _fade = engine::tween::Tweens::To<float>([ref = _audioSource] { return ref ? ref->volume : 0.f; },
                                             [ref = _audioSource](const float& v) {
                                                 if (AudioSource* s = ref.Get()) s->volume = v;
                                             },
                                             0.f, SmoothStopTime)
                .SetUpdate(engine::tween::UpdateKind::Unscaled)
                .SetLink(source->Life())
                .OnComplete([self] { self->Stopped(); })
                .OnKill([self] {
                    // The source went away before the fade ended: the sound is over all the same.
                    if (self->OnStop) self->Stopped();
                });
    return *this;
}

MBAudioClip& MBAudioClip::SetLoop() {
    if (AudioSource* s = Source()) s->loop = true;
    return *this;
}

MBAudioClip& MBAudioClip::SetVolumeMultiply(float f) {
    // Scales the current volume, so calls add up: 0.8 halved twice gives 0.2.
    if (AudioSource* s = Source()) s->volume *= f;
    return *this;
}

MBAudioClip& MBAudioClip::SetRandomStartTime() {
    AudioSource* s = Source();
    if (!s || !s->Clip()) return *this;
    static std::mt19937 rng{std::random_device{}()};
    std::uniform_real_distribution<float> t(0.f, s->Clip()->Length());
    s->SetTime(t(rng));
    return *this;
}

MBAudioClip& MBAudioClip::SetGlobalPosition(const engine::Vector3& p) {
    GlobalPosition = p;
    return *this;
}

}  // namespace Zelv::Audio
