// The fade nodes of an actor's fade effect: each moves a shared value
// towards 1 (fade-in) or 0 (fade-out) at a rate in units per second, stops
// there and removes itself, letting go of the value.
#pragma once

#include <memory>

#include "core/node.h"
#include "core/suicider.h"

namespace vessik::Interface {

class fade_node_t : public suicider::node_t,
                    public suicider::has_on_suicide,
                    public advancer::node_t {
public:
    void advance(const advance_info_t& info) override;
    void on_suicide(bool by_teardown) override;
    const std::shared_ptr<double>& value() const { return value_; }

protected:
    fade_node_t(std::shared_ptr<double> value, double rate, double end)
        : value_(std::move(value)), rate_(rate), end_(end) {}

private:
    std::shared_ptr<double> value_;
    double rate_;
    double end_;
};

class fadein_t final : public fade_node_t {
public:
    fadein_t(std::shared_ptr<double> value, double rate)
        : fade_node_t(std::move(value), rate, 1.0) {}
};

class fadeout_t final : public fade_node_t {
public:
    fadeout_t(std::shared_ptr<double> value, double rate)
        : fade_node_t(std::move(value), rate, 0.0) {}
};

}  // namespace vessik::Interface
