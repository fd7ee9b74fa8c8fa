// The model layer's part in releasing the device: the lock around its object
// lists and the seam through which the device asks it to let its resources
// go. The model layer registers itself when it starts; until then there is
// nothing of it to release.
#pragma once

#include <mutex>

#include "core/seam.h"

// The model layer's lock around its object lists.
extern std::recursive_mutex model_layer_lock;

namespace graphics {

class model_resources_i {
public:
    virtual ~model_resources_i() = default;
    // Stops the model layer's workers and drops its objects; called under
    // model_layer_lock.
    virtual void release_model_resources() = 0;
};

// Registers the model layer (it must outlive its registration); null
// unregisters it.
void set_model_resources(model_resources_i* resources);
const vessik::core::seam_base_t& model_resources_seam();

}  // namespace graphics

// Stops the model layer's workers and drops its objects (nothing while no
// model layer is registered).
void ReleaseModelResources();
