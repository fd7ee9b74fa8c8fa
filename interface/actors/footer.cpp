// The footer's drawers, its show switch and its place under the actor.
#include "interface/actors/footer.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <limits>
#include <vector>

#include "app/settings_values.h"
#include "core/scene_core.h"
#include "core/skip_input.h"
#include "figure/figure.h"
#include "interface/actors/actor.h"
#include "interface/actors/actor_record_flags.h"
#include "interface/actors/screen_point.h"
#include "ui/font_text.h"
#include "ui/image_widgets.h"

namespace vessik::Interface {
namespace {

// The widget library draws at design size.
constexpr float kUiScale = 1.0f;
// Both drawers sit this much lower for every step of UI scale above 1.
constexpr float kScaleDrop = 3.25f;
// Above the feet, so the gauge is not lost in the floor.
constexpr float kGroundHeight = 0.05f;
// As a signed 32-bit number, -1 has all bits set: opaque white in ARGB.
constexpr std::int32_t kWhite = -1;
constexpr std::int32_t kOrange = static_cast<std::int32_t>(0xFFFF952Bu);
// Draw order inside the footer: pictures, then gauges, then texts.
constexpr int kFrameOrder = 0;
constexpr int kGaugeOrder = 1;
constexpr int kTextOrder = 2;
// Keeps the HP maximum, and so the number shown, within what the cast to int32 can hold.
constexpr std::int32_t kBiggestHp = std::numeric_limits<std::int32_t>::max();

// One list for all footers. The entries are weak, so a token stops counting when its owner lets it
// go.
std::vector<std::weak_ptr<const void>>& show_tokens() {
    static std::vector<std::weak_ptr<const void>> tokens;
    return tokens;
}

std::vector<std::weak_ptr<const void>>& footer_holds() {
    static std::vector<std::weak_ptr<const void>> holds;
    return holds;
}

// Drops expired entries from the back; true when a live one remains.
bool drop_lapsed(std::vector<std::weak_ptr<const void>>& list) {
    while (!list.empty() && list.back().expired()) list.pop_back();
    // Only the back is trimmed, so an expired entry below a live one stays in the list; the answer
    // is still right, because the last entry left is live.
    return !list.empty();
}

// Weak, so the footers own the switch together: it goes with the last of them, and the next footer
// makes a new one.
std::weak_ptr<footer_t::input_t>& shared_input() {
    static std::weak_ptr<footer_t::input_t> input;
    return input;
}

struct hp_pictures_t {
    std::int32_t frame, gauge;
};

// The frame and gauge pictures of a kind, in the normal or alternate set.
hp_pictures_t hp_pictures(std::int32_t kind, bool alternate) {
    // Kinds without a case of their own, 6 and 7 among them, use this pair. In each pair the gauge
    // id is the frame id plus 10, and the alternate ids are the normal ones plus 5.
    hp_pictures_t normal{1214, 1224}, other{1219, 1229};
    switch (kind) {
        case 8:
            normal = {1215, 1225}, other = {1220, 1230};
            break;
        case 9:
        case 10:
        case 11:
            normal = {1216, 1226}, other = {1221, 1231};
            break;
        case 12:
            normal = {1213, 1223}, other = {1218, 1228};
            break;
        case 13:
            normal = {1212, 1222}, other = {1217, 1227};
            break;
        default:
            break;
    }
    return alternate ? other : normal;
}

// A finite value in [low, high]; NaN gives `low`.
double clamped(double value, double low, double high) {
    // Written as a negated test because every comparison with NaN is false; `value < low` would
    // let NaN through.
    if (!(value >= low)) return low;
    return std::min(value, high);
}

}  // namespace

void add_footer_show_token(const std::weak_ptr<const void>& token) {
    drop_lapsed(show_tokens());
    if (!token.expired()) show_tokens().push_back(token);
}

void add_footer_hold(const std::weak_ptr<const void>& token) {
    drop_lapsed(footer_holds());
    if (!token.expired()) footer_holds().push_back(token);
}

void reset_footer_lists_for_testing() {
    show_tokens().clear();
    footer_holds().clear();
}

bool footer_t::input_t::wanted() {
    // Either of the first two conditions answers at once, and the token list is then not trimmed
    // on this call.
    if (settings_values().BtlTextVisible != 0 || core::is_skip_held()) return true;
    return drop_lapsed(show_tokens());
}

void footer_t::input_t::input(const inputter::state_t&) {
    shown = wanted();
}

// The visibility initialisers read `has_number_`, so that member must stay declared before them in
// the class. The body then joins or creates the shared switch before the visibilities point at it.
footer_t::footer_t(const std::shared_ptr<footer_t>& self, core::core_t& owner,
                   const std::shared_ptr<actor_t>& actor, std::int32_t kind,
                   const std::uint32_t* highlight)
    : actor_(actor),
      highlight_(highlight),
      kind_(kind),
      has_number_(kind >= 6 && kind <= 13),
      numbered_hp_(kind >= 6 && kind <= 11),
      gated_(kind == 2),
      gate_seen_(false),
      input_(shared_input().lock()),
      text_visibility_{has_number_, nullptr},
      hp_visibility_{has_number_, nullptr},
      owner_(&owner) {
    if (!input_) {
        input_ = std::make_shared<input_t>();
        shared_input() = input_;
        owner.inputters().add(std::shared_ptr<inputter::node_t>(input_));
    }
    text_visibility_.follows = input_.get();
    // Kinds 6 to 13 keep a null `follows` and start as shown, so their HP never reacts to the
    // switch. Other kinds start hidden and follow it.
    if (!has_number_) hp_visibility_.follows = input_.get();
    // Starting from the present state keeps the first frame from reporting a flip that did not
    // happen.
    gate_seen_ = gate_open();
    // This pointer shares ownership with `self` but points at the draw node base of this object.
    owner.draw_tree().add(std::shared_ptr<draw::node_t>(self, static_cast<draw::node_t*>(this)));
}

footer_t::~footer_t() = default;

// A null highlight word counts as closed, which keeps a kind-2 footer hidden.
bool footer_t::gate_open() const {
    return highlight_ != nullptr && (*highlight_ & 0x20u) != 0;
}

void footer_t::set_text(const std::string& text, bool small, std::int32_t colour) {
    if (!text_) {
        text_ = std::make_shared<text_t>(text, small, colour);
        return;
    }
    // Only a real change marks the drawer dirty, so setting the same text every frame costs no
    // rebuild. The widget itself is changed later, in update_drawer.
    if (text_->text != text || text_->small != small || text_->colour != colour) {
        // A new size needs a new widget.
        if (text_->small != small) text_->clear();
        text_->text = text;
        text_->small = small;
        text_->colour = colour;
        text_->dirty = true;
    }
}

void footer_t::set_hp(const actorinf_t& record, std::int32_t mode, double hp, double max) {
    if ((record.flags() & kActorNoHp) != 0) return;
    // The maximum is at least 1, also for NaN, so the division below is never by zero.
    const double m = clamped(max, 1.0, kBiggestHp);
    // HP below 1 counts as empty, and so does NaN, for which the test is false.
    const double h = hp >= 1.0 ? std::min(hp, m) : 0.0;
    // The percentage is cut, not rounded: 250.7 of 1000 gives 25, and 999 of 1000 gives 99.
    const auto percent = static_cast<std::int32_t>(h * 100.0 / m);
    const bool alternate = mode == 1;
    if (!hp_) {
        hp_ = std::make_shared<hp_t>(alternate);
        // A new drawer starts at its value; later changes are set as a target that hp_t::advance
        // steps towards.
        hp_->percent.set(percent, /*immediate=*/true);
        ptr_container::push_weak(owner_->advancers(), std::shared_ptr<advancer::node_t>(hp_));
    } else {
        if (percent != hp_->percent.target) {
            hp_->percent.set(percent, /*immediate=*/false);
            hp_->dirty = true;
        }
        if (hp_->alternate != alternate) {
            hp_->alternate = alternate;
            // build picks the pictures only when it makes the widgets, so the old ones must go
            // first.
            hp_->clear();
            hp_->dirty = true;
        }
    }
    if (!numbered_hp_) return;
    // The number drops the fraction and stays within the maximum: 250.7 shows as 250, and 1200 of
    // 1000 shows as 1000.
    const double shown =
        hp >= 1.0 ? clamped(std::trunc(hp), 1.0, std::max(1.0, std::trunc(m))) : 0.0;
    char number[16];
    // The system's format "%I32i%s" with an empty suffix.
    std::snprintf(number, sizeof number, "%" PRId32 "%s", static_cast<std::int32_t>(shown), "");
    set_text(number, /*small=*/true, hp_->alternate ? kOrange : kWhite);
}

void footer_t::clear_hp_and_set_text(const std::string& text) {
    // With the drawer gone, the next set_hp makes a new one that starts at its value without a
    // chase.
    hp_.reset();
    set_text(text, /*small=*/false, kWhite);
}

void footer_t::hold() {
    held_ = true;
}

void footer_t::clear_hp() {
    if (hp_) hp_->clear();
}

// Clearing does not mark the drawer dirty; update_frame does that when the holds end, which brings
// the widgets back.
void footer_t::hold_hp() {
    hold();
    clear_hp();
}

// The drawer is built only when dirty: after new content, a flip of the switch it follows, or a
// flip of the gate. Kind 0 tells build to hide it.
void footer_t::update_drawer(drawer_t* drawer, visibility_t& visibility, bool gate_flipped) {
    if (drawer == nullptr) return;
    if (visibility.follows != nullptr && visibility.follows->shown != visibility.shown) {
        visibility.shown = visibility.follows->shown;
        drawer->dirty = true;
    }
    if (gate_flipped) drawer->dirty = true;
    if (!drawer->dirty) return;
    drawer->dirty = false;
    const bool on = visibility.shown && (!gated_ || gate_open());
    drawer->build(*this, on ? kind_ : 0);
}

void footer_t::follow_actor() {
    const std::shared_ptr<actor_t> actor = actor_.lock();
    if (!actor) {
        if (hp_) hp_->clear();
        if (text_) text_->clear();
        alpha = 0.0;
        return;
    }
    const puppet_t* figure = actor->figure();
    const gpu::Vector3 feet = figure != nullptr ? figure->raw->base : actor->position();
    const gpu::Vector3 screen = screen_point({feet.x, kGroundHeight, feet.z});
    if (!depth_on_screen(screen.z)) {
        alpha = 0.0;
        return;
    }
    // Whole pixels keep the texts and pictures from shimmering between positions, and the matrix
    // is rebuilt only when a pixel changes.
    const auto x = static_cast<std::int32_t>(std::lround(screen.x));
    const auto y = static_cast<std::int32_t>(std::lround(screen.y));
    // `placed_` covers a first position of (0, 0), which would otherwise look unchanged.
    if (!placed_ || x != screen_position_[0] || y != screen_position_[1]) {
        placed_ = true;
        screen_position_[0] = x;
        screen_position_[1] = y;
        bone = draw::make_translation(static_cast<float>(x), static_cast<float>(y));
    }
    // The figure's alpha runs to 255 and the footer's to 1, so 51 becomes 0.2.
    alpha = figure != nullptr ? figure->raw->draw_alpha / 255.0 : 1.0;
}

void footer_t::prepare_with(draw::context_t& own, draw::context_t& parent) {
    // The update comes first so that widgets built in it are prepared in the same frame.
    update_frame();
    has_children_t::prepare_with(own, parent);
}

void footer_t::update_frame() {
    bool hp_held = false;
    if (held_) {
        if (drop_lapsed(footer_holds())) {
            hp_held = true;
        } else {
            held_ = false;
            // The drawer missed any flips during the hold. A rebuild reads the switch and the gate
            // afresh and restores widgets that hold_hp dropped.
            if (hp_) hp_->dirty = true;
        }
    }
    const bool gate = gate_open();
    const bool gate_flipped = gated_ && gate != gate_seen_;
    gate_seen_ = gate;
    // A hold stops only the HP drawer; the text goes on updating.
    if (!hp_held) update_drawer(hp_.get(), hp_visibility_, gate_flipped);
    update_drawer(text_.get(), text_visibility_, gate_flipped);
    follow_actor();
}

void footer_t::text_t::clear() {
    widget.reset();
}

bool footer_t::text_t::build(footer_t& footer, std::int32_t kind) {
    if (kind == 0) {
        clear();
        return false;
    }
    const bool made = widget == nullptr;
    if (made) {
        // Small text sits 3 x 125 / 100 = 3.75 lower. At a UI scale of 1 the second term is zero.
        const float y = (small ? 3.0f : 0.0f) * 125.0f / 100.0f - (kUiScale - 1.0f) * kScaleDrop;
        widget = std::make_shared<widget::font_text_t>(small ? 12 : 15, 0.0f, y, 0xFFFFFFFFu, 1.0);
        widget->set_align(0, -1);
        widget->set_priority_id(kTextOrder);
        footer.children.add(widget);
    }
    widget->set_text(text);
    widget->set_color(static_cast<std::uint32_t>(colour));
    return made;
}

void footer_t::hp_t::clear() {
    frame.reset();
    gauge.reset();
}

bool footer_t::hp_t::build(footer_t& footer, std::int32_t kind) {
    if (kind == 0) {
        clear();
        return false;
    }
    // Frame and gauge are made and dropped together, so the gauge alone tells whether both exist.
    const bool made = gauge == nullptr;
    if (made) {
        const hp_pictures_t pictures = hp_pictures(kind, alternate);
        const float y = -(kUiScale - 1.0f) * kScaleDrop;
        frame = std::make_shared<widget::image_box_t>(pictures.frame, 0.0f, y, 1.0, 1.0f);
        frame->set_priority_id(kFrameOrder);
        gauge = std::make_shared<widget::image_gauge_t>(pictures.gauge, widget::directional_t::left,
                                                        0.0f, y, 1.0f, 1.0);
        gauge->set_range(0.0, 100.0);
        gauge->set_priority_id(kGaugeOrder);
        footer.children.add(frame);
        footer.children.add(gauge);
    }
    gauge->set_value(std::isnan(percent.shown) ? 0.0 : percent.shown);
    return made;
}

void footer_t::hp_t::advance(const advance_info_t& info) {
    // A step only marks the drawer dirty; the gauge takes the new value at the next update_frame,
    // unless a hold keeps the drawer waiting.
    if (info.advancing && percent.step(info.dt)) dirty = true;
}

}  // namespace vessik::Interface
