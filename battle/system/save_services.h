// What the battle's saves ask of the scenario player, which sits above the
// battle: the save writer, the save snapshot, whether saving is allowed
// outside a battle (system flag 1) and the automatic save's scene text.
// The start-up wiring registers it; until then the idle side saves nothing
// and allows nothing.
#pragma once

#include <cstdint>
#include <string>

#include "core/seam.h"

namespace vessik::battle {

class save_services_i {
public:
    virtual ~save_services_i() = default;
    // Prepares the save image (the interrupt image with `interrupt`): a null
    // caption keeps the header and rebuilds only the game data; otherwise
    // the header takes the caption (kept when it starts with "*") and the
    // label. With `write_now` the image is also written to its slot. The
    // writer's result code.
    virtual std::int32_t save_game(const char* caption, const char* label, bool write_now,
                                   bool overwrite_allowed, bool interrupt) = 0;
    // Asks for a new save snapshot (thumbnail and scene texts).
    virtual void request_snapshot_for_save() = 0;
    // System flag 1: saving is allowed outside a battle.
    virtual bool saving_allowed_outside_battle() = 0;
    // The label of the automatic save's header, which the battle keeps as
    // the location of its saves.
    virtual std::string auto_save_label() = 0;
};

void set_save_services(save_services_i* services);
save_services_i& save_services();
const core::seam_base_t& save_services_seam();

}  // namespace vessik::battle
