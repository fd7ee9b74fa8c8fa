// The actors of one battle's interface by unit: creation from the battle's
// init records, the cached lookup that the actor commands use many times a
// frame, erasing, and the informers that outlive their actors.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "interface/actors/action_informer.h"
#include "interface/actors/actor.h"

namespace vessik::Interface {

class actor_registry_t {
public:
    // The actors' figures go into `scene`, their moving parts into
    // `advancers`; `floor` tells them their rooms (each may be null).
    explicit actor_registry_t(core::scene_3d_t* scene = nullptr,
                              advancer::container_t* advancers = nullptr,
                              const stratum::layout_holder_t* floor = nullptr);
    // Destroys the actors first, so each leaves its residuum.
    ~actor_registry_t();
    actor_registry_t(const actor_registry_t&) = delete;
    actor_registry_t& operator=(const actor_registry_t&) = delete;

    // Makes the actor of an init record and enters it under its unit,
    // replacing an older actor of the unit; empty (nothing logged) for no
    // init, unit 0 or a record the table lacks.
    std::shared_ptr<actor_t> add_actor(const std::shared_ptr<const unit_actor_init_t>& init);
    // The live actor of a unit; empty for 0 or none. Two recent units are
    // answered from a cache without searching the map.
    std::shared_ptr<actor_t> find_actor(std::uint32_t unit);
    // Hides the unit's actor at once and removes it from the map; commands
    // that hold it keep it until they end.
    void erase_actor(std::uint32_t unit);
    // The live actor, else the unit's residuum, else null (always null for
    // unit 0). Valid while the actor map (or the residuum map) holds it.
    const action_informer_t* informer(std::uint32_t unit);
    // The live actor's draw position, else the origin.
    const gpu::Vector3& actor_position(std::uint32_t unit);

    // The interface that holds the actors made from now on (for their
    // decorations); none by default.
    void set_host(actor_host_i* host) { host_ = host; }
    // The owner of the scene's halt in force (see the halt command): an actor
    // of a unit made while it lives halts under it too.
    void set_halt_owner(std::weak_ptr<const void> owner) { halt_owner_ = std::move(owner); }

    // The live actors by unit, in unit order.
    const std::map<std::uint32_t, std::shared_ptr<actor_t>>& actor_map() const { return actors_; }

    std::uint32_t actors_added() const { return actors_added_; }
    // How many lookups searched the map rather than the cache.
    std::uint64_t map_searches() const { return map_searches_; }

private:
    struct cache_entry_t {
        std::uint32_t key = 0;
        std::weak_ptr<actor_t> actor;
    };
    void cache_front(std::uint32_t unit, const std::shared_ptr<actor_t>& actor);

    core::scene_3d_t* scene_;
    advancer::container_t* advancers_;
    const stratum::layout_holder_t* floor_;
    std::shared_ptr<residuum_map_t> residua_;
    actor_host_i* host_ = nullptr;
    std::weak_ptr<const void> halt_owner_;
    std::map<std::uint32_t, std::shared_ptr<actor_t>> actors_;
    std::uint32_t actors_added_ = 0;
    cache_entry_t cache_[2];
    std::uint64_t map_searches_ = 0;
};

}  // namespace vessik::Interface
