// What every diagnostic command works with: the driver, its step's input
// state and the battle system, and the acknowledgements they share.
#pragma once

#include <cstdint>
#include <optional>

#include "battle/driver/battle_main.h"
#include "core/advance_info.h"

namespace vessik::battle::diagnostics {

inline constexpr std::int32_t kNextFloor = static_cast<std::int32_t>(0x80000001u);
inline constexpr std::int32_t kSkipFloor = static_cast<std::int32_t>(0x80000002u);

struct command_context_t {
    main_t& driver;
    const inputter::state_t& state;
    system_t& system;

    // Writes the floor description behind `tag` to the log.
    void log(const char* tag) const;
    // Plays a system sound ("se001" …) at once.
    static void play(const char* name);
    // The input of this step is used.
    void consume() const { state.consume(); }
    // The driver leaves its container; its step ends.
    void remove_driver() const;
};

// The floor jump: digits and "f" at the end of the typed text. Empty when
// the typed text holds no jump; true when the driver was removed, false
// when the jump was refused.
std::optional<bool> floor_jump(const command_context_t& context);

// The reveal switches ("opm", "rmap" …); true when one acted.
bool reveal_switches(const command_context_t& context);

// The party values: "dying", "barely", "flabby", "denied", "hungry", "spup",
// "spdn"; true when one acted.
bool party_value_commands(const command_context_t& context);
// Restores HP, MP, TP and DP of the party and the companions' HP.
void restore_party(const command_context_t& context);
// "full": the levels to the top, unless the dungeon fixes them.
void raise_levels(const command_context_t& context);
// Moves the player's level by `step` (unless the dungeon fixes it), logged
// behind `tag`.
void change_level(const command_context_t& context, std::int32_t step, const char* tag);

}  // namespace vessik::battle::diagnostics
