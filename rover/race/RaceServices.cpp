#include "rover/race/RaceServices.h"

namespace Zelv::Physics {

namespace {
RoverServices g_services;
std::unique_ptr<RoverStandIns> g_standIns;

void Install() {
    g_standIns = std::make_unique<RoverStandIns>();
    g_services.track = &g_standIns->track;
    g_services.states = &g_standIns->states;
    g_services.sounds = &g_standIns->sounds;
    g_services.effects = &g_standIns->effects;
    g_services.pedals = &g_standIns->pedals;
    g_services.damageNumbers = {};
    g_services.stopReplayPlayer = {};
}
}  // namespace

RoverServices& RaceServices() {
    if (!g_standIns) Install();
    return g_services;
}

RoverStandIns& RaceStandIns() {
    if (!g_standIns) Install();
    return *g_standIns;
}

void ResetRaceServices() { Install(); }

}  // namespace Zelv::Physics
