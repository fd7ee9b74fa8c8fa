// What effects, sprays and pops read of the place and size a unit is shown
// at: answered by its live actor, or after the actor is gone by the residuum
// the actor left.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "data/records/actor_record.h"
#include "platform/gpu/math.h"

namespace vessik::Interface {

class action_informer_t {
public:
    virtual ~action_informer_t() = default;
    // The btActor record shown (a null view when none).
    virtual actorinf_t record() const = 0;
    // Where the figure is drawn: the base position plus the centring offset.
    virtual const gpu::Vector3& position() const = 0;
    virtual const gpu::Vector3& position2() const = 0;
    // Where the unit stands, without the centring offset.
    virtual const gpu::Vector3& base_position() const = 0;
    // The figure's two applied scale factors (width, height).
    virtual const float* figure_scale() const = 0;
    // World width for effects; 5.0 when the record's width is NaN.
    virtual float width() const = 0;
    // Height factor; 1.0 when the record's height is NaN.
    virtual float height() const = 0;
    virtual float base_scale() const = 0;
    virtual float ground_level() const = 0;
};

// The last placement of a unit whose actor was destroyed. It keeps the
// loaded actor table its record lies in (`table`, from the table's hold()),
// so the record stays readable past a game-data reset.
class residuum_t final : public action_informer_t {
public:
    residuum_t(const action_informer_t& actor, std::shared_ptr<const void> table);

    actorinf_t record() const override { return record_; }
    const gpu::Vector3& position() const override { return draw_position_; }
    const gpu::Vector3& position2() const override { return draw_position_; }
    const gpu::Vector3& base_position() const override { return base_position_; }
    const float* figure_scale() const override { return figure_scale_; }
    float width() const override { return width_; }
    float height() const override { return height_; }
    float base_scale() const override { return base_scale_; }
    float ground_level() const override { return ground_level_; }

private:
    std::shared_ptr<const void> table_;
    actorinf_t record_;
    gpu::Vector3 draw_position_;
    gpu::Vector3 base_position_;
    float figure_scale_[2];
    float width_;
    float height_;
    float base_scale_;
    float ground_level_;
};

// The residua by unit; an entry, once made, stays for the interface's life.
using residuum_map_t = std::map<std::uint32_t, residuum_t>;

}  // namespace vessik::Interface
