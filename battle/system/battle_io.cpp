// The running battle's item and status interface.
#include "battle/system/battle_io.h"

namespace vessik::battle {

std::shared_ptr<data::io_t> make_io() {
    return nullptr;
}

}  // namespace vessik::battle
