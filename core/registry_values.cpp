// Registry values over the registry store.
#include "core/registry_values.h"

#include <cstring>
#include <mutex>
#include <string>

#include "core/log.h"
#include "core/product.h"
#include "platform/win/byte_order.h"
#include "platform/win/last_error.h"

namespace {

// Key paths are built in a buffer of this many characters, terminator
// included, and cut to fit.
constexpr size_t kKeyPathBuffer = 32768;

constexpr win::Dword kKeyCustomBytes = kKeyCustomCount * 4;
constexpr win::Dword kWindowColourBytes = 16;

// Stand-in contents: zero until the input-assignment code installs its real table.
constexpr std::array<win::Dword, kKeyCustomCount> kEmptyKeyTable{};

// The mutex guards all the other fields. key_custom holds meaningful entries only once
// key_custom_read is true.
struct State {
    std::mutex mutex;
    window_colour_hsv_t window_colour;
    std::array<win::Dword, kKeyCustomCount> builtin_keys = kEmptyKeyTable;
    bool key_custom_read = false;
    std::array<win::Dword, kKeyCustomCount> key_custom{};
};

State& TheState() {
    static State state;
    return state;
}

// "Software\<maker>\<product or Common>[\<section>]".
std::wstring KeyPath(const wchar_t* section, win::RegistryRoot root) {
    // A null or empty section addresses the product or Common key itself; "main" under the current
    // user gives "Software\TarnwickWorks\solvenk_1_trial\main".
    std::wstring path = L"Software\\";
    path += product::kMakerW;
    path += L'\\';
    path += root == kRegistryRootCommon ? L"Common" : product::kProductKeyW;
    if (section != nullptr && *section != L'\0') {
        path += L'\\';
        path += section;
    }
    if (path.size() > kKeyPathBuffer - 1) path.resize(kKeyPathBuffer - 1);
    return path;
}

// kRegistryRootCommon is a marker of this layer, so it is swapped for the current user's root
// before the store sees it. KeyPath must still get the original root, since it picks the "Common"
// name by it.
win::RegistryRoot HostRoot(win::RegistryRoot root) {
    return root == kRegistryRootCommon ? win::kHkeyCurrentUser : root;
}

}  // namespace

win::Dword registry_value_size(win::Dword type, const void* data) {
    const auto* bytes = static_cast<const char*>(data);
    switch (type) {
        case win::kRegSz:
        case win::kRegExpandSz:
            return bytes == nullptr ? 0 : static_cast<win::Dword>(std::strlen(bytes) + 1);
        case win::kRegDword:
        case win::kRegDwordBigEndian:
            return 4;
        case win::kRegMultiSz: {
            if (bytes == nullptr) return 0;
            // Stops at the first of two adjacent zeros and counts both. The texts "a" and "b" are
            // stored as a, 0, b, 0, 0: the offset stops at 3 and the size is 5.
            size_t offset = 0;
            while (bytes[offset] != '\0' || bytes[offset + 1] != '\0') ++offset;
            return static_cast<win::Dword>(offset + 2);
        }
        case win::kRegQword:
            return 8;
        default:
            return 0;
    }
}

int read_registry_value(const wchar_t* section, win::RegistryRoot root, const char* name,
                        void* buffer, win::Dword buffer_size, win::Dword* size_out) {
    if (size_out != nullptr) *size_out = 0;
    win::RegistryKey key = 0;
    if (win::RegOpenKey(HostRoot(root), KeyPath(section, root), win::RegistryAccess::kRead, &key) !=
        0) {
        return 0;
    }
    // The first query asks only for the stored size and the second fetches the data. A missing
    // value already fails at the first, before the buffer is touched.
    win::Dword size = 0;
    win::Long result = win::RegQueryValue(key, name, nullptr, nullptr, &size);
    if (result == 0) {
        // The buffer's capacity bounds the read; a longer value fails whole.
        if (size > buffer_size) size = buffer_size;
        result = buffer == nullptr ? static_cast<win::Long>(win::kErrorInvalidParameter)
                                   : win::RegQueryValue(key, name, nullptr, buffer, &size);
    }
    // Closed before the result is looked at, so that the failure paths release the key as well.
    win::RegCloseKey(key);
    if (result != 0) return 0;
    if (size_out != nullptr) *size_out = size;
    return 1;
}

bool read_registry_dword(const wchar_t* section, win::RegistryRoot root, const char* name,
                         win::Dword* value) {
    win::Byte bytes[4];
    win::Dword size = 0;
    // A longer value already fails in the read because the buffer holds 4 bytes; the size test
    // catches shorter ones. The stored type is not asked for, so any 4-byte value is accepted.
    if (!read_registry_value(section, root, name, bytes, sizeof bytes, &size) ||
        size != sizeof bytes)
        return false;
    *value = win::ReadLe32(bytes);
    return true;
}

int write_registry_value(const wchar_t* section, win::RegistryRoot root, const char* name,
                         win::Dword type, const void* data, win::Dword size) {
    // For types without a size of their own, such as REG_BINARY, a size of 0 stays 0, so callers
    // must pass the real length.
    if (size == 0) size = registry_value_size(type, data);
    win::RegistryKey key = 0;
    if (win::RegCreateKey(HostRoot(root), KeyPath(section, root), win::RegistryAccess::kWrite,
                          &key) != 0) {
        return 0;
    }
    const win::Long result = win::RegSetValue(key, name, type, data, size);
    win::RegCloseKey(key);
    return result == 0 ? 1 : 0;
}

int registry_value_exists(const wchar_t* section, const char* name) {
    win::RegistryKey key = 0;
    if (win::RegOpenKey(win::kHkeyCurrentUser, KeyPath(section, win::kHkeyCurrentUser),
                        win::RegistryAccess::kRead, &key) != 0) {
        return 0;
    }
    // Neither data nor size is requested; only the result code matters, so the value's type and
    // length play no part.
    const win::Long result = win::RegQueryValue(key, name, nullptr, nullptr, nullptr);
    win::RegCloseKey(key);
    return result == 0 ? 1 : 0;
}

int delete_registry_value(win::RegistryRoot root, const wchar_t* section, const char* name) {
    win::RegistryKey key = 0;
    const win::Long opened = win::RegOpenKey(HostRoot(root), KeyPath(section, root),
                                             win::RegistryAccess::kAllAccess, &key);
    // A missing key means the value is already absent, which counts as success just as a missing
    // value does below. Other errors on opening give 0.
    if (opened != 0) return opened == static_cast<win::Long>(win::kErrorFileNotFound) ? 1 : 0;
    const win::Long result = win::RegDeleteValue(key, name);
    win::RegCloseKey(key);
    return result == 0 || result == static_cast<win::Long>(win::kErrorFileNotFound) ? 1 : 0;
}

int write_registry_dword(win::Dword value, const wchar_t* section, const char* name) {
    win::Byte bytes[4];
    // Fixes the byte order as little-endian, which read_registry_dword expects on the way back.
    win::WriteLe32(bytes, value);
    return write_registry_value(section, win::kHkeyCurrentUser, name, win::kRegDword, bytes, 4);
}

int write_registry_dword_if_changed(win::Dword value, win::Dword default_value,
                                    const wchar_t* section, const char* name) {
    // Equality with the default is not enough to skip the write. With default 5, stored 7 and new
    // value 5, skipping would leave the old 7 to be read next time.
    if (value == default_value && !registry_value_exists(section, name)) return -1;
    return write_registry_dword(value, section, name);
}

window_colour_hsv_t current_window_colour_hsv() {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    return state.window_colour;
}

void set_current_window_colour_hsv(const window_colour_hsv_t& colour) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.window_colour = colour;
}

int save_window_colour_hsv() {
    // Takes a copy under the lock, so the registry calls below run without holding it and the
    // bytes written all come from one colour.
    const window_colour_hsv_t colour = current_window_colour_hsv();
    if (colour == kDefaultWindowColourHsv && !registry_value_exists(L"main", "WndColorHSV")) {
        return -1;
    }
    // Each component takes four bytes at a fixed offset, in the order hue, saturation, value,
    // fourth. In the default colour, value 255 is stored as FF 00 00 00 and fourth 153 as 99 00 00
    // 00.
    win::Byte bytes[kWindowColourBytes];
    win::WriteLe32(bytes + 0, static_cast<std::uint32_t>(colour.hue));
    win::WriteLe32(bytes + 4, static_cast<std::uint32_t>(colour.saturation));
    win::WriteLe32(bytes + 8, static_cast<std::uint32_t>(colour.value));
    win::WriteLe32(bytes + 12, static_cast<std::uint32_t>(colour.fourth));
    return write_registry_value(L"main", win::kHkeyCurrentUser, "WndColorHSV", win::kRegBinary,
                                bytes, kWindowColourBytes);
}

win::Dword key_custom_entry(int index) {
    if (index < 0 || index >= kKeyCustomCount) return 0;
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    if (!state.key_custom_read) {
        win::Byte bytes[kKeyCustomBytes];
        win::Dword size = 0;
        // A failed read leaves key_custom_read false, so the next call tries the registry again
        // and meanwhile answers from whatever built-in table is installed by then.
        if (!read_registry_value(L"custom", win::kHkeyCurrentUser, "KeyCustom", bytes,
                                 kKeyCustomBytes, &size)) {
            return state.builtin_keys[static_cast<size_t>(index)];
        }
        // Starting from the built-in table is what fills the entries a short value lacks. The loop
        // takes whole codes only: with 10 bytes it replaces entries 0 and 1 and ignores the last
        // two bytes.
        state.key_custom = state.builtin_keys;
        for (win::Dword i = 0; i + 4 <= size; i += 4)
            state.key_custom[i / 4] = win::ReadLe32(bytes + i);
        state.key_custom_read = true;
    }
    return state.key_custom[static_cast<size_t>(index)];
}

// Leaves the cache alone: once a stored "KeyCustom" has been read, a table installed later no
// longer changes what key_custom_entry returns. Install it before the first lookup.
void set_builtin_key_table(const std::array<win::Dword, kKeyCustomCount>& table) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.builtin_keys = table;
}

namespace {

class LogStoreReport final : public win::RegistryStoreReport {
public:
    // The line is copied into a string because log_write takes a bare pointer, while a view need
    // not end in a zero; the copy also gives room for the line break.
    void StoreProblem(std::wstring_view line) override {
        // Past the logging switch: lost settings must always be told.
        log_write((std::wstring(line) + L"\r\n").c_str());
    }
};

// Has static storage because the store is handed its address, which must stay valid after
// report_registry_store_to_log returns.
LogStoreReport g_store_report;

}  // namespace

void report_registry_store_to_log() {
    win::SetRegistryStoreReport(&g_store_report);
}

void reset_registry_values_for_testing() {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.window_colour = kDefaultWindowColourHsv;
    state.builtin_keys = kEmptyKeyTable;
    // Clearing this flag is what makes the next key_custom_entry read the registry again; zeroing
    // the cached codes alone would make it return zeros.
    state.key_custom_read = false;
    state.key_custom = {};
}
