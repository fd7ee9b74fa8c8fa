// The flip-book decorations over an actor's head: one picture at a time out
// of a sorted list of picture ids, flipping to the next every half second
// (a single picture stays). The condition icons show the unit's status
// effects; the emotion marks (of the angry aura, say) are sized by a factor.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/node.h"
#include "core/pre_shared.h"

namespace vessik {
namespace core {
class core_t;
}
namespace widget {
class image_box_t;
}
}  // namespace vessik

namespace vessik::Interface {

class actor_t;

// The draw order of the decorations (the projected depth orders them among
// themselves).
inline constexpr int kDecorationDrawOrder = 0x7FFF8000;

class patapata_images_t : public advancer::node_t, public draw::has_children_t {
public:
    ~patapata_images_t() override;

    // Flips while the scene advances.
    void advance(const advance_info_t& info) override;
    // The picture's scale for `px`, the on-screen length of 5 world units at
    // the actor.
    virtual float icon_scale(float px) const = 0;
    // The picture's screen offset from the actor's feet for `scale` and the
    // actor's top height `h`.
    virtual std::pair<float, float> icon_offset(float scale, float h) const = 0;
    // Shows the id after the one on screen (the first after the last).
    virtual void next_image();

    // Sorts and dedups `ids`; the cycle starts again from the first when
    // the shown picture is not among them (an empty list shows nothing).
    void set_ids(std::vector<std::int32_t> ids);
    const std::vector<std::int32_t>& ids() const { return ids_; }
    std::int32_t shown_id() const { return shown_id_; }
    double countdown() const { return countdown_; }
    const widget::image_box_t* current() const { return current_.get(); }

protected:
    // Joins the core's draw and advancer lists and shows the first id.
    patapata_images_t(const std::shared_ptr<patapata_images_t>& self, core::core_t& core,
                      const std::shared_ptr<actor_t>& actor, std::vector<std::int32_t> ids);
    void prepare_with(draw::context_t& own, draw::context_t& parent) override;

private:
    void place();

    std::weak_ptr<actor_t> actor_;
    double countdown_ = 0.0;
    std::shared_ptr<widget::image_box_t> current_;
    std::int32_t last_x_ = 0, last_y_ = 0;
    float last_scale_ = 0.0f, last_height_ = 0.0f;
    bool placed_ = false;
    core::core_t* core_;
    std::vector<std::int32_t> ids_;
    std::int32_t shown_id_ = 0;
};

class conditions_t final : public patapata_images_t,
                           public pre_shared::enable_pre_shared_from_this<conditions_t> {
public:
    conditions_t(const std::shared_ptr<conditions_t>& self, core::core_t& core,
                 const std::shared_ptr<actor_t>& actor, std::vector<std::int32_t> ids);
    float icon_scale(float px) const override;
    std::pair<float, float> icon_offset(float scale, float h) const override;
};

class manpu_t final : public patapata_images_t,
                      public pre_shared::enable_pre_shared_from_this<manpu_t> {
public:
    manpu_t(const std::shared_ptr<manpu_t>& self, core::core_t& core,
            const std::shared_ptr<actor_t>& actor, std::vector<std::int32_t> ids, float size);
    float icon_scale(float px) const override;
    std::pair<float, float> icon_offset(float scale, float h) const override;
    void set_size(float size) { size_ = size; }
    float size() const { return size_; }

private:
    float size_factor() const { return size_ / 80.0f; }

    float size_;
};

}  // namespace vessik::Interface
