// Test support: the program-wide random source fixed for a run. Effects,
// floor seeds and the battles' rolls all draw from it; counted up from 1,
// every run of a test sees the same sparks, layouts and rolls. The operating
// system's source comes back afterwards.
#pragma once

#include <cstdint>
#include <optional>

#include "audio_input/voice_table.h"
#include "battle/acts/act_random.h"
#include "battle/acts/action_objects.h"
#include "battle/units/unit_object.h"
#include "core/random_engine.h"
#include "core/random_seed.h"
#include "data/items/item_ops.h"
#include "data/rules/keyed_engines.h"
#include "data/save/game_data_reset.h"
#include "interface/actors/actor.h"
#include "interface/aura/singly_presentation.h"

namespace solvenk::testing {

// Puts every engine of the game that lives as long as the process back to
// where a new process has it: those seeded once from the seeding source are
// not made yet and seed themselves at their first use, in the order the run
// asks for them, and the ones that start from a fixed state start from it
// again. A run that follows another in one process would otherwise find them
// seeded or advanced, and its own draws from the seeding source would shift.
inline void ForgetRandomEngines() {
    vessik::core::forget_global_random_state_for_testing();
    vessik::data::reset_new_game_engine_for_testing();
    vessik::data::keyed_engines().clear();
    vessik::data::reset_auto_roll_engines_for_testing();
    vessik::battle::act::reset_uniform_engine_for_testing();
    vessik::battle::act::reset_scatter_engine_for_testing();
    vessik::Interface::reset_singly_scatter_for_testing();
    vessik::Interface::reset_fixed_facing_engine_for_testing();
    // A zero state stands for "not seeded yet".
    sound::seed_voice_random(0);
    vessik::battle::unit::set_reseed_counter_for_testing(0);
}

class FixedRandomSeeds {
public:
    FixedRandomSeeds() {
        set_random_source_for_testing(
            [next = std::uint32_t{1}]() mutable -> std::optional<std::uint32_t> { return next++; });
        vessik::core::reset_global_random_state_for_testing();
    }
    ~FixedRandomSeeds() {
        set_random_source_for_testing({});
        vessik::core::reset_global_random_state_for_testing();
    }
    FixedRandomSeeds(const FixedRandomSeeds&) = delete;
    FixedRandomSeeds& operator=(const FixedRandomSeeds&) = delete;
};

}  // namespace solvenk::testing
