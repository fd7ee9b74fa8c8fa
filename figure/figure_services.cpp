// The figure layer's seams toward the effect engine and the screen
// interface.
#include "figure/figure_services.h"

namespace vessik::puppet {
namespace {

core::seam_t<effect_engine_i>& engine_seam() {
    static core::seam_t<effect_engine_i> seam("figure effect engine");
    return seam;
}

core::seam_t<smoke_puffs_i>& puffs_seam() {
    static core::seam_t<smoke_puffs_i> seam("figure smoke puffs");
    return seam;
}

// Without the screen interface no actor exists: nothing is loaded and no
// actor is busy.
class no_screen_actors_t final : public screen_actors_i {
public:
    void begin_load_accelerator() override {}
    bool actor_shape_check(std::uint32_t) override { return false; }
};

core::seam_t<screen_actors_i>& actors_seam() {
    static no_screen_actors_t idle;
    static core::seam_t<screen_actors_i> seam("figure screen actors", &idle);
    return seam;
}

}  // namespace

void set_effect_engine(effect_engine_i* engine) {
    engine_seam().set(engine);
}
effect_engine_i* effect_engine() {
    return engine_seam().get();
}
const core::seam_base_t& effect_engine_seam() {
    return engine_seam();
}

void set_smoke_puffs(smoke_puffs_i* puffs) {
    puffs_seam().set(puffs);
}
smoke_puffs_i* smoke_puffs() {
    return puffs_seam().get();
}
const core::seam_base_t& smoke_puffs_seam() {
    return puffs_seam();
}

void set_screen_actors(screen_actors_i* actors) {
    actors_seam().set(actors);
}
screen_actors_i* screen_actors() {
    return actors_seam().get();
}
const core::seam_base_t& screen_actors_seam() {
    return actors_seam();
}

}  // namespace vessik::puppet
