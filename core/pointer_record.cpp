// Pointer record of a scene core.
#include "core/pointer_record.h"

namespace vessik::input_info {

cursor_t::cursor_t() : position_(core::input_device().pointer()) {}

void cursor_t::update() {
    position_ = core::input_device().pointer();
}

}  // namespace vessik::input_info
