// The model layer's sound seam.
#include "graphics/device/model_sounds.h"

namespace graphics {
namespace {

vessik::core::seam_t<model_sounds_i> model_sounds_seam_{"graphics model sounds"};

}  // namespace

void set_model_sounds(model_sounds_i* sounds) {
    model_sounds_seam_.set(sounds);
}

model_sounds_i* model_sounds() {
    return model_sounds_seam_.get();
}

// Read-only view through the seam's base type: registration goes through set_model_sounds alone,
// since the seam object itself is local to this file.
const vessik::core::seam_base_t& model_sounds_seam() {
    return model_sounds_seam_;
}

}  // namespace graphics
