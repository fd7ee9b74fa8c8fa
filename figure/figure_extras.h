// What a figure carries beside its part, as the figure sees it: the round
// shadow, accessories, texture patterns and trail loci each live in their own
// unit and are held by the figure through these interfaces; the figure calls
// them at the points of its frame (update step, render preparation, motion
// start, clone).
#pragma once

#include <cfloat>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/gpu/math.h"

namespace vessik::puppet {

class implement_t;

// The round shadow under a figure.
class shadow_i {
public:
    virtual ~shadow_i() = default;
    // Project and place: the figure's placed position (not pulled toward the
    // camera) and its drawing scale x.
    virtual void set_place(const gpu::Vector3& position, float scale) = 0;
    // Render preparation: the figure's draw alpha 0..255; while it is above
    // 0 the shadow updates from the last placement and hands in its square.
    virtual void prepare(std::int32_t alpha) = 0;
    virtual std::unique_ptr<shadow_i> clone() const = 0;
};

// An accessory model fixed to a frame of the figure, in one slot.
class accessory_i {
public:
    virtual ~accessory_i() = default;
    // Update step: a shown accessory follows its frame and counts as placed.
    virtual void follow() = 0;
    // Render preparation with the figure's draw alpha.
    virtual void prepare(std::int32_t draw_alpha) = 0;
    // A show request, in force while the token lives.
    virtual void add_request(std::weak_ptr<const void> token) = 0;
    // The same accessory (index, model name) on a locater of `copy`'s part;
    // null when that part has no such frame.
    virtual std::shared_ptr<accessory_i> clone_for(implement_t& copy) const = 0;
};

// The texture-pattern animation of a model figure.
class patterns_i {
public:
    virtual ~patterns_i() = default;
    // Every motion that starts selects its pattern; -1 selects pattern 5.
    virtual void select(std::int32_t index) = 0;
    // Update steps with dt > 0.
    virtual void advance(double dt) = 0;
};

// The parameters of a trail locus, read from a locus event after its slot.
struct locus_param_t {
    double life = DBL_MAX;              // seconds the locus keeps sampling
    std::uint32_t colour = 0xFFFFFFFF;  // ARGB; its alpha byte is replaced by `alpha`
    float alpha = 1.0f;
    std::int32_t fade_curve = 20;
    double fade_time = 0.5;
    std::int32_t grow_curve = 20;
    double grow_time = 0.5;
    float grow_factor = 1.0f;
    std::int32_t steps = 60;  // advance steps per second while it is fed; at least 1
    std::string texture;
    std::optional<std::int32_t> mode;
    std::optional<float> repeat;
};

// A trail locus the figure advances.
class locus_i {
public:
    virtual ~locus_i() = default;
    // Each frame before update: takes a new sample while the locus lives.
    virtual void sample(double dt) = 0;
    // False once the locus has finished and can be dropped.
    virtual bool update(double dt) = 0;
    // The advance steps per second the figure keeps while this locus is fed.
    virtual std::uint32_t steps() const = 0;
};

}  // namespace vessik::puppet
