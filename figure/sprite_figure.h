// A sprite figure that plays one of its animations for as long as its
// holder keeps the animation's handle: the flying item picture and other
// small pictures placed by code rather than by an actor record.
#pragma once

#include <memory>
#include <string>

#include "figure/figure.h"

namespace vessik::puppet {

struct sprite_figure_t {
    std::shared_ptr<puppet_t> figure;  // null when the sprite cannot be made
    implement_t::handle_t running;     // the animation's request
};

// The 'S' figure of sprite folder `folder` in `scene` (null: a figure of no
// scene) at `scale`, its animation `motion` requested with play mode -1.
sprite_figure_t make_sprite_figure(core::scene_3d_t* scene, const std::string& folder, float scale,
                                   const std::string& motion);

}  // namespace vessik::puppet
