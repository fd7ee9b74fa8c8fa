// The seam of the item and status interface.
#include "data/data_io.h"

#include <cfloat>

namespace vessik::data {
namespace {

class idle_io_t final : public data_io_i {
public:
    bool player_has_passive_107() override { return false; }
    double player_max_hp() override { return DBL_MAX; }
};
idle_io_t g_idle_io;
core::seam_t<data_io_i> g_io{"data io", &g_idle_io};

}  // namespace

void set_data_io(data_io_i* io) {
    g_io.set(io);
}

data_io_i* data_io() {
    return g_io.get();
}

const core::seam_base_t& data_io_seam() {
    return g_io;
}

}  // namespace vessik::data
