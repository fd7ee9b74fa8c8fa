// The game's key-name table and the naming rule.
#include "audio_input/key_names.h"

#include <cctype>
#include <cstdio>
#include <string_view>

#include "audio_input/keyboard_map.h"
#include "platform/input/keyboard_layout.h"
#include "platform/win/window_keys.h"

namespace {

struct key_name_t {
    int virtual_key;
    const char* name;
};

// First match wins.
constexpr key_name_t kKeyNames[] = {
    {0x13, "Pause"},       {0x20, "スペース"},    {0x60, "テンキーの0"},
    {0x61, "テンキーの1"}, {0x62, "テンキーの2"}, {0x63, "テンキーの3"},
    {0x64, "テンキーの4"}, {0x65, "テンキーの5"}, {0x66, "テンキーの6"},
    {0x67, "テンキーの7"}, {0x68, "テンキーの8"}, {0x69, "テンキーの9"},
    {0x6E, "テンキーの."}, {0x6B, "テンキーの+"}, {0x6D, "テンキーの-"},
    {0x6A, "テンキーの*"}, {0x6F, "テンキーの/"}, {0xC3, "テンキーのEnter"},
    {0x26, "↑"},           {0x25, "←"},           {0x27, "→"},
    {0x28, "↓"},           {0xE2, "＼"},          {0xDC, "￥"},
};

// The cast matters: isspace is undefined for negative values, which bytes above 0x7F have where
// char is signed.
bool is_space(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Only `text` is folded to lower case, so `word` must be given in lower case.
bool starts_with_word(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
    }
    return true;
}

// The name without a leading "Left"/"Right" word (any case, blanks around
// it), when the rest is not empty; else the name unchanged.
std::string without_side(const std::string& name) {
    std::string_view text = name;
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    std::size_t word = 0;
    if (starts_with_word(text, "left")) {
        word = 4;
    } else if (starts_with_word(text, "right")) {
        word = 5;
    } else {
        return name;
    }
    std::string_view rest = text.substr(word);
    // A blank must follow the word: "Left Shift" becomes "Shift", while "Leftover" and a bare
    // "Right" come back unchanged.
    if (rest.empty() || !is_space(rest.front())) return name;
    while (!rest.empty() && is_space(rest.front())) rest.remove_prefix(1);
    return rest.empty() ? name : std::string(rest);
}

// The range test relies on the left and right Shift, Control and Alt codes being consecutive.
bool is_sided_key(int vk) {
    return vk == win::kVkLWin || vk == win::kVkRWin ||
           (vk >= win::kVkLShift && vk <= win::kVkRMenu);
}

}  // namespace

std::string GetKeyName(std::uint32_t key_data, int virtual_key) {
    const std::uint32_t scan = (key_data >> 16) & 0xFF;
    const bool e0 = ((key_data >> 24) & 1) != 0;
    // When the maps have no key for the scan code, virtual_key stays 0 and the name can still come
    // from the system or end as the "Sc" text. Key data 0x011C0000 splits into scan 0x1C with the
    // E0 prefix.
    if (virtual_key == 0 && scan != 0) virtual_key = ScanToVk(scan, e0 ? kScanFlagE0 : 0);
    for (const key_name_t& entry : kKeyNames) {
        if (entry.virtual_key == virtual_key) return entry.name;
    }
    const std::string system_name = input::GetKeyNameText(static_cast<win::LParam>(key_data));
    if (!system_name.empty()) {
        return is_sided_key(virtual_key) ? without_side(system_name) : system_name;
    }
    // The longest text is "Vk" with eight hex digits, which fits with its terminator.
    char text[16];
    if (virtual_key != 0) {
        std::snprintf(text, sizeof text, "Vk%02X", static_cast<unsigned>(virtual_key));
    } else if (scan != 0) {
        std::snprintf(text, sizeof text, "Sc%02X.%02X", scan, e0 ? 0xE0u : 0u);
    } else {
        return std::string();
    }
    return text;
}

std::string GetVkName(int virtual_key) {
    // The generic codes stand for either side, so the left key is chosen before the scan code is
    // looked up.
    if (virtual_key == win::kVkShift) virtual_key = win::kVkLShift;
    if (virtual_key == win::kVkControl) virtual_key = win::kVkLControl;
    if (virtual_key == win::kVkMenu) virtual_key = win::kVkLMenu;
    std::uint32_t scan_with_flags = 0;
    std::uint32_t key_data = 0;
    // Without a map entry the key data stays 0, and GetKeyName works from the virtual key alone.
    if (VkToScan(virtual_key, scan_with_flags)) {
        key_data = (scan_with_flags & 0xFF) << 16;
        // Converts the map's form to key data: 0x2001C has flags 2 in its upper half, so scan 0x1C
        // goes to bits 16-23 and bit 24 is set, giving 0x011C0000.
        if ((scan_with_flags >> 16) == kScanFlagE0) key_data |= 1u << 24;
    }
    return GetKeyName(key_data, virtual_key);
}
