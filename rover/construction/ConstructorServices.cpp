#include "rover/construction/ConstructorServices.h"

#include "data/profile/UserProfile.h"
#include "rover/construction/RoverDataModelElement.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/GameObject.h"

namespace Zelv::Construction {

// Screen y grows downwards, so its offset is subtracted: with the defaults, (0, 720) gives x =
// -640 / 50 = -12.8 and y = -360 / 50 = -7.2.
engine::Vector3 FixedCamera::ScreenToWorldPoint(engine::Vector3 s) const {
    return {worldCenter.x + (s.x - screenSize.x * 0.5f) / pixelsPerUnit, worldCenter.y - (s.y - screenSize.y * 0.5f) / pixelsPerUnit, 0};
}

engine::Vector2 FixedCamera::WorldToScreenPoint(engine::Vector2 w) const {
    return {screenSize.x * 0.5f + (w.x - worldCenter.x) * pixelsPerUnit, screenSize.y * 0.5f - (w.y - worldCenter.y) * pixelsPerUnit};
}

namespace {
class RoutineHostComponent : public engine::Component {};

struct Slots {
    FixedCamera camera;
    RecordingAudio audio;
    StandInScreen screen;
    StandInHosts hosts;
    ConstructorServices services{&camera, &audio, &screen, &hosts};
    engine::Ref<RoutineHostComponent> host;
};
Slots& S() {
    static Slots s;
    return s;
}
}  // namespace

engine::Component* StandInHosts::RoutineHost() {
    auto& s = S();
    // True on the first call and again after ResetServices clears the reference.
    if (!s.host) {
        engine::GameObject* o = engine::GameObject::Create("RoverConstructorRoutines");
        engine::DontDestroyOnLoad(o);
        s.host = o->AddComponent<RoutineHostComponent>();
    }
    return s.host.Get();
}

Data::UserProfile& BasicUserProfile() {
    static Data::UserProfile profile;
    return profile;
}

ConstructorServices& Services() { return S().services; }
FixedCamera& StandInCamera() { return S().camera; }
RecordingAudio& StandInAudio() { return S().audio; }
StandInScreen& StandInGarageScreen() { return S().screen; }
StandInHosts& StandInConstructorHosts() { return S().hosts; }

void ResetServices() {
    auto& s = S();
    s.camera = FixedCamera{};
    s.audio = RecordingAudio{};
    s.screen = StandInScreen{};
    s.hosts = StandInHosts{};
    s.host.Reset();
    s.services = ConstructorServices{&s.camera, &s.audio, &s.screen, &s.hosts};
}

}  // namespace Zelv::Construction
