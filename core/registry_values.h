// Registry values: the one access layer to the persistent settings. Every
// call builds the key path "Software\TarnwickWorks\solvenk_1_trial[\section]"
// (or "...\TarnwickWorks\Common[\section]" for kRegistryRootCommon), opens
// the key for that one access and closes it again. The calls log nothing
// (the store file's own problems reach the log through
// report_registry_store_to_log): results are 1 for success and 0 for failure
// unless noted, and callers keep their defaults when a read fails. Value
// names and text values are narrow (code page 932).
#pragma once

#include <array>
#include <cstdint>

#include "platform/win/registry.h"
#include "platform/win/types.h"

// Sends the problems of the store file underneath (unreadable, kept as a bad
// copy, not writable) to the log from now on, with those met before. Start-up
// calls it once the log file is started afresh.
void report_registry_store_to_log();

// The root that selects the current user's "Common" key beside the product key.
inline constexpr win::RegistryRoot kRegistryRootCommon = -2;

// Number of key codes in "KeyCustom" (48 bytes in section "custom").
inline constexpr int kKeyCustomCount = 12;

// The bytes a value of `type` takes when a write gives size 0: the narrow
// text plus its zero for REG_SZ and REG_EXPAND_SZ; 4 for REG_DWORD and
// REG_DWORD_BIG_ENDIAN; up to and including the closing double zero for
// REG_MULTI_SZ; 8 for REG_QWORD; 0 (the caller must give it) otherwise.
win::Dword registry_value_size(win::Dword type, const void* data);

// Reads the value into `buffer`, whose capacity is `buffer_size` bytes. A
// stored value longer than that fails as a whole and leaves the buffer
// untouched; nothing is ever written past `buffer_size`. `size_out`
// (optional) receives the bytes read, 0 on failure. Texts come back as
// stored, terminated only if they were written with their zero.
int read_registry_value(const wchar_t* section, win::RegistryRoot root, const char* name,
                        void* buffer, win::Dword buffer_size, win::Dword* size_out);

// Reads a 4-byte value as a little-endian 32-bit number; false (and `value`
// unchanged) when it is absent or not 4 bytes long.
bool read_registry_dword(const wchar_t* section, win::RegistryRoot root, const char* name,
                         win::Dword* value);

// Creates the key when missing and sets the value; `size` 0 takes the size
// from the type (registry_value_size).
int write_registry_value(const wchar_t* section, win::RegistryRoot root, const char* name,
                         win::Dword type, const void* data, win::Dword size);

// 1 when the value exists under the product key (the current user's).
int registry_value_exists(const wchar_t* section, const char* name);

// 1 when the value is gone afterwards: deleted, or its key or the value did
// not exist; 0 on any other error.
int delete_registry_value(win::RegistryRoot root, const wchar_t* section, const char* name);

// Writes a REG_DWORD under the product key.
int write_registry_dword(win::Dword value, const wchar_t* section, const char* name);

// -1 without writing when `value` equals `default_value` and no stored value
// of that name exists yet; otherwise writes it as REG_DWORD (1 or 0). So the
// store only holds values the user changed, and keeps rewriting them.
int write_registry_dword_if_changed(win::Dword value, win::Dword default_value,
                                    const wchar_t* section, const char* name);

// The current window colour: hue, saturation, value and a fourth component,
// stored as the 16-byte "WndColorHSV" in section "main". Process-wide; the
// settings code reads and sets it.
struct window_colour_hsv_t {
    std::int32_t hue = 0;
    std::int32_t saturation = 0;
    std::int32_t value = 255;
    std::int32_t fourth = 153;

    bool operator==(const window_colour_hsv_t&) const = default;
};

// The built-in default colour 0, 0, 255, 153.
inline constexpr window_colour_hsv_t kDefaultWindowColourHsv{};

window_colour_hsv_t current_window_colour_hsv();
void set_current_window_colour_hsv(const window_colour_hsv_t& colour);

// -1 without writing when "WndColorHSV" does not exist yet and the current
// colour is the default; otherwise writes its 16 bytes (four little-endian
// 32-bit integers) as REG_BINARY into "main" and gives 1 or 0.
int save_window_colour_hsv();

// The key code at `index` (0 to 11) of "KeyCustom" in section "custom", read
// once and then kept; until it can be read, the built-in key table's entry.
// A shorter stored value keeps the table's entries past its end; an index
// out of range gives 0. Main thread only.
win::Dword key_custom_entry(int index);

// Installs the built-in key table that key_custom_entry falls back to.
void set_builtin_key_table(const std::array<win::Dword, kKeyCustomCount>& table);

// Restores the default window colour, forgets the "KeyCustom" cache and
// empties the built-in key table.
void reset_registry_values_for_testing();
