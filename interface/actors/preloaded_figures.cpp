// Making and keeping preloaded figures.
#include "interface/actors/preloaded_figures.h"

#include <limits>

#include "figure/figure.h"
#include "interface/actors/actor_table.h"

namespace vessik::Interface {
namespace {

// The smallest normal float: the figure is as small as it gets without a
// zero scale.
constexpr float kPreloadScale = std::numeric_limits<float>::min();
constexpr gpu::Vector3 kBelowTheFloor{0.0f, -1000.0f, 0.0f};

}  // namespace

loaded_figure_t make_preloaded_figure(core::scene_3d_t* scene, std::int32_t id) {
    const actorinf_t record = find_actorinf(id);
    if (!record) return {};
    loaded_figure_t loaded = load_figure(scene, record, /*unit_flag=*/false, kPreloadScale,
                                         /*alpha=*/0.0f, /*figure_option=*/false);
    if (!loaded.figure) return {};
    loaded.figure->raw->base = kBelowTheFloor;
    loaded.figure->refresh(0.0);
    return loaded;
}

void preloaded_figures_t::preload(std::int32_t id) {
    loaded_figure_t& kept = figures_[id];
    if (!kept.figure) kept = make_preloaded_figure(scene_, id);
}

void preloaded_figures_t::preload_list(const std::vector<std::int32_t>& ids) {
    for (const std::int32_t id : ids) preload(id);
}

const puppet_t* preloaded_figures_t::figure(std::int32_t id) const {
    const auto found = figures_.find(id);
    return found != figures_.end() ? found->second.figure.get() : nullptr;
}

}  // namespace vessik::Interface
