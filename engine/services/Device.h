#pragma once
// Device services on the desktop: the device id, clipboard, system browser, vibration, internet
// reachability and the never-sleeping screen. Call from the main thread (SDL's rule).
#include "engine/base/EnumNames.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine::device {

#define ROVER_NETWORK_REACHABILITY(X) X(NotReachable, 0) X(ReachableViaCarrierDataNetwork, 1) X(ReachableViaLocalAreaNetwork, 2)
ROVER_NAMED_ENUM(NetworkReachability, int, ROVER_NETWORK_REACHABILITY)

// 32 lower-case hex digits (128 random bits), made once and kept in DataDir()/"device_id". A missing
// or damaged file gets a new id (logged). The same id for the whole run of a data folder.
std::string DeviceId();

// With SDL's video subsystem up, the system clipboard; otherwise a value kept in the process.
// Texts stop at the first NUL byte (the clipboard holds C strings).
std::string GetClipboardText();
void SetClipboardText(std::string_view text);

// Opens an http or https address in the system browser. Other schemes, an empty host and control
// characters are refused with the log line "Device.OpenUrl: refused ...". Answers whether it was
// handed on. A hook, when set, receives the address instead of SDL (tests).
bool OpenUrl(std::string_view url);
using OpenUrlHook = std::function<void(const std::string& url)>;
void SetOpenUrlHook(OpenUrlHook hook);
bool IsOpenableUrl(std::string_view url);

// The desktop has no vibrator: logs "Device.Vibrate: <kind>" and does nothing.
void Vibrate(std::string_view kind = {});
bool HasVibrator();

// ReachableViaLocalAreaNetwork when a non-loopback network interface is up with an address,
// NotReachable otherwise; a value set here wins until cleared with nullopt.
NetworkReachability InternetReachability();
void SetInternetReachability(std::optional<NetworkReachability> value);

// Keeps the screen awake (SDL_DisableScreenSaver) or lets it sleep. Remembered, and applied when
// SDL's video subsystem is up (call ApplyScreenSleep() after starting video).
void SetScreenNeverSleeps(bool neverSleeps);
bool ScreenNeverSleeps();
void ApplyScreenSleep();

}  // namespace engine::device
