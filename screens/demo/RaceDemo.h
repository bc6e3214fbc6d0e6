#pragma once
// A race to look at: a shipped track with its background, the starter rover driven with the gas
// held, a camera that follows it, and the race HUD and windows over it, drawn by the software
// renderer at a fixed size. The pictures of the race screens and their benchmark use it.
#include "engine/window/Display.h"
#include "screens/RaceLayouts.h"

#include <memory>
#include <string>

namespace Zelv::Physics {
class RoverBlackBox;
}

namespace Zelv::UI {

class ManagerWindows;

class RaceDemo {
public:
    // nullptr (with the reason) when the software renderer cannot be opened or the interface not be
    // built (every component of its template must be registered first).
    // Without the game's interface the HUD and windows stand on a bare canvas of their own. The
    // Null backend runs every frame without drawing a pixel.
    static std::unique_ptr<RaceDemo> Open(int width, int height, std::string* error, bool withInterface = true,
                                          engine::DisplayBackend backend = engine::DisplayBackend::Surface);
    ~RaceDemo();

    // Loads "track_<mission>" with the background "bg_<biome>" and builds the starter rover at the start.
    bool LoadRace(const std::string& mission, const std::string& biome, std::string* error);
    // Enters the race (the HUD opens) and waits for its open animation.
    void EnterRace();
    void Frame();
    void Frames(int n);
    void Drive(double seconds);
    bool Shot(const std::string& path);
    // The HUD and its canvas shown or hidden (the benchmark's two sides).
    void SetHudVisible(bool visible);

    UIManager* Manager() const { return _manager; }
    const RaceHudParts& Hud() const { return _hud; }
    Physics::RoverBlackBox* Hub() const;
    engine::Display& GetDisplay() { return *_display; }

private:
    RaceDemo() = default;
    std::unique_ptr<engine::Display> _display;
    UIManager* _manager = nullptr;
    engine::GameObject* _canvas = nullptr;
    engine::GameObject* _camera = nullptr;
    RaceHudParts _hud;
    std::unique_ptr<ManagerWindows> _windows;
};

}  // namespace Zelv::UI
