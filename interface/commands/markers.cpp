// The marker commands: refreshing every actor's marker with the floor map's
// highlight, the marks a floor starts with, marking and resetting sets of
// units, the blind switch, what hides a marker or watches an actor, and the
// footer holds.
#include <memory>
#include <utility>

#include "dungeon/layout.h"
#include "dungeon/layout_holder.h"
#include "interface/actors/actor.h"
#include "interface/actors/footer.h"
#include "interface/commands/implement.h"
#include "interface/commands/interface.h"

namespace vessik::Interface {
namespace {

// Footers of these marker types show their HP always; the holds freeze it.
bool holds_footer(std::int32_t type) {
    return type == 12 || type == 13;
}

}  // namespace

void implement_t::refresh_markers(bool& flag) {
    for (const auto& [unit, actor] : actors_.actor_map())
        if (actor) actor->marker().refresh(*this);
    const auto bit = static_cast<std::uint8_t>(highlight & 1u);
    if (bit == highlight_shown) return;
    highlight_shown = bit;
    stratum::implement_t* layout = floor() != nullptr ? floor()->layout() : nullptr;
    if (layout == nullptr) return;
    if (bit != 0 || flag)
        layout->reveal_map();
    else
        layout->conceal_map();
}

void interface_t::replace_marks(const std::set<std::uint32_t>& units, bool& flag) {
    implement_->marked().replace({});
    for (const auto& [unit, actor] : implement_->actors().actor_map()) {
        if (!actor) continue;
        actor->marker().marked = units.contains(unit);
        actor->marker().refresh(*implement_);
    }
    implement_->refresh_markers(flag);
}

driver::node_ptr interface_t::marker(std::set<std::uint32_t> units) {
    return callback([&implement = *implement_,
                     units = std::make_shared<const std::set<std::uint32_t>>(std::move(units))] {
        for (const auto& [unit, actor] : implement.actors().actor_map()) {
            if (!actor) continue;
            actor->marker().marked = units->contains(unit);
            actor->marker().refresh(implement);
        }
    });
}

driver::node_ptr interface_t::reset_marker(std::set<std::uint32_t> units) {
    return callback([&implement = *implement_,
                     units = std::make_shared<const std::set<std::uint32_t>>(std::move(units))] {
        for (const auto& [unit, actor] : implement.actors().actor_map())
            if (actor && units->contains(unit)) actor->marker().reset(implement);
    });
}

driver::node_ptr interface_t::update_markers(bool flag) {
    return callback(
        [&implement = *implement_, flag]() mutable { implement.refresh_markers(flag); });
}

driver::node_ptr interface_t::marker_blind(bool blind) {
    return callback([blind] { Interface::marker_blind() = blind; });
}

driver::node_ptr interface_t::hide_marker(std::uint32_t unit, std::weak_ptr<const void> token) {
    return actor_callback(unit,
                          [&implement = *implement_, token = std::move(token)](actor_t& actor) {
                              if (token.expired()) return;
                              actor.marker().add_hide(token);
                              actor.marker().refresh(implement);
                          });
}

driver::node_ptr interface_t::watch_actor(std::uint32_t unit, std::weak_ptr<const void> token) {
    return actor_callback(unit, [token = std::move(token)](actor_t& actor) {
        if (token.expired()) return;
        auto& watchers = actor.marker().watchers;
        while (!watchers.empty() && watchers.back().expired()) watchers.pop_back();
        watchers.push_back(token);
    });
}

driver::node_ptr interface_t::hold_footers(std::weak_ptr<const void> token) {
    return callback([&implement = *implement_, token = std::move(token)] {
        if (token.expired()) return;
        add_footer_hold(token);
        for (const auto& [unit, actor] : implement.actors().actor_map()) {
            if (!actor || !holds_footer(actor->marker().type)) continue;
            footer_t* footer = actor->footer();
            if (footer != nullptr && !footer->held()) footer->hold_hp();
        }
    });
}

}  // namespace vessik::Interface
