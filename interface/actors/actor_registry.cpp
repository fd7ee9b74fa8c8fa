// Creating, finding and erasing actors, and their residua.
#include "interface/actors/actor_registry.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "dungeon/grid.h"
#include "interface/actors/actor_table.h"

namespace vessik::Interface {
namespace {

// Keeps the actors by unit in a map, with two weak cache entries in front of it. add_actor()
// builds an actor and enters it in both, find_actor() asks the cache before the map, and
// erase_actor() clears both. The actors are handed the registry's residuum map, which informer()
// falls back on when a unit has no actor.
constexpr std::uint32_t kDirections = 8;

// Direction d of 0..7 faces d eighths of a turn clockwise from north; any
// other keeps the figure's facing.
float yaw_of(std::int32_t direction) {
    // The cast turns negative directions into huge numbers, so one comparison rejects both sides:
    // -1 becomes 4294967295.
    if (static_cast<std::uint32_t>(direction) >= kDirections)
        return std::numeric_limits<float>::quiet_NaN();
    // Direction 2 gives 2 * 2 * pi / 8, a quarter turn.
    return static_cast<float>(direction) * 2.0f * std::numbers::pi_v<float> / kDirections;
}

}  // namespace

actor_registry_t::actor_registry_t(core::scene_3d_t* scene, advancer::container_t* advancers,
                                   const stratum::layout_holder_t* floor)
    : scene_(scene),
      advancers_(advancers),
      floor_(floor),
      residua_(std::make_shared<residuum_map_t>()) {}

actor_registry_t::~actor_registry_t() {
    actors_.clear();
}

std::shared_ptr<actor_t> actor_registry_t::add_actor(
    const std::shared_ptr<const unit_actor_init_t>& init) {
    const unit_actor_init_t* unit_init = init.get();
    if (unit_init == nullptr || unit_init->unit == 0) return nullptr;
    const actorinf_t record = find_actorinf(unit_init->record_id);
    if (!record) return nullptr;

    actor_args_t args;
    args.scene = scene_;
    args.advancers = advancers_;
    args.floor = floor_;
    args.cell = unit_init->cell;
    args.record = record;
    args.record_table = actor_table().hold();
    args.world = stratum::grid_cell_to_world(unit_init->cell);
    args.yaw = yaw_of(unit_init->direction);
    args.figure_option = unit_init->figure_option != 0;
    args.unit_flag = unit_init->unit_flag != 0;
    args.residua = residua_;
    args.host = host_;
    auto actor = std::make_shared<actor_t>(*unit_init, args);
    actor->marker().context = actor;
    // Needs the finished shared pointer, since setting an aura calls shared_from_this(); the
    // actor's constructor could not do it.
    actor->start_auras(unit_init->aura);
    // With no halt in force the owner is expired and stop_passive() returns without adding a
    // request.
    if (args.unit_flag) actor->stop_passive(halt_owner_, /*stop=*/true);

    ++actors_added_;
    actors_[unit_init->unit] = actor;
    cache_front(unit_init->unit, actor);
    return actor;
}

void actor_registry_t::cache_front(std::uint32_t unit, const std::shared_ptr<actor_t>& actor) {
    // An emptied front entry is not moved back, which would push out a second entry that may still
    // be good.
    if (cache_[0].key != 0) cache_[1] = cache_[0];
    cache_[0] = {unit, actor};
}

std::shared_ptr<actor_t> actor_registry_t::find_actor(std::uint32_t unit) {
    if (unit == 0) return nullptr;
    if (cache_[0].key == unit)
        if (auto actor = cache_[0].actor.lock()) return actor;
    // A hit here moves to the front, so lookups that alternate between two units never reach the
    // map. An entry whose actor has died fails to lock and falls through to the search.
    if (cache_[1].key == unit)
        if (auto actor = cache_[1].actor.lock()) {
            std::swap(cache_[0], cache_[1]);
            return actor;
        }
    ++map_searches_;
    const auto found = actors_.find(unit);
    if (found == actors_.end()) return nullptr;
    cache_front(unit, found->second);
    return found->second;
}

void actor_registry_t::erase_actor(std::uint32_t unit) {
    const auto found = actors_.find(unit);
    if (found != actors_.end()) {
        found->second->vanish();
        actors_.erase(found);
    }
    // Clearing the keys is needed because a command may still hold the erased actor, and its weak
    // entry would then still lock. Both entries are checked, as a replaced actor can leave its
    // unit in each.
    for (cache_entry_t& entry : cache_)
        if (entry.key == unit) entry.key = 0;
}

const action_informer_t* actor_registry_t::informer(std::uint32_t unit) {
    if (unit == 0) return nullptr;
    if (const auto actor = find_actor(unit)) return actor.get();
    const auto found = residua_->find(unit);
    return found != residua_->end() ? &found->second : nullptr;
}

const gpu::Vector3& actor_registry_t::actor_position(std::uint32_t unit) {
    // Static, so the reference returned for a missing actor outlives the call.
    static const gpu::Vector3 kOrigin{};
    const auto actor = find_actor(unit);
    return actor ? actor->position() : kOrigin;
}

}  // namespace vessik::Interface
