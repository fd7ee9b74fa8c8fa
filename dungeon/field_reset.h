// The dungeon's part of the game data reset: the room and field tables and
// the remembered default stage record are released, to be read again by
// their next user.
#pragma once

#include "data/save/game_data_reset.h"

namespace vessik::stratum {

class field_reset_t final : public data::field_reset_i {
public:
    void unload_tables() override;
};

}  // namespace vessik::stratum
