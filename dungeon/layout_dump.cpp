// The grid dump of the battle's state dump: the block plan, then the cell
// raster one row a line.
#include <ostream>

#include "core/log.h"
#include "dungeon/layout.h"

namespace vessik::stratum {

void implement_t::dump_grid() {
    map_->Dump();
    std::ostream& log = LOG::get_logstream();
    log << log_endl;
    log << "grid        "
        << "(" << width_ << "," << height_ << ")" << log_endl;
    for (std::int32_t y = 0; y < height_; ++y) {
        log << "        ";
        for (std::int32_t x = 0; x < width_; ++x) {
            const cell_t& cell = map_->cells[std::size_t(x + y * width_)];
            if (cell.kind == kWall) {
                log << '#';
            } else if (cell.floor == 0) {
                log << 'X';
            } else if (cell.room >= 1) {
                const std::int32_t index = cell.room - 1;
                log << (index < count_ ? index : -1);
            } else {
                log << ' ';
            }
        }
        log << log_endl;
    }
}

}  // namespace vessik::stratum
