#pragma once
// A part on the garage grid: its catalogue item, its outline and connection circles, the joins of
// each circle to a neighbour, its size in cells, its highlight, and its animated turns and mirroring.
#include "data/catalogue/RoverPartsManager.h"
#include "engine/base/Lifetime.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/Math.h"
#include "engine/kernel/Object.h"
#include "engine/reactive/Disposable.h"
#include "engine/render/Drawable.h"
#include "engine/render/SpriteRenderer.h"
#include "rover/construction/GridMath.h"
#include "rover/construction/ModelParts.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Zelv::Data::DataItem {

class RoverModelElement;

struct Vector2Int {
    int x = 0;
    int y = 0;
    friend bool operator==(Vector2Int, Vector2Int) = default;
};

class RoverModelElement : public engine::Component {
public:
    static constexpr const char* CONNECTION_POINT_CONTAINER_NAME = "ConnectionPoints";
    static constexpr float ZOOM_DND_ELEMENT = 1.1f;
    static constexpr double ROTATE_ANIMATION_TIME = 0.2;
    static constexpr double FLIP_ANIMATION_TIME = 0.1;
    static constexpr double DRAG_SCALE_TIME = 0.05;
    static constexpr float PartCellBulgeValue = 0.25f;

    // One connection circle's join.
    class ConnectionNode {
    public:
        engine::Ref<engine::GameObject> _nodeMark;
        engine::Ref<Construction::ConnectionCircle> NearPoint;
        engine::Ref<RoverModelElement> NearElement;  // weak: tests absent once the neighbour is gone
        engine::Vector3 JoinPoint;
        void Bind(RoverModelElement* element, Construction::ConnectionCircle* point, engine::Vector3 joinPoint);
        void MakeFree();
        bool IsBound() const { return static_cast<bool>(NearElement); }
    };
    using NodeList = std::vector<std::pair<Construction::ConnectionCircle*, ConnectionNode>>;

    // ---- editor values
    std::string PartDataItem;  // catalogue id
    engine::Vector3 CenterOfElement;
    engine::Vector3 RotationCenterOfElement;
    engine::Ref<Construction::ModelOutline> PartPolygon;
    engine::Vector2 LocalCenterOfMass;  // the model body's centre of mass, in the part's space
    std::vector<engine::Ref<engine::render::SpriteRenderer>> ModelSprites;
    std::vector<engine::Ref<engine::render::SpriteRenderer>> OtherRenderers;
    engine::Ref<engine::GameObject> ModelContainer;
    engine::Ref<engine::GameObject> PilotContainer;
    std::vector<engine::Ref<engine::GameObject>> FreezRotationObjects;
    std::vector<engine::Ref<engine::GameObject>> ExtraParts;
    std::vector<engine::Ref<engine::GameObject>> NotExtraParts;
    std::vector<engine::Ref<engine::GameObject>> partModelLights;

    static void DeclareFields(engine::Fields<RoverModelElement>& f);

    // ---- state
    bool IsConnectable = true;
    int CrossingCount = 0;
    bool HasCrossing() const { return CrossingCount != 0; }
    // The sorting group's layer and order.
    std::string SortingLayer() const;
    int CurrentSortingOrder() const;
    bool Disconnected() const { return _disconnected; }
    bool Crossing() const { return _crossing; }

    // ---- derived values
    const std::string& ID() const { return PartDataItem; }
    Data::RoverPartPtr Item() const;
    int RotateAngle() { EnsureStarted(); return _rotateAngle; }
    void SetRotateAngle(int degrees) { _rotateAngle = degrees % 360; }
    Vector2Int DefaultCellsSize() { EnsureStarted(); return _defaultCellsSize; }
    Vector2Int SizeInGridCells();
    engine::Vector2 RotationPoint() const;
    engine::Vector3 FlipPosition() const;
    // The mass of the rigid body of the part's race template (through RaceTemplateMassSource), or
    // the catalogue's mass where that cannot be read.
    float Mass() const;
    engine::Vector2 CenterOfMass() const;
    // The outline in world space; empty while the outline's object is off.
    std::vector<engine::Vector2> WorldPolygon() const;
    bool PolygonActive() const;
    Construction::Bounds PolygonWorldBounds() const;

    // The circles and their joins, in the order the circles were found.
    NodeList& NearElements() { EnsureCreated(); return _nearElements; }
    ConnectionNode* NodeOf(const Construction::ConnectionCircle* circle);
    int ConnectionPointsCount() { return static_cast<int>(NearElements().size()); }

    // ---- operations
    void SetDragState(bool dragged);
    void SetMaxOrderInLayer();
    void SetDefaultOrderInLayer();
    void AddRotateAngle(int degrees, std::function<void(RoverModelElement*)> completion);
    void MakeFlip(std::function<void(RoverModelElement*)> completion);
    void DisableConnectionPointsContainer();
    void MakeElementCrossing(bool disableHighlight);
    void MakeElementNonCrossing();
    void MakeElementDisconnected(bool disconnected);
    void EnableHintMode();
    // Runs the creation and start work now when the hooks have not (a part built under an inactive
    // parent is still fully usable by the grid).
    void EnsureCreated();
    void EnsureStarted();

    // The grid's materials, set by the grid that holds the part.
    const Construction::MaterialHelper* Materials = nullptr;

    void Awake() override { EnsureCreated(); }
    void Start() override { EnsureStarted(); }
    void OnDestroy() override { _extraWatch.Dispose(); }

private:
    void SelectMaterial();
    void SetPolygonActive(bool active);
    void UpdatePoints();

    int _rotateAngle = 0;
    Vector2Int _defaultCellsSize;
    int _defaultOrderInLayer = 0;
    engine::Ref<engine::render::SortingGroup> _sortingGroup;
    bool _created = false;
    bool _started = false;
    bool _disconnected = false;
    bool _disableHighlight = false;
    bool _crossing = false;
    engine::Ref<engine::GameObject> ConnectionPointContainer;  // the "ConnectionPoints" child, found when made
    NodeList _nearElements;
    engine::rx::CompositeDisposable _extraWatch;
};

// Reads the mass of the body of a race template (by its address); installed by the race rover's
// physics, which knows the templates' bodies. Empty, or nullopt: the catalogue's mass counts.
using RaceTemplateMass = std::function<std::optional<float>(const std::string& physicsAddress)>;
RaceTemplateMass& RaceTemplateMassSource();

}  // namespace Zelv::Data::DataItem
