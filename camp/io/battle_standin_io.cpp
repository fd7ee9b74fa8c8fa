// The camp's interface over a battle.
#include "camp/io/battle_standin_io.h"

#include "battle/system/battle_io.h"

namespace vessik::camp {

std::shared_ptr<io_t> make_battle_camp_io() {
    if (std::shared_ptr<io_t> io = battle::make_io()) return io;
    return std::make_shared<battle_standin_io_t>();
}

}  // namespace vessik::camp
