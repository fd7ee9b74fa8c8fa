// A picture over the whole battle screen that belongs to one of the screen
// interface's nodes: centred in the 1280x720 design frame, drawn from the
// core's draw tree, its owner advanced and torn down with the core.
#pragma once

#include <cstdint>
#include <memory>

#include "core/scene_core.h"
#include "ui/image_widgets.h"

namespace vessik::Interface {

// Puts picture `image_id` in `core`'s draw tree at `priority` and depth 1.0,
// and `self` among its advancers and into its suicide list.
template <class Owner>
std::shared_ptr<widget::image_box_t> attach_screen_image(const std::shared_ptr<Owner>& self,
                                                         core::core_t& core, std::int32_t image_id,
                                                         int priority) {
    auto image = std::make_shared<widget::image_box_t>(image_id, 640.0f, 360.0f, 0.0, 1.0f);
    image->set_priority_id(priority);
    image->set_depth(1.0f);
    core.draw_tree().add(image);
    ptr_container::push_weak(
        core.advancers(),
        std::shared_ptr<advancer::node_t>(self, static_cast<advancer::node_t*>(self.get())));
    suicider::attach(core.suicide_list(), std::shared_ptr<suicider::node_t>(
                                              self, static_cast<suicider::node_t*>(self.get())));
    return image;
}

}  // namespace vessik::Interface
