/*
 * Wraps SDL, the network interface list and a small id file behind free functions that share a few
 * process-wide values under one mutex. The clipboard and screen-saver calls first ask whether
 * SDL's video subsystem is up; without it the clipboard falls back to a stored string, and the
 * sleep setting is only remembered until ApplyScreenSleep runs again. A hook for opened addresses
 * and a fixed reachability value, when set, take precedence over the system.
 */
#include "engine/services/Device.h"

#include "engine/base/Log.h"
#include "engine/base/Paths.h"

#include <SDL.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <random>

namespace engine::device {
namespace {

// Guards the variables below. It is not recursive, so a function that holds it must not call
// another one here that locks it.
std::mutex g_mutex;
std::filesystem::path g_idFolder;
std::string g_id;
std::string g_clipboard;
OpenUrlHook g_urlHook;
std::optional<NetworkReachability> g_reachability;
bool g_neverSleeps = false;

// Accepts just the form NewId makes; upper-case digits fail, so a file edited that way counts as
// damaged.
bool ValidId(std::string_view s) {
    return s.size() == 32 && std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Each of four 32-bit draws gives eight digits, lowest four bits first: 0x1234abcd becomes
// "dcba4321".
std::string NewId() {
    std::random_device rd;  // the kernel's random source
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 4; ++i) {
        uint32_t v = rd();
        for (int k = 0; k < 8; ++k, v >>= 4) id.push_back(kHex[v & 15]);
    }
    return id;
}

bool VideoUp() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

}  // namespace

std::string DeviceId() {
    std::lock_guard lock(g_mutex);
    const auto folder = paths::DataDir();
    // The cached id holds only for the folder it was read from; if DataDir() changes, the file
    // there is read or made anew.
    if (!g_id.empty() && folder == g_idFolder) return g_id;
    const auto file = folder / "device_id";
    std::string id;
    if (auto text = paths::ReadFile(file)) {
        // The id is stored with a newline after it, so trailing white space goes before the length
        // check.
        std::string t = *text;
        while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
        if (ValidId(t)) id = t;
        else log::Warningf("Device.DeviceId: {} is damaged; a new device id is made", file.string());
    }
    if (id.empty()) {
        id = NewId();
        if (!paths::WriteFileAtomic(file, id + "\n")) log::Errorf("Device.DeviceId: cannot keep the device id in {}", file.string());
    }
    // Cached even when the write failed: the id then stays the same while the process uses this
    // folder, but the next run finds no saved copy of it.
    g_idFolder = folder;
    g_id = id;
    return id;
}

std::string GetClipboardText() {
    if (VideoUp()) {
        char* t = SDL_GetClipboardText();
        std::string s = t ? t : "";
        // SDL allocated the text, so it is copied first and then released with SDL's own free.
        SDL_free(t);
        return s;
    }
    std::lock_guard lock(g_mutex);
    return g_clipboard;
}

void SetClipboardText(std::string_view text) {
    // Without a NUL, find gives npos and substr keeps the whole text.
    std::string s(text.substr(0, text.find('\0')));
    if (VideoUp()) {
        if (SDL_SetClipboardText(s.c_str()) != 0) log::Warningf("Device.SetClipboardText: {}", SDL_GetError());
        return;
    }
    std::lock_guard lock(g_mutex);
    g_clipboard = std::move(s);
}

bool IsOpenableUrl(std::string_view url) {
    // Refuses blanks as well as control characters; bytes from 0x80 up pass.
    for (char c : url)
        if (static_cast<unsigned char>(c) < 0x21 || c == 0x7F) return false;
    auto lower = [](std::string_view s) {
        std::string o(s);
        for (auto& c : o) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return o;
    };
    std::string_view rest;
    if (lower(url.substr(0, 8)) == "https://") rest = url.substr(8);
    else if (lower(url.substr(0, 7)) == "http://") rest = url.substr(7);
    else return false;
    const auto host = rest.substr(0, rest.find_first_of("/?#"));
    // User information ends at the last '@', and what follows must start with a name, not a port:
    // "user@:80" leaves ":80" and is refused.
    const auto at = host.rfind('@');
    const auto name = at == std::string_view::npos ? host : host.substr(at + 1);
    return !name.empty() && name.front() != ':';
}

bool OpenUrl(std::string_view url) {
    if (!IsOpenableUrl(url)) {
        log::Warningf("Device.OpenUrl: refused \"{}\" (only http and https addresses are opened)", url);
        return false;
    }
    OpenUrlHook hook;
    {
        // The hook is copied under the lock and called after its release, so it may itself call
        // SetOpenUrlHook without deadlock.
        std::lock_guard lock(g_mutex);
        hook = g_urlHook;
    }
    const std::string u(url);
    log::Infof("Device.OpenUrl: {}", u);
    if (hook) {
        hook(u);
        return true;
    }
    if (SDL_OpenURL(u.c_str()) != 0) {
        log::Warningf("Device.OpenUrl: cannot open the browser: {}", SDL_GetError());
        return false;
    }
    return true;
}

void SetOpenUrlHook(OpenUrlHook hook) {
    std::lock_guard lock(g_mutex);
    g_urlHook = std::move(hook);
}

void Vibrate(std::string_view kind) { log::Infof("Device.Vibrate: {}", kind.empty() ? "default" : kind); }

bool HasVibrator() { return false; }

NetworkReachability InternetReachability() {
    {
        std::lock_guard lock(g_mutex);
        if (g_reachability) return *g_reachability;
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
    bool up = false;
    for (ifaddrs* a = list; a && !up; a = a->ifa_next) {
        // The list can hold entries without an address, so the pointer is tested before the family
        // is read.
        if (!a->ifa_addr) continue;
        const int family = a->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        const unsigned flags = a->ifa_flags;
        up = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return up ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

void SetInternetReachability(std::optional<NetworkReachability> value) {
    std::lock_guard lock(g_mutex);
    g_reachability = value;
}

void SetScreenNeverSleeps(bool neverSleeps) {
    {
        std::lock_guard lock(g_mutex);
        g_neverSleeps = neverSleeps;
    }
    // Runs after the block above has released the mutex, because ApplyScreenSleep locks it again
    // through ScreenNeverSleeps.
    ApplyScreenSleep();
}

bool ScreenNeverSleeps() {
    std::lock_guard lock(g_mutex);
    return g_neverSleeps;
}

void ApplyScreenSleep() {
    if (!VideoUp()) return;
    if (ScreenNeverSleeps()) SDL_DisableScreenSaver();
    else SDL_EnableScreenSaver();
}

}  // namespace engine::device
