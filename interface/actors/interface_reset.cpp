// The screen interface's part of the game data reset.
#include "interface/actors/interface_reset.h"

#include "interface/actors/actor_table.h"
#include "interface/aura/presentation_tables.h"
#include "interface/boxes/operation_guide.h"

namespace vessik::Interface {

void interface_reset_t::reset_guide() {
    show_operation_guide_default(false);
}

void interface_reset_t::unload_tables() {
    unload_actor_table();
    unload_presentation_tables();
}

}  // namespace vessik::Interface
