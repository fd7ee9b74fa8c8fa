// An actor's footer, condition icons and fade effect.
#include <memory>

#include "core/scene_core.h"
#include "figure/figure.h"
#include "interface/actors/actor.h"
#include "interface/actors/actor_host.h"
#include "interface/actors/fades.h"
#include "interface/actors/footer.h"
#include "interface/actors/patapata_images.h"

namespace vessik::Interface {
namespace {

// Units of the fade effect's value per second: half a second end to end.
constexpr double kFadeRate = 2.0;

core::core_t* host_core(const actor_host_i* host) {
    return host != nullptr ? host->core() : nullptr;
}

// Runs `fade` in the core's lists until it removes itself; without a core
// the value jumps to its end.
void start_fade(core::core_t* core, const std::shared_ptr<fade_node_t>& fade, double end) {
    // With no lists to advance it, the fade would never move, so its end value is written here and
    // the caller's node is not kept.
    if (core == nullptr) {
        if (fade->value()) *fade->value() = end;
        return;
    }
    ptr_container::push_weak(core->advancers(), std::shared_ptr<advancer::node_t>(fade));
    suicider::attach(core->suicide_list(), std::shared_ptr<suicider::node_t>(fade));
}

void stop_fade(const std::weak_ptr<fade_node_t>& link) {
    if (const std::shared_ptr<fade_node_t> fade = link.lock())
        if (fade->owner() != nullptr) node_suicide(fade.get());
}

// The actor's footer, made anew when missing or of another kind than the
// marker's type; null without a scene core.
footer_t* footer_for_type(actor_t& actor, std::shared_ptr<footer_t>& footer) {
    // Only a footer command gets here, so a change of the marker's type shows at the next such
    // command. A footer made anew starts without the text and hit points of the one it replaces.
    const std::int32_t type = actor.marker().type;
    if (footer && footer->kind() != type) footer.reset();
    core::core_t* core = host_core(actor.host());
    if (!footer && core != nullptr)
        footer = pre_shared::make<footer_t>(*core, actor.shared_from_this(), type,
                                            actor.host()->highlight_word());
    return footer.get();
}

}  // namespace

void actor_t::set_footer_text(const std::string& text) {
    if (footer_t* footer = footer_for_type(*this, footer_)) footer->clear_hp_and_set_text(text);
}

void actor_t::set_footer_hp(std::int32_t mode, double hp, double max) {
    if (footer_t* footer = footer_for_type(*this, footer_)) footer->set_hp(record_, mode, hp, max);
}

void actor_t::set_footer_text_hp(const std::string& text, std::int32_t mode, double hp,
                                 double max) {
    if (footer_t* footer = footer_for_type(*this, footer_)) {
        // The text goes first because setting it clears the hit points; the other order would lose
        // the values just set.
        footer->clear_hp_and_set_text(text);
        footer->set_hp(record_, mode, hp, max);
    }
}

void actor_t::set_conditions(const std::vector<std::int32_t>& ids,
                             const std::vector<aura_spec_t>&) {
    if (ids.empty()) {
        conditions_.reset();
        return;
    }
    if (conditions_) {
        conditions_->set_ids(ids);
        return;
    }
    if (core::core_t* core = host_core(host_))
        conditions_ = pre_shared::make<conditions_t>(*core, shared_from_this(), ids);
}

void actor_t::fade_effect(bool show, bool at_once) {
    if (at_once && host_ != nullptr) marker_.reset(*host_);
    core::core_t* core = host_core(host_);
    if (!show) {
        // Only hiding asks for `fades_`; showing depends on whether a hidden factor is held.
        if (!fades_) return;
        if (at_once) {
            fade_factor_ = figure_ ? figure_->raw->push_factor(0.0) : std::make_shared<double>(0.0);
        } else {
            // A factor already held is taken over at its present value, so a repeated hide goes on
            // from there. Without a figure a plain double stands in, which the marker and
            // fade_factor() can still use.
            std::shared_ptr<double> handle = std::move(fade_factor_);
            if (!handle)
                handle = figure_ ? figure_->raw->push_factor(1.0) : std::make_shared<double>(1.0);
            // The running fade must end first, or two nodes would drive the same value.
            stop_fade(fade_link_);
            fade_factor_ = handle;
        }
        // The marker gets the same factor as the figure, so both fade together.
        marker_.add_hide(fade_factor_);
        if (host_ != nullptr) marker_.refresh(*host_);
        if (!at_once) {
            // At 2.0 per second a factor of 1.0 reaches 0 in 0.5 seconds, one already at 0.4 in
            // 0.2 seconds.
            auto fade = std::make_shared<fadeout_t>(fade_factor_, kFadeRate);
            fade_link_ = fade;
            start_fade(core, fade, 0.0);
        }
        return;
    }
    if (!fade_factor_) return;
    if (at_once) {
        // Showing at once lets go of the handle instead of writing 1.0, so fade_factor() is null
        // again.
        fade_factor_.reset();
        return;
    }
    // Stopping a fade-out midway leaves the factor where it was, and the fade-in climbs from that
    // value: from 0.4 it needs 0.3 seconds.
    stop_fade(fade_link_);
    auto fade = std::make_shared<fadein_t>(std::move(fade_factor_), kFadeRate);
    fade_link_ = fade;
    start_fade(core, fade, 1.0);
}

}  // namespace vessik::Interface
