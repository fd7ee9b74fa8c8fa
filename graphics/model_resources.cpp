// The model layer's seam.
#include "graphics/model_resources.h"

// Forwards the request to drop the model layer's objects to whichever implementation is
// registered, under a recursive lock that a calling thread may already hold.
std::recursive_mutex model_layer_lock;

namespace graphics {
namespace {

vessik::core::seam_t<model_resources_i> model_resources_seam_{"graphics model resources"};

}  // namespace

void set_model_resources(model_resources_i* resources) {
    model_resources_seam_.set(resources);
}

const vessik::core::seam_base_t& model_resources_seam() {
    return model_resources_seam_;
}

}  // namespace graphics

void ReleaseModelResources() {
    std::lock_guard lock(model_layer_lock);
    // Looked up with the lock already held, so lookup and release form one locked step.
    if (graphics::model_resources_i* resources = graphics::model_resources_seam_.get())
        resources->release_model_resources();
}
