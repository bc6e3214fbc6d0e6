#pragma once
// The garage's construction grid: parts dragged on, snapped to cells, pushed out when overlapped,
// joined where their connection circles meet, turned until they fit, mirrored, sent home; which
// parts reach the cockpit, the centre of mass, whether the rover may race, and the loading and
// saving of the construction through the player progress.
//
// The garage screen forwards pointer events (StartDnD, SetPositionTemporaryElement, PutInZone,
// PutOutZone, PutOutToStartPosition, RotateRME, FlipRME) and reads the observable values; the game
// modes call ShowConstructor, SetConstructorWorldPos and ExitWithSave.
#include "core/toolkit/HandlerList.h"
#include "data/profile/Profile.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/Math.h"
#include "engine/reactive/ReactiveDictionary.h"
#include "engine/reactive/ReactiveProperty.h"
#include "engine/tween/Tween.h"
#include "rover/construction/ConnectionGraph.h"
#include "rover/construction/GridMath.h"
#include "rover/construction/ModelParts.h"
#include "rover/construction/RoverDataModelElement.h"
#include "rover/construction/RoverModelElement.h"

#include <optional>
#include <string>
#include <vector>

namespace engine {
class Template;
}

namespace Zelv {

using Data::DataItem::RoverDataModelElement;
using Data::DataItem::RoverModelElement;

class RoverConstructor : public engine::Component {
public:
    static constexpr float GRID_STEP = 1.0f;
    static constexpr int ROTATION_STEP = 90;
    static constexpr int WELDING_EMMIT_COUNT = 19;
    static constexpr int DUST_EMMIT_COUNT = 10;
    static constexpr float CONSTRUCTOR_FX_OFFSET = -0.3f;
    static constexpr double HOME_FLIGHT_TIME = 0.5;
    static constexpr double BACK_TO_START_TIME = 0.08;
    // Turns of one spin past occupied orientations before the grid gives up on finding a free one.
    static constexpr int MAX_SPIN_TURNS = 8;

    enum class PlayAvailableStatus : int { Available = 0, IsRotated = 1, MissingCargo = 2, MissingPackage = 3, MissingBattery = 4, IsOutAnimation = 5 };

    // ---- editor values
    engine::Vector3 _gridBoundsCenter;
    engine::Vector3 _gridBoundsSize{12, 7, 0};
    engine::Vector2 _gridOffset{-6, -3.5f};
    engine::Ref<Construction::ParticleBurst> _weldingFX;
    engine::Ref<Construction::ParticleBurst> _dustFX;
    static void DeclareFields(engine::Fields<RoverConstructor>& f);

    // The grid of the scene (found on first use; a grid records itself when created).
    static RoverConstructor* Instance();

    // ---- events
    CoreToolkit::HandlerList<> OnPutInPart, OnPutOutPart, OnPartRotateComplete;

    // ---- read-only state
    bool IsSomePartsRotateOrMoving() const { return _isOutAnimationActive || _isRotateActive; }
    const engine::rx::ReactiveDictionary<std::string, int>& CountOfElementAsObservable() const { return _countOfElementPerID; }
    const engine::rx::ReactiveProperty<engine::Vector2>& CenterOfMass() const { return _centerOfMass; }
    engine::Vector3 RoverConstructorContainerPosition() const;
    const Construction::Bounds& WorldGridBounds() const { return _worldGridBounds; }
    Construction::Bounds GridBounds() const { return {_gridBoundsCenter, _gridBoundsSize}; }
    const Construction::MaterialHelper& Materials() const { return _materials; }
    // The parts on the grid, in the order they came.
    std::vector<RoverModelElement*> Parts() const;
    RoverModelElement* DraggableElement() const { return _draggableElement.Get(); }
    bool IsRotateActive() const { return _isRotateActive; }
    bool IsOutAnimationActive() const { return _isOutAnimationActive; }
    const std::vector<engine::Vector2>& WeldingQueue() const { return _weldingFXPositionsQueue; }

    // ---- drag and drop
    RoverModelElement* StartDnD(RoverModelElement* partOrTemplate);
    // Starts a drag of a new part from its catalogue template; nullptr when the part has none.
    RoverModelElement* StartDnDFromCatalogue(const std::string& partId);
    void SetPositionTemporaryElement(engine::Vector2 screenPoint);
    void PutInZone();
    void PutOutZone();
    void PutOutToStartPosition();
    void RotateRME(RoverModelElement* part);
    void FlipRME(RoverModelElement* part);
    void DeleteRoverConstruction();
    PlayAvailableStatus IsRaceAvailable() const;
    // The same test over the parts that reach the cockpit alone, which are all the race rover
    // carries: a battery or package placed apart from the rover counts as missing.
    PlayAvailableStatus IsConnectedRoverRaceAvailable() const;
    static bool ContainsBounds(const Construction::Bounds& larger, const Construction::Bounds& smaller) {
        return Construction::ContainsBounds(larger, smaller);
    }

    // ---- geometry
    engine::Vector2 ConvertScreenToWorldPosition(engine::Vector2 screen) const;
    engine::Vector2 ConvertScreenPositionToGrid(engine::Vector2 screen, RoverModelElement& part) const;
    std::vector<RoverModelElement*> CheckCrossingRME(RoverModelElement* active, bool disableHighlight);
    bool CheckOutsideGrid(RoverModelElement& part) const;
    // Physics transforms: the grid reads outlines and circles from the transforms directly.
    void SyncTransforms() {}

    // ---- joins and connectivity
    static bool TwoConnectionIsNear(const Construction::ConnectionCircle& a, const Construction::ConnectionCircle& b);
    static bool CanTwoObjectsConnected(RoverModelElement& first, RoverModelElement& second);
    void CalculateTwoObjectsConnections(RoverModelElement& first, RoverModelElement& second);
    static void SetModelElementsConnection(RoverModelElement& first, Construction::ConnectionCircle* c1, RoverModelElement& second,
                                           Construction::ConnectionCircle* c2);
    static void ClearOldConnection(RoverModelElement& part);
    void CalculateAllConnections();
    static bool HasRMEConnection(RoverModelElement& part);
    static std::vector<RoverModelElement*> Neighbours(RoverModelElement* part);
    void UpdateConnectedElements();
    void MarkCrossingCells();
    bool MakeNearConnection(RoverModelElement* part, bool skipFirstStep, bool nextEmptyPosition, bool suppressAutoRotation);

    // ---- loading and saving
    void ShowConstructor();
    void SetConstructorWorldPos(engine::Vector2 world);
    void ExitWithSave(bool trackRebuildRover = false);
    void InstanceRME();
    void ApplyRoverDataModel();
    void RecoveryConnectionPoints();
    void SceneClear();
    // True while the delayed connection after a load is pending.
    bool IsConnectionPending() const { return _connectionPending; }

    // The saved construction to use: the player's when it can be used, else the starter rover of
    // the default profile (the unusable one is logged and kept aside). Empty when neither exists.
    static std::vector<Backend::SubclassRoverModelElement> ReadableConstruction(
        const std::vector<Backend::SubclassRoverModelElement>& saved);
    // Why a saved construction cannot be used; empty when it can.
    static std::string WhyUnreadable(const std::vector<Backend::SubclassRoverModelElement>& saved);
    static constexpr const char* KEPT_ASIDE_PREFIX = "RoverConstructor.UnreadableConstruction_";
    // The preference key the last unusable construction was kept under ("" when none yet).
    static const std::string& LastKeptAsideKey();

    void Awake() override;
    void OnDestroy() override;

private:
    PlayAvailableStatus RaceAvailability(const std::vector<RoverModelElement*>& parts) const;
    void DestroyRme(RoverModelElement* part);
    void StartElementAnimationToHome(RoverModelElement* part);
    RoverModelElement* CheckDublicationPartInCategory(Data::RoverPartCategories category) const;
    bool RemoveCrossingRMEbyRules();
    void OnRotateComplete(RoverModelElement* part);
    void FlipAnimationComplete(RoverModelElement* part);
    void DustUnderParts(engine::Vector2 world);
    void StartWelding(RoverModelElement* part);
    engine::Routine WeldingParts();
    static engine::Routine DelayedConnection(engine::Ref<RoverConstructor> grid);
    void TurnInstant(RoverModelElement& part, float degrees);
    bool HasRotateFlag(const RoverModelElement& part) const;
    engine::Vector2 GetPartHomePosition(const RoverModelElement& part) const;
    std::string UniqueName(const std::string& templateName) const;
    void Adopt(RoverModelElement* part);
    void RemoveFromList(RoverModelElement* part);
    // The hand-over list from the saved construction; an empty list where there is none.
    void ParseRoverDataModel();
    void ReinitRoverDataModel();
    void InstantiateObjects();

    Construction::MaterialHelper _materials;
    engine::rx::ReactiveProperty<engine::Vector2> _centerOfMass{engine::Vector2{}};
    std::vector<engine::Ref<RoverModelElement>> _roverVisualModelOnScene;
    engine::rx::ReactiveDictionary<std::string, int> _countOfElementPerID;
    engine::Ref<RoverModelElement> _draggableElement;
    std::vector<engine::Vector2> _weldingFXPositionsQueue;
    engine::Vector3 _startDndPosition;
    engine::tween::Tween _partGoHomeTweener;
    bool _isRotateActive = false;
    bool _isOutAnimationActive = false;
    bool _connectionPending = false;
    int _spinTurns = 0;
    Construction::Bounds _worldGridBounds;
};

void RegisterConstructionComponents();

}  // namespace Zelv
