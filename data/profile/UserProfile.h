#pragma once
// Device settings kept as plain preferences (not in the saved profile), and the in-memory list of
// placed parts handed from the garage grid to the rover builder.
#include "engine/reactive/ReactiveProperty.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Zelv::Data::DataItem {
struct RoverDataModelElement;  // the hand-over record of one placed part (rover construction)
}

namespace Zelv::Data {

class UserProfile {
public:
    UserProfile();

    // Flags are stored as 1 or 0 and read true only for exactly 1. Setters write at once.
    bool IsEffectsMute() const;
    void SetIsEffectsMute(bool v);
    bool IsMusicMute() const;
    void SetIsMusicMute(bool v);
    bool IsReplaysOn() const;  // default on
    void SetIsReplaysOn(bool v);
    bool IsVibrationActive() const;
    void SetIsVibrationActive(bool v);
    std::string LocalizationHash() const;
    void SetLocalizationHash(std::string_view v);
    std::string PrefLanguage() const;
    void SetPrefLanguage(std::string_view v);
    std::string GameConfigHash() const;
    void SetGameConfigHash(std::string_view v);
    std::string GameConfigJSON() const;
    void SetGameConfigJSON(std::string_view v);

    // No list until the garage grid first sets one.
    using RoverModel = std::shared_ptr<const std::vector<DataItem::RoverDataModelElement>>;
    engine::rx::ReactiveProperty<RoverModel> RoverDataModel;

    // The device's identifier: made once and kept in the data folder.
    std::string DeviceID() const;
    std::string UserId() const { return DeviceID(); }
};

}  // namespace Zelv::Data
