/*
 * Sets the layer's master switch from the settings, resets build values for tests, and maps build
 * types to letters.
 */
#include "platform/sdk/AppConfig.h"

#include "engine/services/Settings.h"

namespace Qelto {

void AppConfig::ApplySettings() { SDK_ON = engine::Settings::Instance().SdkMode() != "off"; }

void AppConfig::Reset() {
    CHANNEL = AppChannel::Zuv;
    SDK_ON = true;
    BUILD_TYPE = BuildType::Release;
}

// Beta is 'e' since 'b' is Base; a value outside the enum reads as Release.
char BuildTypeLetter(BuildType type) {
    switch (type) {
        case BuildType::Base: return 'b';
        case BuildType::Alpha: return 'a';
        case BuildType::Beta: return 'e';
        case BuildType::RC: return 'c';
        case BuildType::Release: return 'r';
    }
    return 'r';
}

}  // namespace Qelto
