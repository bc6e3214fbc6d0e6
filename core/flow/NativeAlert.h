#pragma once
// Native alerts. The only implementation shows nothing: it logs the alert and answers at once with
// the first button.
#include <functional>
#include <string>

namespace Zelv::UI {

using NativeAlertCallbackButtonClicked = std::function<void(int buttonIndex)>;

class INativeAlert {
public:
    virtual ~INativeAlert() = default;
    virtual void ShowAlert(const std::string& message, const std::string& positiveButtonText, const std::string& negativeButtonText,
                           NativeAlertCallbackButtonClicked callback, bool highlightNegativeButton) = 0;
};

class NativeAlertDummy final : public INativeAlert {
public:
    // Logs "NativeAlertDummy.ShowAlert <message> <positive> <negative>" and calls back with 0.
    void ShowAlert(const std::string& message, const std::string& positiveButtonText, const std::string& negativeButtonText,
                   NativeAlertCallbackButtonClicked callback, bool highlightNegativeButton) override;
};

}  // namespace Zelv::UI
