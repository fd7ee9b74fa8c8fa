// The screen interface's part of the game data reset: the operation guide
// is hidden at once, and the actor table and the presentation tables are
// released, to be read again by their next user.
#pragma once

#include "data/save/game_data_reset.h"

namespace vessik::Interface {

class interface_reset_t final : public data::interface_reset_i {
public:
    void reset_guide() override;
    void unload_tables() override;
};

}  // namespace vessik::Interface
