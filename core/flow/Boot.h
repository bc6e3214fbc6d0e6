#pragma once
// The way in for the executable.
//
//   Zelv::Flow::Boot();               // once, after the window (or headless driver) is up
//   while (...) engine::Loop::Frame(dt);
//
// Boot registers the flow's scene components and loads the first scene, whose download step
// loads the root scene; the game root there runs the consent step and the first menu load.
// The consent window waits for the player; AutoAcceptConsent(true) (or the environment variable
// ROVER_AUTO_ACCEPT_CONSENT=1, read by Boot) presses accept as soon as it opens, and
// AcceptConsent() presses it once when it is open.
namespace Zelv::Flow {

inline constexpr const char* FirstSceneAddress = "Assets/Scenes/splash.scene";

// Registers Splash and GameManager for scenes (safe to call more than once).
void RegisterComponents();
// RegisterComponents, then loads the first scene (single mode, priority 100).
void Boot();
// Accept the consent window automatically, one frame after it opens.
void AutoAcceptConsent(bool on);
// Presses accept on the open consent window; false when none is open.
bool AcceptConsent();
// True while the consent window is open and waits for the player.
bool ConsentWindowOpen();

// Tears down everything a run built (objects, scenes, services, catalogues, profile service,
// tables, texts, assets, settings) so the next Boot starts as a fresh process would. Tests and
// benchmarks run one game after another with it.
void ResetWorld();

}  // namespace Zelv::Flow
