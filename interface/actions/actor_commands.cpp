// The actor predicates, the moment command of one actor and the death fade.
#include "interface/actions/actor_commands.h"

#include <algorithm>
#include <limits>

#include "core/scene_core.h"
#include "figure/figure.h"
#include "interface/actors/actor.h"
#include "interface/commands/implement.h"
#include "interface/commands/waits.h"

namespace vessik::Interface {
namespace {

std::vector<std::uint32_t> sorted(std::vector<std::uint32_t> units) {
    std::sort(units.begin(), units.end());
    return units;
}

bool contains(const std::vector<std::uint32_t>& units, std::uint32_t unit) {
    return std::binary_search(units.begin(), units.end(), unit);
}

// The steps both predicates share, in this order: a finished node never
// matches, a pending odd wait always does, then the node's own units.
template <class OneUnit, class ManyUnits>
bool busy_with(const driver::node_t& node, OneUnit one, ManyUnits many) {
    if (node.finished()) return false;
    if (dynamic_cast<const odd_t*>(&node) != nullptr) return true;
    if (const auto* single = dynamic_cast<const has_actor_t*>(&node)) return one(single->unit());
    if (const auto* several = dynamic_cast<const has_actors_t*>(&node))
        return many(several->units());
    return false;
}

// Seconds for the death factor to fall from 1 to 0: it falls by 2 per second.
constexpr double kDeathRate = 2.0;

}  // namespace

has_actors_t::has_actors_t(std::vector<std::uint32_t> units) : units_(sorted(std::move(units))) {}

bool is_actor_t::operator()(const driver::node_t& node) const {
    return busy_with(
        node, [this](std::uint32_t unit) { return unit == unit_; },
        [this](const std::vector<std::uint32_t>& units) { return contains(units, unit_); });
}

is_actors_t::is_actors_t(std::vector<std::uint32_t> units) : units_(sorted(std::move(units))) {}

is_actors_t::is_actors_t(std::uint32_t first, std::uint32_t second) {
    units_.reserve(2);
    if (first != 0) units_.push_back(first);
    if (second != 0) units_.push_back(second);
    std::sort(units_.begin(), units_.end());
}

bool is_actors_t::operator()(const driver::node_t& node) const {
    return busy_with(
        node, [this](std::uint32_t unit) { return contains(units_, unit); },
        [this](const std::vector<std::uint32_t>& units) {
            return std::any_of(units.begin(), units.end(),
                               [this](std::uint32_t unit) { return contains(units_, unit); });
        });
}

void actor_callback_t::run() {
    // The node holds the actor only for the call.
    if (const std::shared_ptr<actor_t> actor = implement().actors().find_actor(unit()))
        if (payload_) payload_(*actor);
}

void dead_t::on_start(actor_t& actor) {
    puppet_t* figure = actor.figure();
    // Without a figure the factor still falls and erases the actor.
    factor_ = figure != nullptr ? figure->raw->push_factor(1.0) : std::make_shared<double>(1.0);
    if (freeze_) *factor_ = std::numeric_limits<double>::min();
}

void dead_t::advance(const advance_info_t& info) {
    if (!started() || finished() || !info.advancing || !factor_) return;
    *factor_ -= kDeathRate * info.dt;
    if (*factor_ > 0.0) return;
    implement().erase_actor(unit());
    // The figure keeps the factor at 0 until the next pass begins.
    if (core::core_t* core = implement().core()) core->defer_release(std::move(factor_));
    factor_.reset();
    done();
}

}  // namespace vessik::Interface
