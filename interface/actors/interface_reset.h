// The screen interface's part of the game data reset: the actor table and
// the presentation tables are released, to be read again by their next
// user. The operation guide does not exist yet, so there is no guide to put
// back.
#pragma once

#include "data/game_data_reset.h"

namespace vessik::Interface {

class interface_reset_t final : public data::interface_reset_i {
public:
    // Nothing to do until the operation guide exists.
    void reset_guide() override {}
    void unload_tables() override;
};

}  // namespace vessik::Interface
