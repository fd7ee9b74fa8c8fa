// The footer of an actor: a small 2-D group at the actor's feet that shows
// the unit's hit points as a gauge (and, for some kinds, a number) and a line
// of text. It follows the actor on screen and takes over its figure's alpha.
//
// The HP gauge of kinds 6 to 13 always shows; the text, and the HP of the
// other kinds, show only while the battle-text setting is on, the skip input
// is held or a footer show token lives. A kind-2 footer shows only while
// bit 5 of the floor-highlight word is set. While footer holds live, a held
// footer leaves its HP drawer alone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/node.h"
#include "core/pre_shared.h"
#include "interface/hud/gauge_value.h"

namespace vessik {
namespace core {
class core_t;
}
namespace widget {
class font_text_t;
class image_box_t;
class image_gauge_t;
}  // namespace widget
}  // namespace vessik

namespace vessik::Interface {

class actor_t;
class actorinf_t;

// While any of these tokens lives, every footer shows its texts and gauges.
// Expired entries at the back go first; an expired token adds nothing.
void add_footer_show_token(const std::weak_ptr<const void>& token);
// While any of these lives, held footers leave their HP alone (the HP-hold
// command and the HUD loss effect feed it).
void add_footer_hold(const std::weak_ptr<const void>& token);
// Empties both lists (tests).
void reset_footer_lists_for_testing();

class footer_t final : public draw::has_children_t,
                       public pre_shared::enable_pre_shared_from_this<footer_t> {
public:
    class drawer_t;
    class text_t;
    class hp_t;
    class input_t;

    // Joins the core's draw list (a weak entry: the actor owns the footer)
    // and takes the shared show switch. `highlight` is the interface's
    // floor-highlight word (null: always 0).
    footer_t(const std::shared_ptr<footer_t>& self, core::core_t& owner,
             const std::shared_ptr<actor_t>& actor, std::int32_t kind,
             const std::uint32_t* highlight);
    ~footer_t() override;

    std::int32_t kind() const { return kind_; }

    void set_text(const std::string& text, bool small, std::int32_t colour);
    // The HP of an actor whose record is `record`: nothing for a record of
    // flag bit 4; mode 1 takes the orange picture set. NaN or out-of-range
    // values are clamped: a NaN HP shows 0.
    void set_hp(const actorinf_t& record, std::int32_t mode, double hp, double max);
    void clear_hp_and_set_text(const std::string& text);
    // Drops the HP drawer's widgets (the HUD loss empties held footers).
    void clear_hp();
    // Flags the footer as held by the footer holds (see add_footer_hold).
    void hold();
    // The same, and the HP drawer lets go of its widgets until the holds
    // end and it is built again (the footer-hold command).
    void hold_hp();
    bool held() const { return held_; }

    // The frame's update before drawing: the holds, the drawers' visibility
    // and rebuilds, and the place under the actor's figure.
    void update_frame();

    const text_t* text() const { return text_.get(); }
    const hp_t* hp() const { return hp_.get(); }

protected:
    void prepare_with(draw::context_t& own, draw::context_t& parent) override;

private:
    struct visibility_t {
        bool shown;
        const input_t* follows;  // null: always shown
    };
    // Takes a flip of the switch or of the gate, then rebuilds a dirty
    // drawer.
    void update_drawer(drawer_t* drawer, visibility_t& visibility, bool gate_flipped);
    bool gate_open() const;
    // Moves the footer under the actor's figure; false without an actor.
    void follow_actor();

    std::weak_ptr<actor_t> actor_;
    const std::uint32_t* highlight_;
    std::int32_t kind_;
    bool has_number_;
    bool numbered_hp_;
    bool gated_;
    bool gate_seen_;
    std::int32_t screen_position_[2] = {0, 0};
    bool placed_ = false;
    std::shared_ptr<input_t> input_;
    visibility_t text_visibility_;
    visibility_t hp_visibility_;
    std::shared_ptr<text_t> text_;
    std::shared_ptr<hp_t> hp_;
    bool held_ = false;
    core::core_t* owner_;
};

class footer_t::drawer_t {
public:
    virtual ~drawer_t() = default;
    virtual bool has_content() const = 0;
    // Drops the widgets.
    virtual void clear() = 0;
    // Shows the drawer for `kind` (0 hides it); true when the widgets were
    // made anew.
    virtual bool build(footer_t& footer, std::int32_t kind) = 0;

    bool dirty = true;
};

class footer_t::text_t final : public drawer_t {
public:
    text_t(std::string text, bool small, std::int32_t colour)
        : colour(colour), small(small), text(std::move(text)) {}
    bool has_content() const override { return widget != nullptr; }
    void clear() override;
    bool build(footer_t& footer, std::int32_t kind) override;

    std::shared_ptr<widget::font_text_t> widget;
    std::int32_t colour;  // ARGB; -1 white
    bool small;
    std::string text;
};

class footer_t::hp_t final : public drawer_t, public advancer::node_t {
public:
    explicit hp_t(bool alternate) : alternate(alternate) {}
    bool has_content() const override { return gauge != nullptr; }
    void clear() override;
    bool build(footer_t& footer, std::int32_t kind) override;
    // Chases the gauge value while the scene advances.
    void advance(const advance_info_t& info) override;

    std::shared_ptr<widget::image_box_t> frame;
    std::shared_ptr<widget::image_gauge_t> gauge;
    gauge_value_t percent;
    bool alternate;
};

// The shared show switch of the footers, set each input pass.
class footer_t::input_t final : public inputter::node_t {
public:
    void input(const inputter::state_t& state) override;
    // True while the battle-text setting is on, the skip input is held or
    // a show token lives.
    static bool wanted();

    bool shown = wanted();
};

}  // namespace vessik::Interface
