/*
 * Prepares a clean race world for each test and builds rovers out of fake physics handles. SetUp
 * routes the part property and modifier lookups to the fixture's table, MakePart fills that table
 * while it creates an element, Join links elements both ways, and BuildHub gathers them under a
 * RoverBlackBox. Parts therefore have to be made and joined before the hub is built over them.
 * TearDown takes the lookups out again.
 */
#include "RaceTestSupport.h"

#include "rover/race/RoverPartBaseSpecialPhysics.h"

namespace racetest {

void RaceTest::SetUp() {
    engine::log::SetConsoleEnabled(false);
    engine::Loop::Reset();
    ResetRaceServices();
    InputController::OnInputPressed.Clear();
    RoverPhysicsElement::IsIndestructible = false;
    RoverBlackBox::EndlessFuel = false;
    // The function holds a pointer to this fixture, so TearDown must replace it before the fixture
    // dies. An unknown part or property reads as 0.
    SetPartPropertySource([this](std::string_view id, RoverPartProperties p) -> float {
        auto it = table.values.find(std::string(id));
        if (it == table.values.end()) return 0;
        auto v = it->second.find(p);
        return v == it->second.end() ? 0.f : v->second;
    });
    SetPartModifierSource([this](std::string_view id, RoverPartProperties p, RoverPartCategories& category) -> float {
        auto it = table.modifiers.find(std::string(id));
        if (it == table.modifiers.end()) return 0;
        // The category is written as soon as the part has an entry, even if the property asked for
        // is missing. For an unknown part the caller's value is left as it was.
        category = it->second.first;
        auto v = it->second.second.find(p);
        return v == it->second.second.end() ? 0.f : v->second;
    });
}

void RaceTest::TearDown() {
    engine::Loop::Reset();
    SetPartPropertySource({});
    SetPartModifierSource({});
    InputController::OnInputPressed.Clear();
}

RoverPhysicsElement* RaceTest::MakePart(const std::string& name, const std::string& partId, RoverPartCategories category,
                                        float health, int32_t controls) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->SetLayer(22);
    auto* e = go->AddComponent<RoverPhysicsElement>();
    auto item = std::make_shared<Zelv::Data::RoverPartDataItem>();
    item->SetID(partId);
    item->PartCategory = category;
    item->NeededGuiController = controls;
    e->PartDataItem = item;
    auto body = std::make_shared<FakeBody>();
    body->object = go;
    e->_partRigidbody2D = body;
    // The main body is also in the list, as the same object, so a test sees changes made through
    // either.
    e->bodies = {body};
    auto main = std::make_shared<FakeCollider>();
    main->object = go;
    e->PartMainCollider = main;
    // Values are kept by part id, not by object: a second part with the same id overwrites the
    // health the first one reads.
    SetValue(partId, RoverPartProperties::Health, health);
    SetValue(partId, RoverPartProperties::Mass, 5);
    return e;
}

void RaceTest::Join(RoverPhysicsElement* a, RoverPhysicsElement* b) {
    // Runs once in each direction, so each part carries its own joint pointing at the other.
    for (auto [holder, other] : {std::pair{a, b}, std::pair{b, a}}) {
        auto j = std::make_shared<FakeJoint>();
        j->holder = holder->GetGameObject();
        j->connected = other->GetGameObject();
        holder->NearElements.push_back({j, other});
        joints.push_back(j);
    }
}

std::shared_ptr<FakeJoint> RaceTest::JointBetween(RoverPhysicsElement* holder, RoverPhysicsElement* other) const {
    for (const auto& n : holder->NearElements)
        if (n.element.Get() == other) return std::static_pointer_cast<FakeJoint>(n.joint);
    return nullptr;
}

RoverBlackBox* RaceTest::BuildHub(RoverPhysicsElement* cockpit, const std::vector<RoverPhysicsElement*>& parts) {
    auto* hub = cockpit->GetGameObject()->AddComponent<RoverBlackBox>();
    hub->AttachToCockpit(cockpit);
    hub->CollectPhysicsModels(parts);
    // Initialize runs on each part after the hub has collected them and before the hub sets up
    // properties and physics, which follow the builder's order.
    for (auto* p : parts) p->Initialize();
    hub->SetupProperties();
    hub->InitPhysicElements();
    return hub;
}

}  // namespace racetest
