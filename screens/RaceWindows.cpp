/*
 * Runs the windows that interrupt or end a race: pause, the end headline, the checkpoint offer and
 * the repair view. Windows that change the race do so mainly by requesting a state from the game
 * mode manager. The headline and the checkpoint offer both nest the header's animation in a longer
 * unscaled sequence, whose callbacks enable the next input. The countdown reports its end through
 * OnTimerDown, which the checkpoint offer treats as a rejection. In the repair view a tap opens
 * the bubble, the bubble posts a Repair event, and the window's event handler passes the part to
 * the rover.
 */
#include "screens/RaceWindows.h"

#include "core/flow/GameManager.h"
#include "core/flow/GameModeManager.h"
#include "core/toolkit/TextFormatter.h"
#include "core/toolkit/TextPresets.h"
#include "data/profile/UserProgress.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "race/audio/AudioManager.h"
#include "race/track/TrackController.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverPhysicsElement.h"
#include "screens/ButtonBinding.h"
#include "screens/RaceControls.h"
#include "screens/RaceScreen.h"
#include "ui/PopUps.h"
#include "ui/UIManager.h"

#include <cmath>

namespace Zelv::UI {

using engine::tween::Tweens;
using engine::tween::UpdateKind;
using GameModes::GameModeManager;
using Physics::RoverBlackBox;
using Presets::InGameText;
using Presets::TextPresets;
using GS = GameModes::GameModeState;
using HeaderType = HeaderWithLinesAnimationUI::HeaderType;

namespace {
// The game mode manager must exist by the time a window asks for a state. States that need no
// details pass a null context.
void Request(GS state, GameModes::ContextPtr context = nullptr) { GameModeManager::Instance()->SetGameState(state, std::move(context)); }
// An unset or destroyed text is skipped, so a window layout may leave fields out.
void SetText(const engine::Ref<engine::ui::Text>& t, const std::string& s) {
    if (auto* p = t.Get()) p->SetText(s);
}
// The localization key is built from the enumerator's name, for example "RaceEndReason_Finish", so
// renaming an enumerator also changes the key it looks up.
std::string ReasonName(GameModes::RaceEndReason r) { return TextPresets::GetLocalization("RaceEndReason_" + engine::EnumToString(r)); }
engine::tween::Tween Vec2Tween(std::function<engine::Vector2()> get, std::function<void(const engine::Vector2&)> set, engine::Vector2 to, double d) {
    return Tweens::To<engine::Vector2>(std::move(get), std::move(set), to, d);
}
}  // namespace

// ---- base and pause

void BaseRaceWindow::Bind(engine::ui::Button* b, std::function<void()> f) { BindClickWhileOpen(WindowActiveSubscriber, b, std::move(f)); }

void BaseRaceWindow::InitTextFields() { SetText(_uiTextContinue, TextPresets::GetLocalization(InGameText::CONTINUE)); }

void BaseRaceWindow::InitButtons() { Bind(_uiButtonContinue.Get(), [this] { OnContinueClick(); }); }

void PauseWindow::InitTextFields() {
    BaseRaceWindow::InitTextFields();
    SetText(_uiTextHeader, TextPresets::GetLocalization(InGameText::GAME_PAUSED));
    // The label speaks of restarting the mission, while a click runs GiveUp, which ends the race
    // with PilotGaveUp.
    SetText(_uiTextToMenu, TextPresets::GetLocalization(InGameText::RESTART_MISSION));
    SetText(_uiTextEffectsSwitcher, TextPresets::GetLocalization(InGameText::SOUND));
    SetText(_uiTextMusicSwitcher, TextPresets::GetLocalization(InGameText::MUSIC));
}

void PauseWindow::InitButtons() {
    BaseRaceWindow::InitButtons();
    Bind(_uiButtonToMenu.Get(), [this] { GiveUp(); });
    for (auto* b : {_uiButtonToMenu.Get(), _uiButtonContinue.Get()})
        if (b) b->SetIndependentUpdate(true);
}

void PauseWindow::Open(bool isForce) {
    auto* audio = Audio::AudioManager::Existing();
    // Without an audio manager nothing counts as muted, so both switches start as on.
    const bool effectsOn = !(audio && audio->IsEffectsMute());
    const bool musicOn = !(audio && audio->IsMusicMute());
    auto* effects = _uiSwitcherEffectsVolume.Get();
    auto* music = _uiSwitcherMusicVolume.Get();
    // set up first, then listen: setting the switches up mutes nothing
    if (effects) effects->ChangeStatusEvent = nullptr, effects->Initialize(effectsOn);
    if (music) music->ChangeStatusEvent = nullptr, music->Initialize(musicOn);
    auto observe = [this](SwitcherUI* s, Audio::VolumeTypes type) {
        if (!s) return;
        // The switch says "on" while the audio manager expects "muted", hence the negation. The
        // manager is looked up at each change instead of being held by the listener.
        s->ChangeStatusEvent = [type](bool on) {
            if (auto* a = Audio::AudioManager::Existing()) a->SwitchAudioTypeState(type, !on, true);
        };
        // The cleanup holds a Ref and not the raw pointer, because the switch may be destroyed
        // before the subscription ends.
        engine::Ref<SwitcherUI> ref = s;
        WindowActiveSubscriber.Add(engine::rx::Disposable::Create([ref] {
            if (auto* sw = ref.Get()) sw->ChangeStatusEvent = nullptr;
        }));
    };
    WindowUI::Open(isForce);  // the base opening clears nothing it did not set
    observe(effects, Audio::VolumeTypes::Effects);
    observe(music, Audio::VolumeTypes::Music);
}

void PauseWindow::ResumeGame() {
    Request(GS::CONTINUE_GAME);
    Audio::PlayInterfaceSound(Audio::AudioClipsEnum::PauseDisable);
    if (_isActive) Close();  // the race mode may have closed every window already
}

// The race is resumed before the failure is requested, so the fail state is entered from a
// continued race and not from the pause. ResumeGame also closes this window if it is still active.
void PauseWindow::GiveUp() {
    ResumeGame();
    Request(GS::FAIL, std::make_shared<GameModes::FailStateContext>(GameModes::RaceEndReason::PilotGaveUp, false));
}

// ---- header with lines

HeaderWithLinesAnimationUI::HeaderWithLinesAnimationUI() {
    using C = engine::ui::ColorF;
    // White with zero alpha: the lines of every header kind fade in from transparent to their own
    // colour.
    const C clear(1, 1, 1, 0);
    _headerGlowColorOnComplete = C::Hex(0xF2C14E), _headerColorOnComplete = C::Hex(0xFFFFFF);
    _lineOnCompleteColorFROM = clear, _lowerLineOnCompleteColorTO = C::Hex(0x4CC46B), _upperLineOnCompleteColorTO = C::Hex(0x3AA85A);
    _headerGlowColorOnFail = C::Hex(0xE8554E), _headerColorOnFail = C::Hex(0xFFFFFF);
    _lineOnFailColorFROM = clear, _lowerLineOnFailColorTO = C::Hex(0xE8554E), _upperLineOnFailColorTO = C::Hex(0xB83A34);
    _headerGlowColorOnRestart = C::Hex(0x3D8BFF), _headerColorOnRestart = C::Hex(0xFFFFFF);
    _lineOnRestartColorFROM = clear, _lowerLineOnRestartColorTO = C::Hex(0x3D8BFF), _upperLineOnRestartColorTO = C::Hex(0x2A66C4);
    _headerGlowColorOnFarmingRecord = C::Hex(0xF2C14E), _headerColorOnFarmingRecord = C::Hex(0xFFF3C4);
    _lineOnFarmingRecordColorFROM = clear, _lowerLineOnFarmingRecordColorTO = C::Hex(0xF2A93B), _upperLineOnFarmingRecordColorTO = C::Hex(0xD98C3F);
}

// The values are returned in the order glow, header text, line start, lower line end, upper line
// end. Fail leaves the switch and shares the final return, so a value outside the listed cases
// gets the fail colours too.
HeaderWithLinesAnimationUI::KindColours HeaderWithLinesAnimationUI::ColoursOf(HeaderType type) const {
    switch (type) {
        case HeaderType::Success:
            return {_headerGlowColorOnComplete, _headerColorOnComplete, _lineOnCompleteColorFROM, _lowerLineOnCompleteColorTO, _upperLineOnCompleteColorTO};
        case HeaderType::Restart:
            return {_headerGlowColorOnRestart, _headerColorOnRestart, _lineOnRestartColorFROM, _lowerLineOnRestartColorTO, _upperLineOnRestartColorTO};
        case HeaderType::FarmingRecord:
            return {_headerGlowColorOnFarmingRecord, _headerColorOnFarmingRecord, _lineOnFarmingRecordColorFROM, _lowerLineOnFarmingRecordColorTO,
                    _upperLineOnFarmingRecordColorTO};
        case HeaderType::Fail:
            break;
    }
    return {_headerGlowColorOnFail, _headerColorOnFail, _lineOnFailColorFROM, _lowerLineOnFailColorTO, _upperLineOnFailColorTO};
}

// Puts the parts into the pose from which GetAnimation starts. It has to run before the tweens
// play, because they read their start values from the components.
void HeaderWithLinesAnimationUI::InitAnimationState(HeaderType type) {
    if (auto* g = _uiImageTextExtraGlow.Get()) {
        g->GetGameObject()->SetActive(type == HeaderType::Success);
        g->color = {1, 1, 1, 0};
    }
    const auto c = ColoursOf(type);
    if (auto* lower = _uiImageBackgroundLower.Get()) {
        auto* r = lower->GetRectTransform();
        // The right anchor is put at the left edge, from where the lower line later grows
        // rightwards. The upper line mirrors this: its left anchor starts at the right edge.
        r->SetAnchors(r->anchorMin, {0, 1});
        lower->GetGameObject()->GetTransform()->SetLocalScale({1, _imageLowerStartScaleY, 1});
        lower->color = c.lineFrom;
    }
    if (auto* upper = _uiImageBackgroundUpper.Get()) {
        auto* r = upper->GetRectTransform();
        r->SetAnchors({1, 0}, r->anchorMax);
        upper->GetGameObject()->GetTransform()->SetLocalScale({1, _imageUpperStartScaleY, 1});
        upper->color = c.lineFrom;
    }
    SetHeaderGlowColor(c.glow);
    if (auto* t = _uiTextHeader.Get()) {
        t->color = c.header;
        // Alpha is cleared after the palette colour is copied, so the later fade has to raise
        // alpha alone.
        t->color.a = 0;
        auto* r = t->GetRectTransform();
        // The resting height is recorded once, on the first run. GetAnimationBackward leaves the
        // text 390 units higher, so reading the height again on a later opening would start from
        // the raised position.
        if (!_textStartKnown) _textStartY = r->anchoredPosition.y, _textStartKnown = true;
        r->SetAnchoredPosition({r->anchoredPosition.x, _textStartY});
    }
    if (auto* h = _uiContainerHeader.Get()) h->GetTransform()->SetLocalScale({_headerStartScale.x, _headerStartScale.y, 1});
}

// Builds the forward animation on one timeline: lines first, then the header, and for a farming
// record a star burst. The result is paused and the caller has to start it. The tweens write
// straight into the components, so these must outlive the sequence.
engine::tween::Sequence HeaderWithLinesAnimationUI::GetAnimation(const std::string& headerText, HeaderType type) {
    SetText(_uiTextHeader, headerText);
    InitAnimationState(type);
    if (auto* s = _starImage.Get()) {
        s->GetGameObject()->GetTransform()->SetLocalScale({0, 0, 0});
        s->color = {1, 1, 1, 0};
    }
    const auto c = ColoursOf(type);
    auto seq = Tweens::NewSequence();
    // Tracks when the later line is done. A line that starts at 0.1 with a move of 0.3 and a
    // scaling of 0.4 ends at 0.5, because the longer of the two counts.
    double linesEnd = 0;
    if (auto* lower = _uiImageBackgroundLower.Get()) {
        auto* r = lower->GetRectTransform();
        auto* t = lower->GetGameObject()->GetTransform();
        seq.Insert(_imageLowerStartTime, Vec2Tween([r] { return r->anchorMax; }, [r](const engine::Vector2& v) { r->SetAnchors(r->anchorMin, v); }, {1, 1},
                                                   _imageLowerMoveTime)
                                             .SetEase(_backgroundLowerAnchorEase));
        seq.Insert(_imageLowerStartTime, Tweens::To<engine::ui::ColorF>(&lower->color, c.lowerTo, _imageLowerMoveTime).SetEase(_backgroundLowerColorEase));
        seq.Insert(_imageLowerStartTime, Tweens::To<float>([t] { return t->LocalScale().y; }, [t](const float& y) { t->SetLocalScale({1, y, 1}); }, 1.f,
                                                          _imageLowerScaleTime)
                                             .SetEase(_backgroundLowerScaleEase));
        linesEnd = std::max(linesEnd, double(_imageLowerStartTime + std::max(_imageLowerMoveTime, _imageLowerScaleTime)));
    }
    if (auto* upper = _uiImageBackgroundUpper.Get()) {
        auto* r = upper->GetRectTransform();
        auto* t = upper->GetGameObject()->GetTransform();
        seq.Insert(_imageUpperStartTime, Vec2Tween([r] { return r->anchorMin; }, [r](const engine::Vector2& v) { r->SetAnchors(v, r->anchorMax); }, {0, 0},
                                                   _imageUpperMoveTime)
                                             .SetEase(_backgroundUpperAnchorEase));
        seq.Insert(_imageUpperStartTime, Tweens::To<engine::ui::ColorF>(&upper->color, c.upperTo, _imageUpperMoveTime).SetEase(_backgroundUpperColorEase));
        seq.Insert(_imageUpperStartTime, Tweens::To<float>([t] { return t->LocalScale().y; }, [t](const float& y) { t->SetLocalScale({1, y, 1}); }, 1.f,
                                                          _imageUpperScaleTime)
                                             .SetEase(_backgroundUpperScaleEase));
        linesEnd = std::max(linesEnd, double(_imageUpperStartTime + std::max(_imageUpperMoveTime, _imageUpperScaleTime)));
    }
    // The header normally appears together with the upper line. A success instead waits for both
    // lines to finish, and the extra glow starts at that same moment.
    double headerAt = _imageUpperStartTime;
    if (type == HeaderType::Success) {
        if (auto* g = _uiImageTextExtraGlow.Get()) seq.Insert(linesEnd, Tweens::To<float>(&g->color.a, 1.f, 0.1));
        headerAt = linesEnd;
    }
    if (auto* h = _uiContainerHeader.Get()) {
        auto* t = h->GetTransform();
        seq.Insert(headerAt, Tweens::To<engine::Vector3>([t] { return t->LocalScale(); }, [t](const engine::Vector3& s) { t->SetLocalScale(s); },
                                                          engine::Vector3{1, 1, 1}, _headerScaleDuration)
                                 .SetEase(_headerScaleCurve));
    }
    if (auto* text = _uiTextHeader.Get()) seq.Insert(headerAt, Tweens::To<float>(&text->color.a, 1.f, _headerScaleDuration).SetEase(_headerTextFadeEase));
    if (type == HeaderType::FarmingRecord)
        if (auto* star = _starImage.Get()) {
            auto* t = star->GetGameObject()->GetTransform();
            // The burst is announced at the moment the star becomes visible. PreFinishWindow
            // listens to this event to emit its record particles.
            seq.InsertCallback(_starDelay, [this, star] {
                star->color.a = 1;
                OnStarExplosion.Invoke();
            });
            seq.Insert(_starDelay, Tweens::To<engine::Vector3>([t] { return t->LocalScale(); }, [t](const engine::Vector3& s) { t->SetLocalScale(s); },
                                                                engine::Vector3{10, 10, 10}, 0.2)
                                       .SetEase(engine::tween::EaseType::OutCubic));
            // The explicit start of 1 is needed because the star's alpha was set to 0 during
            // setup; fading from that value would show nothing.
            seq.Insert(_starDelay, Tweens::To<float>(&star->color.a, 0.f, 0.2).From(1.f));
        }
    seq.Pause();
    return seq;
}

// Retracts both lines to the anchors they started from and then lifts the text away. Colours and
// line scales stay as they are, since the next InitAnimationState sets them again. This sequence
// is returned paused too.
engine::tween::Sequence HeaderWithLinesAnimationUI::GetAnimationBackward() {
    auto seq = Tweens::NewSequence();
    double end = 0;
    if (auto* lower = _uiImageBackgroundLower.Get()) {
        auto* r = lower->GetRectTransform();
        seq.Insert(_imageLowerStartTime, Vec2Tween([r] { return r->anchorMax; }, [r](const engine::Vector2& v) { r->SetAnchors(r->anchorMin, v); }, {0, 1},
                                                   _imageLowerMoveTime)
                                             .SetEase(_backgroundLowerAnchorBackwardEase));
        end = std::max(end, double(_imageLowerStartTime + _imageLowerMoveTime));
    }
    if (auto* upper = _uiImageBackgroundUpper.Get()) {
        auto* r = upper->GetRectTransform();
        seq.Insert(_imageUpperStartTime, Vec2Tween([r] { return r->anchorMin; }, [r](const engine::Vector2& v) { r->SetAnchors(v, r->anchorMax); }, {1, 0},
                                                   _imageUpperMoveTime)
                                             .SetEase(_backgroundUpperAnchorBackwardEase));
        end = std::max(end, double(_imageUpperStartTime + _imageUpperMoveTime));
    }
    if (auto* text = _uiTextHeader.Get()) {
        auto* r = text->GetRectTransform();
        // SetRelative makes 390 an offset and not a target: a text at -20 ends at 370. It starts
        // once the slower line has retracted.
        seq.Insert(end, Tweens::To<float>([r] { return r->anchoredPosition.y; }, [r](const float& y) { r->SetAnchoredPosition({r->anchoredPosition.x, y}); },
                                          390.f, 0.45)
                            .SetRelative());
    }
    seq.Pause();
    return seq;
}

// The glow colour lives on the material and not on the text component, so it stays there until it
// is set again.
void HeaderWithLinesAnimationUI::SetHeaderGlowColor(const engine::ui::ColorF& color) {
    if (auto* m = _textMeshHeaderMaterial.get()) m->SetColor(engine::ui::Text::GLOW_COLOR, color);
}

// Puts the completion glow back, so that a fail or restart colour does not stay on the material
// after the header is disabled.
void HeaderWithLinesAnimationUI::OnDisable() { SetHeaderGlowColor(_headerGlowColorOnComplete); }

// ---- race-end headline

void PreFinishWindow::SetWindowConfig(std::shared_ptr<BaseWindowConfig> config) {
    // another record type is refused here (logged) instead of failing later
    _config = std::dynamic_pointer_cast<RaceStatsWindowConfig>(config);
    // A null record is accepted without a log entry. In both cases the window works without a
    // record and takes the reason as PilotDown.
    if (!_config && config) engine::log::Error("PreFinishWindow: the record is not a race result record");
}

// A record counts only in the farming activity and must be strictly farther than the stored best:
// 501 beats 500, while 500 does not. The stored best must therefore still be the one from before
// this run when the window opens.
bool PreFinishWindow::IsFarmingRecord() const {
    if (!_config) return false;
    if (GameModeManager::Instance()->CurrentUserActivityState() != GameModes::UserActivityGameState::Farming) return false;
    auto* progress = Data::UserProgress::Instance();
    auto mission = progress ? progress->CurrentMission() : nullptr;
    return mission && mission->BestMileagePosition.x < float(_config->Mileage);
}

// The kind has to be settled before the animation is built, since the header colours, the sound
// and the record burst depend on it. Input stays off until the animation turns it on.
void PreFinishWindow::Open(bool isForce) {
    if (auto* b = _uiButtonTapToContinue.Get()) b->SetInteractable(false);
    const auto reason = _config ? _config->EndReason : GameModes::RaceEndReason::PilotDown;
    _kind = reason == GameModes::RaceEndReason::Finish        ? HeaderType::Success
            : reason == GameModes::RaceEndReason::PilotGaveUp ? HeaderType::Restart
                                                              : HeaderType::Fail;
    // A farming record overrides whatever kind the end reason gave.
    if (IsFarmingRecord()) _kind = HeaderType::FarmingRecord;
    PlayExtraOpenAnimation();
    // Cleared after the animation is built, because killing the previous sequence in there runs
    // its OnKill handler, which sets this flag to true.
    _isOpenAnimationCompleted = false;
    WindowUI::Open(isForce);
}

void PreFinishWindow::InitTextFields() {
    if (auto* t = _uiTextTapToContinue.Get()) {
        t->GetGameObject()->SetActive(false);
        // The wording for a collectable reward needs a win; a loss or a missing record gets the
        // plain continue text.
        t->SetText(TextPresets::GetLocalization(_config && _config->IsWin() ? InGameText::TAP_TO_GET : InGameText::TAP_TO_CONTINUE));
    }
}

// Chains the opening steps: the planet effects when they apply, the sound, the header, a short
// wait, and then the button and its hint. The previous run is killed first so that two sequences
// do not drive the same components.
void PreFinishWindow::PlayExtraOpenAnimation() {
    _windowOpenAnim.Kill();
    if (auto* l = _letterboxingAnimator.Get()) l->SetInitialValues();
    if (auto* m = _headerMaskAnimation.Get()) m->SetInitialValues();
    if (auto* p = _uiParticleOnFinishIdle.Get()) p->GetGameObject()->SetActive(false);
    if (auto* t = _uiTextTapToContinue.Get()) t->color.a = 0;
    const auto reason = _config ? _config->EndReason : GameModes::RaceEndReason::PilotDown;
    // The planet headline needs both a finish and the last mission; losing on the last mission
    // shows the ordinary reason.
    const bool planetComplete = reason == GameModes::RaceEndReason::Finish && _config && _config->IsLastMissionOnPlanet;
    std::string header = planetComplete ? TextPresets::GetLocalization(InGameText::PLANET_COMPLETE) : ReasonName(reason);
    auto seq = Tweens::NewSequence();
    if (planetComplete) {
        seq.InsertCallback(_idleParticlesDelay, [this] {
            if (auto* p = _uiParticleOnFinishIdle.Get()) {
                p->GetGameObject()->SetActive(true);
                p->Emit(_idleBurst);
            }
        });
        // The letterbox is inserted at time 0 and so runs beside the rest, while the mask is
        // appended and pushes the following steps back.
        if (auto* l = _letterboxingAnimator.Get())
            if (auto box = l->GetAnimationSequence()) seq.Insert(0, *box);
        if (auto* m = _headerMaskAnimation.Get())
            if (auto mask = m->GetAnimationSequence()) {
                seq.AppendInterval(_textMaskDelay);
                seq.Append(*mask);
            }
    }
    if (_kind == HeaderType::FarmingRecord) {
        // This replaces the planet headline as well when both apply.
        header = TextPresets::GetLocalization(InGameText::FARMING_NEW_RECORD);
        if (auto* h = _headerAnimator.Get()) {
            // A window closed before the star burst leaves its handler attached. Removing it here
            // prevents a double burst on the next opening.
            if (_starHandler) h->OnStarExplosion.Remove(_starHandler);
            // once: the handler takes itself off before the burst
            _starHandler = h->OnStarExplosion.Add([this] {
                if (auto* hh = _headerAnimator.Get()) hh->OnStarExplosion.Remove(_starHandler);
                _starHandler = 0;
                if (auto* p = _uiParticleOnFinishFarmingNewRecord.Get()) p->Emit(_farmingRecordBurst);
            });
        }
    }
    // The kind is copied into the callback, so the sound matches the opening it was built for.
    seq.AppendCallback([kind = _kind] {
        Audio::PlayInterfaceSound(kind == HeaderType::FarmingRecord ? Audio::AudioClipsEnum::FarmingNewRecord : Audio::AudioClipsEnum::OpenRaceEndWindow);
    });
    if (auto* h = _headerAnimator.Get()) {
        auto forward = h->GetAnimation(header, _kind);
        if (planetComplete)
            forward.OnComplete([this] {
                if (auto* p = _uiParticleOnFinish.Get()) p->Emit(_finishBurst);
            });
        // The header animation arrives paused, so it is started before it becomes a step of the
        // outer sequence.
        forward.Play();
        seq.Append(forward);
    }
    // The button stays off through the headline and this extra pause, so an early tap does not
    // skip the result.
    seq.AppendInterval(0.75);
    seq.AppendCallback([this] {
        if (auto* b = _uiButtonTapToContinue.Get()) b->SetInteractable(true);
    });
    if (auto* t = _uiTextTapToContinue.Get()) seq.Append(Tweens::To<float>(&t->color.a, 1.f, _textContinueTapFadeTime));
    seq.OnComplete([this] { _isOpenAnimationCompleted = true; });
    // A killed sequence does not complete, so the flag is set on both paths; otherwise an
    // interrupted opening would leave it false.
    seq.OnKill([this] { _isOpenAnimationCompleted = true; });
    // Unscaled time keeps the window animating when the game's time scale is zero, and the link
    // ties the sequence to the window's lifetime.
    seq.SetUpdate(UpdateKind::Unscaled).SetLink(*this);
    _windowOpenAnim = seq;
}

void PreFinishWindow::Close() {
    // Killing the sequence first stops delayed steps such as enabling the button from running
    // after the window has closed.
    _windowOpenAnim.Kill();
    _isOpenAnimationCompleted = true;
    WindowUI::Close();
}

// ---- countdown

void CountdownTimerUI::SetDefaultState(float seconds) {
    // Restores full opacity, because the end of an earlier countdown fades this text out.
    if (auto* t = _uiTextTime.Get()) t->color = {1, 1, 1, 1};
    if (auto* i = _uiImageTimer.Get()) {
        i->color = _timerDefaultColor;
        i->fillAmount = 1;
    }
    _proposalTimeLeft = seconds;
}

// Runs the ring, the number and the red-zone colour on one unscaled sequence and then reports the
// end through OnTimerDown.
void CountdownTimerUI::Play(float seconds) {
    // a countdown restarted while an earlier one waits paused replaces it instead of leaving it behind
    _timerAnimation.Kill();
    SetDefaultState(seconds);
    auto* image = _uiImageTimer.Get();
    auto* text = _uiTextTime.Get();
    auto show = [this, text] {
        // Rounds up, so 2.3 seconds left shows as 3. The small subtraction absorbs float drift:
        // 3.00001 shows 3 and not 4, and zero stays 0.
        if (text) text->SetText(std::to_string(int(std::ceil(std::max(0.f, _proposalTimeLeft) - 1e-4f))));
    };
    show();
    auto seq = Tweens::NewSequence();
    float fill = 1;
    // This tween also carries the clock for the number. It lasts the given seconds even without an
    // image, since the getter then returns 0 and the setter does nothing.
    auto fillTween = Tweens::To<float>([image] { return image ? image->fillAmount : 0.f; },
                                       [image](const float& v) {
                                           if (image) image->fillAmount = v;
                                       },
                                       0.f, seconds)
                         .SetEase(engine::tween::EaseType::Linear)
                         .OnUpdate([this, show] {
                             // The time left drops by the unscaled frame time, in step with the
                             // sequence, which is also set to unscaled updates.
                             _proposalTimeLeft -= float(engine::Time::unscaledDeltaTime);
                             show();
                         });
    (void)fill;
    seq.Append(fillTween);
    // The colour change starts when the red zone begins: a countdown of 10 with a zone of 3 starts
    // it at 7. A countdown shorter than the zone starts it at once.
    if (image)
        seq.Insert(std::max(0.f, seconds - _proposalTimeRedZone),
                   Tweens::To<engine::ui::ColorF>(&image->color, _timerRedZoneColor, _proposalGoToRedZoneTime).SetEase(engine::tween::EaseType::Linear));
    // The fade is appended before the final callback, so with a text present the end is reported
    // after the closing delay and not exactly at zero.
    if (text) seq.Append(Tweens::To<float>(&text->color.a, 0.f, _proposalCloseDelay).SetEase(engine::tween::EaseType::Linear));
    seq.AppendCallback([this] { OnTimerDown.Invoke(); });
    seq.SetUpdate(UpdateKind::Unscaled).SetLink(*this);
    _timerAnimation = seq;
}

// ---- checkpoint proposal

void CheckpointProposalWindow::SetWindowConfig(std::shared_ptr<BaseWindowConfig> config) {
    WindowUI::SetWindowConfig(config);
    // A record of another type leaves this null, and the reason is then taken as PilotDown.
    _raceEndConfig = std::dynamic_pointer_cast<RaceStatsWindowConfig>(config);
    // The price is fixed here at 3 crystals; the button label, the affordability test and the
    // payment all read it from this field.
    _crystalsToRespawn = GameCurrency::CurrencyItem(3, GameCurrency::CurrencyTypes::CRYSTALS);
}

void CheckpointProposalWindow::InitTextFields() {
    SetText(_uiTextButtonRespawnForAd, TextPresets::GetLocalization(InGameText::WATCH_ADS));
    SetText(_uiTextProposalText, TextPresets::GetLocalization(InGameText::CONTINUE_FROM_CHECKPOINT));
}

void CheckpointProposalWindow::InitButtons() {
    auto bind = [this](engine::ui::Button* b, std::function<void()> f) { BindClickWhileOpen(WindowActiveSubscriber, b, std::move(f)); };
    bind(_uiButtonRespawnForCrystal.Get(), [this] { TryRespawnByCurrency(); });
    bind(_uiButtonRespawnForAd.Get(), [this] { TryRespawnByAds(); });
    if (auto* ad = _uiButtonRespawnForAd.Get()) ad->GetGameObject()->SetActive(true);
}

void CheckpointProposalWindow::Open(bool isForce) {
    // Both flags are reset before the animation starts, because its last step shows the offer only
    // while nothing is decided.
    _decided = false;
    _proposalShown = false;
    Audio::PlayInterfaceSound(Audio::AudioClipsEnum::OpenRaceEndWindow);
    PlayExtraOpenAnimation();
    WindowUI::Open(isForce);
}

// Shows the reason as a headline, takes it away again and then reveals the offer. The container
// stays hidden until that last step.
void CheckpointProposalWindow::PlayExtraOpenAnimation() {
    if (auto* c = _proposalContainer.Get()) c->SetActive(false);
    _extraWindowAnim.Complete(false);
    _extraWindowAnim.Kill();
    const auto reason = _raceEndConfig ? _raceEndConfig->EndReason : GameModes::RaceEndReason::PilotDown;
    auto seq = Tweens::NewSequence();
    auto* h = _headerAnimator.Get();
    if (h) {
        // Giving up uses the restart colours; the other reasons use the fail colours.
        auto forward = h->GetAnimation(ReasonName(reason), reason == GameModes::RaceEndReason::PilotGaveUp ? HeaderType::Restart : HeaderType::Fail);
        forward.Play();
        seq.Append(forward);
    }
    seq.AppendInterval(1.75);
    if (h) {
        // The retreat is built when this step is reached and plays by itself, outside the outer
        // sequence. It therefore needs its own unscaled setting, and the interval appended next
        // gives it time to finish.
        seq.AppendCallback([this, h] {
            auto back = h->GetAnimationBackward();
            back.SetUpdate(UpdateKind::Unscaled).Play();
        });
        seq.AppendInterval(0.95);  // the lines retract and the text rises
    }
    seq.AppendCallback([this] { EnableProposalContainer(); });
    seq.SetUpdate(UpdateKind::Unscaled).SetLink(*this);
    _extraWindowAnim = seq;
}

void CheckpointProposalWindow::EnableProposalContainer() {
    // A choice made before this step is reached keeps the offer from appearing afterwards.
    if (_decided) return;
    if (auto* b = _uiButtonRespawnForCrystal.Get()) {
        SetText(_uiTextButtonRespawnForCrystal, Utils::TextFormatter::FormatCurrency(_crystalsToRespawn));
        // Nothing missing means the price can be paid. The button is dimmed and locked otherwise,
        // going by the balance at this moment.
        const bool canPay = GameCurrency::CurrencyManager::NeedMoreMoney(_crystalsToRespawn) <= 0;
        b->SetInteractableState(canPay);
        b->SetInteractable(canPay);
    }
    if (auto* c = _proposalContainer.Get()) c->SetActive(true);
    if (auto* a = _proposalAnimator.Get()) a->StartOpenAnimation();
    _proposalShown = true;
    if (auto* t = _countdownTimer.Get()) {
        t->Play(_proposalTime);
        // Attached after the countdown starts, once for each showing; AttachReject drops the
        // earlier handler itself.
        AttachReject();
    }
}

void CheckpointProposalWindow::AttachReject() {
    // Removing the old handler first keeps a restarted countdown from rejecting twice.
    DetachReject();
    if (auto* t = _countdownTimer.Get()) _rejectToken = t->OnTimerDown.Add([this] { OnProposalRejected(); });
}

void CheckpointProposalWindow::DetachReject() {
    if (auto* t = _countdownTimer.Get(); t && _rejectToken) t->OnTimerDown.Remove(_rejectToken);
    // Zero means that no handler is attached. It is cleared even if the timer is gone, so a stale
    // token is not used later.
    _rejectToken = 0;
}

// Either pays and continues, or offers the pop-up for missing crystals. The latter leaves the
// choice open, so the player can try again.
void CheckpointProposalWindow::TryRespawnByCurrency() {
    if (_decided) return;
    auto& crystals = GameCurrency::CurrencyManager::GetCurrency(GameCurrency::CurrencyTypes::CRYSTALS);
    if (crystals.BalanceItem().Price < _crystalsToRespawn.Price) {
        // the countdown waits while the pop-up is up; without one to show it keeps running
        auto* m = UIManager::Instance();
        // The pop-up is given the shortfall and not the price: with 1 crystal of the needed 3 it
        // gets 2.
        const auto missing = GameCurrency::CurrencyItem(_crystalsToRespawn.Price - crystals.BalanceItem().Price, _crystalsToRespawn.CurrencyType);
        if (m && m->OpenWindow(Flow::UiWindows::PopUpNotEnoughResources, std::make_shared<NotEnoughResourcesWindowConfig>(missing)))
            ProposalPause();
        return;
    }
    // Set before the payment, so a second click cannot charge again.
    _decided = true;
    // the price leaves the saved wallet too, so a restart of the game does not give it back
    if (auto* progress = Data::UserProgress::Instance()) progress->UseCheckpoint(_crystalsToRespawn);
    else GameCurrency::CurrencyManager::AddCurrency(GameCurrency::CurrencyItem(-_crystalsToRespawn.Price, _crystalsToRespawn.CurrencyType), true);
    OnProposalAccepted();
}

void CheckpointProposalWindow::TryRespawnByAds() { engine::log::Info("CheckpointProposalWindow: respawn for an advert is not offered"); }

void CheckpointProposalWindow::ProposalPause() {
    if (auto* t = _countdownTimer.Get()) t->Pause();
}

// The countdown restarts from its full time after a pop-up closes and does not continue from where
// it was paused.
void CheckpointProposalWindow::OnCloseHigherWindow() {
    // only a shown offer has a countdown to restart
    if (!_proposalShown || _decided) return;
    if (auto* t = _countdownTimer.Get()) {
        t->Play(_proposalTime);
        AttachReject();
    }
}

// The rejection handler goes first, so the running countdown can no longer turn the accepted offer
// into a loss. The checkpoint state is then closed before the race scene is requested, and normal
// time speed comes back last.
void CheckpointProposalWindow::OnProposalAccepted() {
    DetachReject();
    Close();
    Request(GS::CLOSE_CHECKPOINT);
    Request(GS::IN_GAME_SCENE);
    GameManager::SetTimeScale(1);
}

void CheckpointProposalWindow::OnProposalRejected() {
    // An end already dealt with is ignored: the choice is made, the handler is gone and the window
    // is closed.
    if (_decided && _rejectToken == 0 && !_isActive) return;
    _decided = true;
    DetachReject();
    Close();
    // The declined checkpoint is dropped from the track before the end of the race is requested.
    if (auto* track = Track::TrackController::Instance()) track->ResetCheckpoint();
    Request(GS::CLOSE_CHECKPOINT);
    const auto reason = _raceEndConfig ? _raceEndConfig->EndReason : GameModes::RaceEndReason::PilotDown;
    // Running out of fuel has its own state and needs no context. Other reasons go through FAIL
    // and carry the reason along, so the end window can name it.
    if (reason == GameModes::RaceEndReason::FuelEmpty) Request(GS::FUEL_EMPTY);
    else Request(GS::FAIL, std::make_shared<GameModes::FailStateContext>(reason, true));
    GameManager::SetTimeScale(1);
}

void CheckpointProposalWindow::Close() {
    _extraWindowAnim.Complete(false);
    // Once the opening sequence is killed, its remaining delayed steps cannot reveal the offer in
    // a closed window.
    _extraWindowAnim.Kill();
    WindowUI::Close();
}

// ---- repair bubble

void RPERepairRequestUI::Awake() {
    // Both Awake and Initialize can reach this code; the flag keeps the repair button from being
    // bound twice, which would post two repairs for one click.
    if (auto* b = _buttonRepair.Get(); b && !_bound) {
        b->onClick.Add([this] { CommitRepair(); });
        _bound = true;
    }
}

void RPERepairRequestUI::OnEnable() {
    // The cancel view follows the bubble's enabled state. It is shown and hidden through alpha and
    // raycasts while its object stays active.
    if (auto* c = _cancelView.Get()) c->alpha = 1, c->blocksRaycasts = true;
}

void RPERepairRequestUI::OnDisable() {
    // Raycasts must go off together with the alpha, or the invisible view would keep swallowing
    // taps meant for the rover.
    if (auto* c = _cancelView.Get()) c->alpha = 0, c->blocksRaycasts = false;
}

// Meant to be called once, since each call adds another cancel handler.
void RPERepairRequestUI::Initialize(engine::ui::CanvasGroup* cancelView, engine::ui::Button* cancel) {
    _cancelView = cancelView;
    _btnCancel = cancel;
    if (cancel) cancel->onClick.Add([this] { CancelRepair(); });
    // The bubble may still be inactive and not yet awake, so the repair button is bound here if
    // that has not happened.
    if (!_bound) Awake();
}

// Opens the bubble for one part. The part must not be null, while a missing badge just leaves the
// bubble where it was.
void RPERepairRequestUI::Request(Physics::RoverPhysicsElement* part, engine::ui::RectTransform* badge) {
    _rpe = part;
    _point = badge;
    GetGameObject()->SetActive(true);
    // The bubble sits 10 units above the badge, in the same anchored coordinates.
    if (auto* r = engine::ui::RectOf(GetGameObject()); r && badge) r->SetAnchoredPosition({badge->anchoredPosition.x, badge->anchoredPosition.y + 10});
    const int hp = part->Health().Value(), max = part->MaxHealth();
    SetText(_currentHp, std::to_string(hp) + "/" + std::to_string(max));
    // Shows what a full repair would restore: a part at 40 of 100 reads "40/100" and "60".
    SetText(_hpToRepair, std::to_string(max - hp));
}

void RPERepairRequestUI::Post(bool cancel) {
    // The bubble is hidden before the event goes out, so listeners find it closed already. A
    // cancel is posted as well, with its flag set, and the part may be null if it has gone away
    // meanwhile.
    GetGameObject()->SetActive(false);
    Brantle::Event::EventCenter::Instance().Notice(Brantle::Event::EventID::Repair, RepairMessage{cancel, _rpe.Get()});
}

void RPERepairRequestUI::CommitRepair() { Post(false); }
void RPERepairRequestUI::CancelRepair() { Post(true); }

// ---- repair window

void RepairWindow::Awake() {
    _listener = std::make_unique<Brantle::Event::EventListener>(this, true);
    // The listener stays silent until Open enables it, so repair events are ignored while the
    // window is closed.
    _listener->DisableAll();
    _layerMask |= RoverLayers;  // or-ed, so layers the content already names are not carried into others
    if (auto* r = _repairRequest.Get()) r->Initialize(CancelView.Get(), BtnCancel.Get());
}

void RepairWindow::OnDestroy() {
    // The listener points at this window, so it is disposed before the base class tears the window
    // down.
    if (_listener) _listener->Dispose();
    _listener.reset();
    WindowUI::OnDestroy();
}

// Prepares one hidden badge per rover part and starts waiting for the camera; Update decides when
// the badges appear. Badges left from an earlier opening are destroyed first.
void RepairWindow::Open(bool isForce) {
    WindowUI::Open(isForce);
    if (_listener) _listener->EnableAll();
    for (auto& [part, badge] : _pairs)
        if (auto* b = badge.Get()) engine::Destroy(b->GetGameObject());
    _pairs.clear();
    auto* hub = RoverBlackBox::Instance();
    auto* proto = _healthUIPrototype.Get();
    if (hub && proto) {
        // The prototype itself stays hidden and serves purely as the source of the copies.
        proto->GetGameObject()->SetActive(false);
        for (auto* part : hub->GetRoverPhysicsModel()) {
            // Without a container the copies go beside the prototype, under the same parent.
            auto* copy = engine::Instantiate(proto->GetGameObject(), _healthsContainer.Get() ? _healthsContainer.Get() : proto->GetGameObject()->Parent());
            // Badges are placed from the camera's view, so they stay hidden until the camera has
            // come to rest.
            copy->SetActive(false);
            auto* badge = copy->GetComponent<RPEHealthUI>();
            badge->SetRoverPhysicsElement(part);
            _pairs[part] = badge;
        }
    }
    _watchBlend = true;
    _sawFalse = _sawBlend = _badgesShown = false;
    _sinceOpen = 0;
    _leaving = false;
    if (auto* screen = UIManager::Instance() ? UIManager::Instance()->RaceScreenController() : nullptr)
        if (auto* anim = dynamic_cast<RaceScreenAnimation*>(screen->UiAnimation())) anim->StartIdleAnimation();
    if (auto* touch = TouchInput::Instance()) {
        // Pressing throttle or brake ends the repair and drives on. The flag is shared with the
        // back button, so the state is requested once however the player leaves.
        auto leave = [this](engine::ui::PointerEventData&) {
            if (_leaving) return;
            _leaving = true;
            Request(GS::REPAIRED);
        };
        if (auto* gas = touch->UiButtonThrottle.Get()) _gasToken = gas->OnDownDelegate.Add(leave);
        if (auto* brake = touch->UiButtonBrake.Get()) _brakeToken = brake->OnDownDelegate.Add(leave);
    }
}

// Places each badge over its part by going from world to viewport, to screen pixels, to the
// container's own units. The positions are computed once here and do not follow later camera
// moves.
void RepairWindow::ShowBadges() {
    _badgesShown = true;
    auto* container = engine::ui::RectOf(_healthsContainer.Get());
    for (auto& [part, ref] : _pairs) {
        auto* badge = ref.Get();
        if (!badge) continue;
        if (auto* r = engine::ui::RectOf(badge->GetGameObject()); r && container) {
            const auto p = part->GetGameObject()->GetTransform()->Position();
            // A part without a viewport position keeps its badge's old place, but the badge is
            // still shown.
            if (auto vp = RaceView::WorldToViewport(p)) {
                const engine::ui::Rect b = container->WorldBounds();
                // Pixels per container unit: bounds 1920 wide over a size of 960 give 2. A zero
                // width falls back to 1 to avoid a division by zero.
                const float scale = container->Size().x > 0 ? b.width / container->Size().x : 1.f;
                const engine::Vector2 screen{vp->x * float(engine::ui::Screen::Width()), vp->y * float(engine::ui::Screen::Height())};
                r->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
                // The offset is measured from the container's centre, which is why the anchors are
                // centred first. With a centre at 960 and a scale of 2, screen x 1200 becomes 120.
                r->SetAnchoredPosition({(screen.x - (b.x + b.width * 0.5f)) / scale, (screen.y - (b.y + b.height * 0.5f)) / scale});
            }
        }
        badge->GetGameObject()->SetActive(true);
    }
}

// Waits for the camera blend to end and then shows the badges once. Readings of false, true, true,
// false show them at the last one.
void RepairWindow::Update() {
    if (!_watchBlend || !_isActive) return;
    _sinceOpen += float(engine::Time::unscaledDeltaTime);
    // Without an installed probe this reads as not blending, and the time limit below decides.
    const bool blending = isCameraMovingByBlending ? isCameraMovingByBlending() : false;
    if (blending) {
        _sawBlend = true;
        return;
    }
    // the first false is the moment before the blend begins; the next false is its end. Without a
    // camera rig that reports a blend, the badges come after the blend's own time.
    if (_sawBlend || (!_sawFalse && false)) {
        _watchBlend = false;
        ShowBadges();
        return;
    }
    _sawFalse = true;
    // If no blend has been seen within half a second of unscaled time, the badges are shown
    // anyway.
    if (_sinceOpen >= 0.5f) {
        _watchBlend = false;
        ShowBadges();
    }
}

void RepairWindow::OnBackButton() {
    if (_leaving) return;
    _leaving = true;
    Request(GS::REPAIRED);
}

void RepairWindow::Close() {
    // Events are switched off first, so a repair posted while the window closes is no longer
    // handled.
    if (_listener) _listener->DisableAll();
    if (auto* touch = TouchInput::Instance()) {
        // The pedals belong to the touch input and not to this window, so their handlers must be
        // taken off here; they capture this window.
        if (auto* gas = touch->UiButtonThrottle.Get(); gas && _gasToken) gas->OnDownDelegate.Remove(_gasToken);
        if (auto* brake = touch->UiButtonBrake.Get(); brake && _brakeToken) brake->OnDownDelegate.Remove(_brakeToken);
    }
    // Cleared even when no touch input exists, so the next Close does not remove handlers by old
    // tokens.
    _gasToken = _brakeToken = 0;
    _watchBlend = false;
    if (auto* screen = UIManager::Instance() ? UIManager::Instance()->RaceScreenController() : nullptr)
        if (auto* anim = dynamic_cast<RaceScreenAnimation*>(screen->UiAnimation())) anim->StopIdleAnimation();
    for (auto& [part, badge] : _pairs)
        if (auto* b = badge.Get()) engine::Destroy(b->GetGameObject());
    _pairs.clear();
    // Hiding the bubble also hides its cancel view through OnDisable.
    if (auto* r = _repairRequest.Get()) r->GetGameObject()->SetActive(false);
    WindowUI::Close();
}

// Null stands both for an unknown part and for a badge already destroyed.
RPEHealthUI* RepairWindow::BadgeOf(Physics::RoverPhysicsElement* part) const {
    auto it = _pairs.find(part);
    return it == _pairs.end() ? nullptr : it->second.Get();
}

void RepairWindow::OnPointerClick(engine::ui::PointerEventData& e) {
    auto* hub = RoverBlackBox::Instance();
    // Without repair points the tap is dropped before a part is searched for.
    if (!hub || hub->RepairPoints.Value() == 0) return;
    Physics::RoverPhysicsElement* part = nullptr;
    // An installed lookup replaces the camera and physics search completely, even when it finds
    // nothing.
    if (partAtScreenPoint) {
        part = partAtScreenPoint(e.position, _layerMask);
    } else if (auto* cam = engine::render::Camera::Main()) {
        // the interface counts pixels up from the bottom, the camera down from the top
        const auto world = cam->ScreenToWorldPoint({e.position.x, float(engine::ui::Screen::Height()) - e.position.y, 0});
        engine::QueryFilter2D filter{_layerMask};
        // The collider hit may sit on a child object, so the part is searched for upwards through
        // its parents.
        if (auto* hit = engine::Physics2D::OverlapPoint({world.x, world.y}, filter))
            part = hit->GetGameObject()->GetComponentInParent<Physics::RoverPhysicsElement>();
    }
    TapPart(part);
}

// Opens the bubble for a damaged part that has a badge. The points are tested again because this
// method can be called without a click.
void RepairWindow::TapPart(Physics::RoverPhysicsElement* part) {
    auto* hub = RoverBlackBox::Instance();
    if (!hub || hub->RepairPoints.Value() == 0 || !part) return;
    auto* badge = BadgeOf(part);
    if (!badge) return;
    // A part at full health has nothing to restore, so the tap does nothing.
    if (part->Health().Value() == part->MaxHealth()) return;
    if (auto* r = _repairRequest.Get()) r->Request(part, engine::ui::RectOf(badge->GetGameObject()));
}

void RepairWindow::HandleEvent(Brantle::Event::EventID id, const std::any& data) {
    if (id != Brantle::Event::EventID::Repair) return;
    // The pointer form of any_cast returns null for another payload type instead of throwing.
    const auto* m = std::any_cast<RepairMessage>(&data);
    if (!m || m->Cancel || !m->Rpe) return;
    // a part that went away with its badge since the bubble opened is not repaired
    if (!BadgeOf(m->Rpe)) return;
    if (auto* hub = RoverBlackBox::Instance()) hub->Repair(m->Rpe);
}

void RegisterWindowComponents() {}

}  // namespace Zelv::UI
