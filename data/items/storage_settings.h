// The storage settings: the storage's size without expansions, its largest
// size and the slots each expansion adds. The scripts supply them through
// their global function "DAT_GetStorageSettings", asked once after each
// reset of the game data; the record is kept program-wide. Main thread only.
#pragma once

#include <cstdint>

namespace vessik::data {

struct storage_settings_t {
    std::int32_t base = 0;
    std::int32_t maximum = 0;
    std::int32_t step = 0;
    bool valid = false;
    bool operator==(const storage_settings_t&) const = default;
};

// The record; when it is due to be fetched and the script host has a state,
// asks "DAT_GetStorageSettings" (protected) once: three numbers become base,
// maximum and step. A failed call, fewer results or a non-number keep the
// old record; either way it is not asked again before the next reset.
storage_settings_t storage_settings();
// The next storage_settings asks the scripts again (the game data reset).
void refresh_storage_settings();
// Forgets the record: invalid and due (tests).
void reset_storage_settings_for_testing();

struct expand_result_t {
    std::uint32_t mask = 0;
    bool ok = false;
};
// With valid settings the storage's limit becomes max(limit, min(max(maximum,
// 0), max(base + step x the set bits 12 to 30 of `mask`, 0))); {mask, true}.
// Invalid settings change nothing: {0, false}.
expand_result_t expand_storage(std::uint32_t mask);

}  // namespace vessik::data
