// The two keyboard maps over the keyboard layout.
#include "audio_input/keyboard_map.h"

#include <mutex>
#include <unordered_map>

#include "platform/input/keyboard_layout.h"
#include "platform/win/window_keys.h"

namespace {

struct keyboard_maps_t {
    bool built = false;
    std::unordered_map<int, std::uint32_t> vk_to_scan;
    std::unordered_map<std::uint32_t, int> scan_to_vk;
};

// Guards g_maps, including the `built` flag. It is not recursive, so build_locked expects the
// caller to hold it and must not call the public lookups.
std::mutex g_lock;
keyboard_maps_t g_maps;

void build_locked() {
    // A rebuild has to start empty, because emplace below would keep entries of the former layout.
    g_maps.vk_to_scan.clear();
    g_maps.scan_to_vk.clear();
    for (std::uint32_t scan = 0; scan < 256; ++scan) {
        // With the prefix first, so that its keys win the first map.
        for (const std::uint32_t flags : {kScanFlagE0, std::uint32_t{0}}) {
            int vk = input::VirtualKeyFromScanCode(static_cast<int>(scan), flags != 0);
            if (IsIgnoredVirtualKey(vk)) continue;
            // Has to follow the ignore test: 0xC3 lies in the ignored range, so replacing the code
            // earlier would drop the keypad Enter.
            if (vk == win::kVkReturn && flags != 0) vk = kVkNumpadEnter;
            const std::uint32_t key = scan + flags * 65536;
            // emplace keeps the first entry, so a key found at several scan codes keeps the
            // earliest one visited; the reverse map still receives all of them.
            g_maps.vk_to_scan.emplace(vk, key);
            g_maps.scan_to_vk[key] = vk;
        }
    }
    g_maps.built = true;
}

}  // namespace

bool IsIgnoredVirtualKey(int vk) {
    return vk <= 0 || vk >= 0xFF || vk == win::kVkLButton || vk == win::kVkRButton ||
           vk == win::kVkMButton || vk == win::kVkXButton1 || vk == win::kVkXButton2 ||
           (vk >= 0xC3 && vk <= 0xDA);
}

void BuildKeyboardMap() {
    std::lock_guard guard(g_lock);
    build_locked();
}

int ScanToVk(std::uint32_t scan_code, std::uint32_t flags) {
    std::lock_guard guard(g_lock);
    if (!g_maps.built) build_locked();
    const auto found = g_maps.scan_to_vk.find(scan_code + flags * 65536);
    // 0 is free to mean "none", since ignored codes, 0 among them, are not entered.
    return found == g_maps.scan_to_vk.end() ? 0 : found->second;
}

bool VkToScan(int virtual_key, std::uint32_t& scan_with_flags) {
    std::lock_guard guard(g_lock);
    if (!g_maps.built) build_locked();
    const auto found = g_maps.vk_to_scan.find(virtual_key);
    // On failure the caller's scan_with_flags is left untouched.
    if (found == g_maps.vk_to_scan.end()) return false;
    scan_with_flags = found->second;
    return true;
}
