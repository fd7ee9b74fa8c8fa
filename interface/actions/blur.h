// The after-image trail: while a watched object lives, a frozen copy of the
// actor's figure is left behind every 0.025 s (the first at once), and each
// copy fades out on its own over 0.3 s, turning bluish as it goes.
#pragma once

#include <memory>

#include "core/node.h"
#include "core/suicider.h"
#include "interface/actions/sustained_actor_command.h"
#include "platform/gpu/types.h"

namespace vessik {
class puppet_t;
}

namespace vessik::Interface {

class blur_t final : public sustained_actor_command_t, public advancer::node_t {
public:
    // One after-image: it holds its copy of the figure until it has faded.
    class fadeout_t final : public advancer::node_t, public suicider::node_t {
    public:
        explicit fadeout_t(std::shared_ptr<puppet_t> copy);
        ~fadeout_t() override;
        void advance(const advance_info_t& info) override;
        // The copy's factor and colour now (0 and the darkest once done).
        double factor() const { return factor_; }
        const gpu::ColorValue& colour() const { return colour_; }

    private:
        // The factor and colour at progress `p` (0 to 1).
        void apply(double p);

        std::shared_ptr<puppet_t> copy_;
        std::shared_ptr<double> factor_handle_;
        std::shared_ptr<gpu::ColorValue> colour_handle_;
        double elapsed_ = 0.0;
        double duration_ = 0.3;
        double factor_ = 0.0;
        gpu::ColorValue colour_;
    };

    blur_t(implement_t& implement, std::uint32_t unit, std::weak_ptr<const void> watched);
    void advance(const advance_info_t& info) override;

private:
    std::weak_ptr<const void> watched_;
    double interval_ = 0.025;
    // The smallest normal double: the first image comes in the first
    // advancing frame.
    double countdown_ = 2.2250738585072014e-308;
};

}  // namespace vessik::Interface
