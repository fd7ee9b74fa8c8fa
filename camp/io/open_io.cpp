// The interface a camp opens with.
#include "camp/io/open_io.h"

#include "camp/io/camp_io.h"

namespace vessik::camp {

std::shared_ptr<io_t> io_or_camp(std::shared_ptr<data::io_t> battle_io) {
    if (battle_io) return battle_io;
    return std::make_shared<camp_io_t>();
}

}  // namespace vessik::camp
