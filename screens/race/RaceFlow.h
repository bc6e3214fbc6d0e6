#pragma once
// Puts the race flow into the game: the race mode in the state machine's RACE_NORMAL slot, the
// rover's game-state requests onto the state machine, the track's pick-ups and finish onto the
// active mode, and, until the race screen handles it (Flow::RaceScreen::HandlesFirstInput), the
// first pedal input of a waiting race onto RUN_GAME; the garage slot also clears the built rover.
// The rover's sounds are heard (Audio::InstallRoverSounds), its explosions shake the race camera,
// its parts throw the race's animated damage numbers (DamageText), and the results count coins
// against the coin pick-ups placed on the spawned track.
//
//   Zelv::RaceFlow::InstallRaceFlow();   // at start-up, after the garage slot is filled and before
//                                        // the state machine is made
namespace Zelv::RaceFlow {

void InstallRaceFlow();

}  // namespace Zelv::RaceFlow
