// The figure layer's seams toward the effect engine and the screen
// interface.
#include "figure/figure_services.h"

namespace vessik::puppet {
namespace {

core::seam_t<effect_engine_i>& engine_seam() {
    // Constructed on the first call, so the set, get and seam accessors below reach the same
    // finished object in whatever order the program's units initialise.
    static core::seam_t<effect_engine_i> seam("figure effect engine");
    return seam;
}

core::seam_t<smoke_puffs_i>& puffs_seam() {
    // Separate from the engine's seam, so one subsystem can be registered while the other still
    // reads as null.
    static core::seam_t<smoke_puffs_i> seam("figure smoke puffs");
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

}  // namespace vessik::puppet
