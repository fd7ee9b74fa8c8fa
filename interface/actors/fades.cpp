// Stepping the fade nodes.
#include "interface/actors/fades.h"

namespace vessik::Interface {

void fade_node_t::advance(const advance_info_t& info) {
    if (owner() == nullptr) return;
    if (!value_) {
        node_suicide(this);
        return;
    }
    if (!info.advancing) return;
    double& value = *value_;
    // `end_` is 1 or 0, so it also picks the direction. At rate 2, a step of 0.05 moves the value
    // by 0.1.
    if (end_ > 0.0) {
        value += info.dt * rate_;
        if (value < end_) return;
    } else {
        value -= info.dt * rate_;
        if (value > end_) return;
    }
    // The last step may overshoot, so the value is set to the exact end.
    value = end_;
    node_suicide(this);
}

void fade_node_t::on_suicide(bool) {
    value_.reset();
}

}  // namespace vessik::Interface
