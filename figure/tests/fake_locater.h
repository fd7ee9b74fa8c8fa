// A tracker that answers a position the test moves by hand.
#pragma once

#include <memory>

#include "figure/holder.h"

namespace figure_testing {

// The position is shared with the test through a pointer, so a change there shows in the next
// answer without telling the tracker. The constructor reads it, so it must not be null.
class fake_locater_t : public vessik::puppet::locater_t {
public:
    explicit fake_locater_t(std::shared_ptr<gpu::Vector3> at) : at_(std::move(at)) {
        matrix_ = gpu::MatrixTranslation(at_->x, at_->y, at_->z);
    }
    // Rebuilt on each call to follow the moved position. The returned pointer refers to a member,
    // so a later call overwrites what it points to.
    const gpu::Matrix* matrix() override {
        matrix_ = gpu::MatrixTranslation(at_->x, at_->y, at_->z);
        return &matrix_;
    }
    gpu::Vector3 position() override { return *at_; }
    gpu::Vector3 forward() override { return {0, 0, -1}; }
    gpu::Vector3 scale() override { return {1, 1, 1}; }
    gpu::Quaternion rotation() override { return {}; }
    gpu::Vector3 translation() override { return *at_; }
    bool decompose(gpu::Vector3& s, gpu::Quaternion& r, gpu::Vector3& t) override {
        s = scale();
        r = rotation();
        t = translation();
        return true;
    }
    // The clone shares the position, so moving it moves the original and the clone alike.
    std::unique_ptr<vessik::puppet::locater_t> clone() const override {
        return std::make_unique<fake_locater_t>(at_);
    }

private:
    std::shared_ptr<gpu::Vector3> at_;
    gpu::Matrix matrix_;
};

inline std::unique_ptr<vessik::puppet::locater_t> locater_at(std::shared_ptr<gpu::Vector3> at) {
    return std::make_unique<fake_locater_t>(std::move(at));
}

}  // namespace figure_testing
