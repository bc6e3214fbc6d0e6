#pragma once
// Badge sources: a notifier answers whether something is new, free, and how many targets wait.
// The player progress builds trees of them over its own state; badges read them when drawn.
#include "data/catalogue/GameLocations.h"
#include "data/catalogue/RoverPartsManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Zelv::Data {
class UserProgress;
}

namespace Zelv {

class INotifier {
public:
    virtual ~INotifier() = default;
    virtual bool HasNew() const = 0;
    virtual bool HasFree() const = 0;
    virtual int32_t TargetsCount() const = 0;
};

using NotifierPtr = std::shared_ptr<INotifier>;

// Any of its dependencies; the dependency list is evaluated on every read.
class CompositeNotifier final : public INotifier {
public:
    explicit CompositeNotifier(std::function<std::vector<NotifierPtr>()> dependencies) : _dependencies(std::move(dependencies)) {}
    explicit CompositeNotifier(std::vector<NotifierPtr> dependencies)
        : _dependencies([d = std::move(dependencies)] { return d; }) {}
    bool HasNew() const override;
    bool HasFree() const override;
    int32_t TargetsCount() const override;

private:
    std::function<std::vector<NotifierPtr>()> _dependencies;
};

// Opened hints not viewed yet.
class HintsNotifier final : public INotifier {
public:
    explicit HintsNotifier(const Data::UserProgress& progress) : _p(progress) {}
    bool HasNew() const override { return false; }
    bool HasFree() const override { return false; }
    int32_t TargetsCount() const override;

private:
    const Data::UserProgress& _p;
};

// An unlocked mission without progress that was never visited (the first mission excepted).
class MissionNotifier final : public INotifier {
public:
    static constexpr const char* MISSION_TO_SKIP_NEW = "l1_m1";
    MissionNotifier(const Data::UserProgress& progress, Data::MissionPtr mission) : _p(progress), _mission(std::move(mission)) {}
    bool HasNew() const override;
    bool HasFree() const override { return false; }
    int32_t TargetsCount() const override { return 0; }

private:
    const Data::UserProgress& _p;
    Data::MissionPtr _mission;
};

// An owned part whose card was not seen yet.
class PartNotifier final : public INotifier {
public:
    PartNotifier(const Data::UserProgress& progress, Data::RoverPartPtr part) : _p(progress), _part(std::move(part)) {}
    bool HasNew() const override;
    bool HasFree() const override { return false; }
    int32_t TargetsCount() const override { return 0; }

private:
    const Data::UserProgress& _p;
    Data::RoverPartPtr _part;
};

// Star-road stages reached and not claimed (premium ones too with the star pass).
class StarRoadNotifier final : public INotifier {
public:
    explicit StarRoadNotifier(const Data::UserProgress& progress) : _p(progress) {}
    bool HasNew() const override { return false; }
    bool HasFree() const override { return false; }
    int32_t TargetsCount() const override;

private:
    const Data::UserProgress& _p;
};

}  // namespace Zelv
