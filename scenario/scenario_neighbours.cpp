// The seams of the scenario reset's unbuilt neighbours, with their idle answers.
#include "scenario/scenario_neighbours.h"

namespace scenario {
namespace {

class no_game_data_t final : public game_data_i {
public:
    void reset_game_data() override {}
};

no_game_data_t g_no_game_data;
vessik::core::seam_t<game_data_i> g_game_data_seam{"scenario game data", &g_no_game_data};

}  // namespace

void set_game_data(game_data_i* data) {
    g_game_data_seam.set(data);
}
game_data_i& game_data() {
    return *g_game_data_seam.get();
}
const vessik::core::seam_base_t& game_data_seam() {
    return g_game_data_seam;
}

}  // namespace scenario
