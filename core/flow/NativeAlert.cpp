/*
 * Answers an alert inside ShowAlert itself, so a caller's callback has already run when the call
 * returns; an empty callback is skipped.
 */
#include "core/flow/NativeAlert.h"

#include "engine/base/Log.h"

namespace Zelv::UI {

void NativeAlertDummy::ShowAlert(const std::string& message, const std::string& positiveButtonText,
                                 const std::string& negativeButtonText, NativeAlertCallbackButtonClicked callback, bool) {
    engine::log::Info("NativeAlertDummy.ShowAlert " + message + " " + positiveButtonText + " " + negativeButtonText);
    if (callback) callback(0);
}

}  // namespace Zelv::UI
