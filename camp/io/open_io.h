// Which item and status interface a camp opens with.
#pragma once

#include <memory>

#include "data/data_io.h"

namespace vessik::camp {

// `battle_io` when the running battle gave one (its menus then answer from
// the battle), else the camp's own interface over the game data.
std::shared_ptr<io_t> io_or_camp(std::shared_ptr<data::io_t> battle_io);

}  // namespace vessik::camp
