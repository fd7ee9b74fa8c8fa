// A race's figure beside a camp page.
#include "interface/actors/unit_figure.h"

namespace vessik::Interface {

std::shared_ptr<void> load_puppet(core::core_t&, core::has_3d_t*, interface_t*, std::int32_t, float,
                                  float, float, float) {
    return nullptr;
}

}  // namespace vessik::Interface
