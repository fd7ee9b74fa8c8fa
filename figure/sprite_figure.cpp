// Sprite figures placed by code.
#include "figure/sprite_figure.h"

#include "figure/figure_table.h"

namespace vessik::puppet {

sprite_figure_t make_sprite_figure(core::scene_3d_t* scene, const std::string& folder, float scale,
                                   const std::string& motion) {
    sprite_figure_t made;
    made.figure =
        puppet_t::make(scene, kKindSprite, folder, scale, /*argument=*/0, /*detached=*/false);
    if (made.figure)
        made.running = made.figure->raw->hold_motion(motion, /*pattern=*/-1, /*code=*/0,
                                                     /*restart=*/true, /*fresh=*/true);
    return made;
}

}  // namespace vessik::puppet
