#pragma once
// What the garage grid uses of its neighbours: the garage camera's screen-to-world conversion and
// interface sounds (race world), the garage screen's home positions and background cell marks,
// the rover builder's switch-off of the physical rover, the state request that sends a new player
// into the first race, and the object that runs the grid's delayed routines.
//
// Until those subsystems install their own, the grid uses the stand-ins below: a fixed
// orthographic camera, a home position at the screen's lower-left corner, and recorders of what
// was asked (for tests and headless runs).
#include "engine/kernel/Math.h"

#include <string>
#include <vector>

namespace engine {
class Component;
}

namespace Zelv::Data {
class UserProfile;
}
namespace Zelv::Data::DataItem {
class RoverModelElement;
}

namespace Zelv::Construction {

enum class AudioClipTypes : int { Interface = 1, Sfx = 400 };
enum class AudioClipsEnum : int { None = 0, PutPart = 11, PartOutOfZone = 14, PartToHomePositionFinish = 15 };

class IConstructorCamera {
public:
    virtual ~IConstructorCamera() = default;
    // The world point of a screen point at depth 0.
    virtual engine::Vector3 ScreenToWorldPoint(engine::Vector3 screen) const = 0;
};

class IConstructorAudio {
public:
    virtual ~IConstructorAudio() = default;
    virtual void PlayAudioEffect(AudioClipTypes type, AudioClipsEnum clip) = 0;
};

class IConstructorScreen {
public:
    virtual ~IConstructorScreen() = default;
    // Where a part removed from the grid flies to, as a screen position.
    virtual engine::Vector2 GetPartScreenHomePosition(const Data::DataItem::RoverModelElement& part) = 0;
    // The background grid's cell marks under part outlines and near connection circles.
    virtual void UpdateCellsFilling(const std::vector<std::vector<engine::Vector2>>& polygons,
                                    const std::vector<engine::Vector2>& connectionPositions) = 0;
    // The centre-of-mass marker of the background grid.
    virtual void SetCenterOfMass(engine::Vector2 worldPoint) {}
};

class IConstructorHosts {
public:
    virtual ~IConstructorHosts() = default;
    // Switches the built rover's physical parts off when the garage opens.
    virtual void TurnOffElements() = 0;
    // Requests TO_GAME_SCENE_FROM_CONSTRUCTOR.
    virtual void RequestGameSceneFromConstructor() = 0;
    // Whether the garage shows on a new player's way into the first race (which starts once the
    // saved rover is laid out), rather than as the garage the player returned to.
    virtual bool AwaitsFirstRace() const = 0;
    // The object the grid's delayed routines run on (kept across the grid's own deactivation).
    virtual engine::Component* RoutineHost() = 0;
};

// A camera looking at the world origin from the centre of a 1280x720 screen, 50 pixels a unit,
// screen y growing downwards.
class FixedCamera : public IConstructorCamera {
public:
    engine::Vector2 screenSize{1280, 720};
    engine::Vector2 worldCenter{0, 0};
    float pixelsPerUnit = 50;
    engine::Vector3 ScreenToWorldPoint(engine::Vector3 screen) const override;
    engine::Vector2 WorldToScreenPoint(engine::Vector2 world) const;
};

class RecordingAudio : public IConstructorAudio {
public:
    std::vector<AudioClipsEnum> played;
    void PlayAudioEffect(AudioClipTypes, AudioClipsEnum clip) override { played.push_back(clip); }
};

class StandInScreen : public IConstructorScreen {
public:
    engine::Vector2 home{0, 720};
    int cellFills = 0;
    std::vector<std::vector<engine::Vector2>> lastPolygons;
    std::vector<engine::Vector2> lastConnections;
    engine::Vector2 centerOfMass;
    engine::Vector2 GetPartScreenHomePosition(const Data::DataItem::RoverModelElement&) override { return home; }
    void UpdateCellsFilling(const std::vector<std::vector<engine::Vector2>>& polygons,
                            const std::vector<engine::Vector2>& connections) override {
        ++cellFills;
        lastPolygons = polygons;
        lastConnections = connections;
    }
    void SetCenterOfMass(engine::Vector2 p) override { centerOfMass = p; }
};

// Runs the routines on a hidden object of the persistent scene, made on first use.
class StandInHosts : public IConstructorHosts {
public:
    int turnOffs = 0;
    int gameSceneRequests = 0;
    void TurnOffElements() override { ++turnOffs; }
    bool awaitsFirstRace = true;
    void RequestGameSceneFromConstructor() override { ++gameSceneRequests; }
    bool AwaitsFirstRace() const override { return awaitsFirstRace; }
    engine::Component* RoutineHost() override;
};

struct ConstructorServices {
    IConstructorCamera* camera = nullptr;
    IConstructorAudio* audio = nullptr;
    IConstructorScreen* screen = nullptr;
    IConstructorHosts* hosts = nullptr;
};

// The services in use; each slot starts with its stand-in.
ConstructorServices& Services();
// Puts every slot back to its stand-in (fresh recorders).
void ResetServices();
FixedCamera& StandInCamera();
RecordingAudio& StandInAudio();
StandInScreen& StandInGarageScreen();
StandInHosts& StandInConstructorHosts();

// The device profile whose RoverDataModel carries the placed parts from the grid to the builder.
Data::UserProfile& BasicUserProfile();

}  // namespace Zelv::Construction
