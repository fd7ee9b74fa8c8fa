// The seams of the scenario reset's unbuilt neighbours, with their idle answers.
#include "scenario/scenario_neighbours.h"

namespace scenario {
namespace {

class no_model_workers_t final : public model_workers_i {
public:
    void flush_object_workers() override {}
};

class no_game_data_t final : public game_data_i {
public:
    void reset_game_data() override {}
};

no_model_workers_t g_no_model_workers;
no_game_data_t g_no_game_data;
vessik::core::seam_t<model_workers_i> g_model_workers_seam{"scenario model workers",
                                                           &g_no_model_workers};
vessik::core::seam_t<game_data_i> g_game_data_seam{"scenario game data", &g_no_game_data};

}  // namespace

void set_model_workers(model_workers_i* workers) {
    g_model_workers_seam.set(workers);
}
model_workers_i& model_workers() {
    return *g_model_workers_seam.get();
}
const vessik::core::seam_base_t& model_workers_seam() {
    return g_model_workers_seam;
}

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
