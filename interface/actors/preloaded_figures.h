// Figures loaded ahead of need by actor table id, so that the first actor of
// a kind finds its resources in memory: each is made invisible (an alpha
// factor of 0.0, the smallest normal scale) far below the floor and kept
// until the interface goes.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "interface/actors/actor.h"

namespace vessik::Interface {

// A figure made for an actor table id as a preload makes it; an empty pair
// when the table lacks the id or the figure does not load.
loaded_figure_t make_preloaded_figure(core::scene_3d_t* scene, std::int32_t id);

class preloaded_figures_t {
public:
    explicit preloaded_figures_t(core::scene_3d_t* scene) : scene_(scene) {}

    // Makes the id's figure unless one is kept already; a failed attempt
    // is kept empty, and the next call for the id tries again.
    void preload(std::int32_t id);
    // Preloads each id in order.
    void preload_list(const std::vector<std::int32_t>& ids);

    // The kept figure of an id; null when none loaded.
    const puppet_t* figure(std::int32_t id) const;

private:
    core::scene_3d_t* scene_;
    std::map<std::int32_t, loaded_figure_t> figures_;
};

}  // namespace vessik::Interface
