// The floor start.
#include "battle/driver/floor_opening.h"

#include "battle/acts/act_builder.h"
#include "battle/system/floor_attributes.h"
#include "battle/system/log_sequence.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/view/logic_view_entries.h"
#include "core/log.h"
#include "data/records/dungeon_record.h"
#include "data/save/data_store.h"

namespace vessik::battle {

void start_floor(system_t& system) {
    if (system.setup_cell) {
        system.setup_cell.reset();
        if (const auto player = active_player(system)) {
            Interface::interface_t& ui = system.ui();
            // The camera takes the player's actor and moves there at once.
            ui.push(
                Interface::role_t::command,
                Interface::actor_command(Interface::command_kind_t::tracked_actor, player->id()));
            system.scene_3d().update_camera(0.0);
            // A restored battle marks again what it had marked, before the
            // opening view refreshes the markers.
            if (system.marked_units) {
                bool reveals = (data::dungeon_instance().get().floor_value & kRevealsMap) != 0;
                ui.replace_marks(*system.marked_units, reveals);
            }
            advance_log_sequence();
            act::act_list_t acts;
            logic::update_view(acts, *player, logic::cell_index(*player), -1,
                               /*instant=*/true, /*refresh=*/false);
            if (!acts.empty()) {
                act::play_orders(system.ui(), acts);
                // The command container runs until it is empty; its chains
                // may wait on the second container's, which runs alongside.
                // A presentation that never ends must not hold the start.
                int rounds = 0;
                while (!ui.driver_a().empty()) {
                    ui.driver_a().drive(kOpeningRound);
                    ui.driver_b().drive(kOpeningRound);
                    if (++rounds < kOpeningRounds) continue;
                    LOG::get_logstream() << "battle: the opening view still runs after "
                                         << kOpeningRounds * kOpeningRound << " s" << log_endl;
                    break;
                }
            }
        }
    }
    system.started[1] = 1;
}

}  // namespace vessik::battle
