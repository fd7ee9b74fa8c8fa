// Companion registration in the listener map.
#include "battle/units/valet_order.h"

#include <algorithm>
#include <utility>

#include "battle/units/listener_walk.h"

namespace vessik::battle {
namespace {

// Strict, so an equal key does not follow. That is how duplicates are caught and moved on.
bool follows(const listener_key_t& key, const listener_key_t& previous) {
    return previous < key;
}

// The first key from `key` on that the map does not hold. A key after
// (0xFFFFFFFF, group) wraps to (0, group), which may be taken (a damaged
// save); stepping on keeps the companion in the map instead of losing it.
listener_key_t free_key_from(const listener_map_t& map, listener_key_t key) {
    while (map.entries.contains(key)) key = key_after(key);
    return key;
}

// Stable, so among equal keys the companion that came first stays first and keeps its key.
void sort_by_key(std::vector<std::shared_ptr<unit::ordered_unit_t>>& valets) {
    std::stable_sort(valets.begin(), valets.end(),
                     [](const auto& a, const auto& b) { return a->order_key < b->order_key; });
}

}  // namespace

// The result holds references into the system and must not outlive it.
order_maps_t order_maps(system_t& system) {
    return {system.listeners, system.listener_keys, system.by_object_id, system.by_unit_id};
}

listener_key_t key_after(const listener_key_t& key) {
    return {key.number + 1, key.group};
}

// The companion must not be null. Presence is judged by the object itself, not its key, so one
// already entered keeps its place and only has its other registries refreshed.
void register_valet_order(const order_maps_t& maps,
                          const std::shared_ptr<unit::ordered_unit_t>& valet) {
    walk_guard_t guard(maps.listeners);
    auto& entries = maps.listeners.entries;
    const bool present = std::any_of(entries.begin(), entries.end(), [&](const auto& entry) {
        return entry.second.lock() == valet;
    });
    // A failed insert means the key is held, if only by an expired entry, so the map is not empty
    // and has a last key. With numbers 1, 2 and 7 in one group, a newcomer numbered 2 becomes 8.
    if (!present && !entries.try_emplace(valet->order_key, valet).second) {
        valet->order_key = free_key_from(maps.listeners, key_after(entries.rbegin()->first));
        entries.emplace(valet->order_key, valet);
    }
    maps.listener_keys[valet->id()] = valet->order_key;
    maps.by_object_id[valet->id()] = valet;
    maps.by_unit_id[valet->companion_id()] = valet;
}

void add_valet_to_order(const order_maps_t& maps,
                        const std::shared_ptr<unit::ordered_unit_t>& valet) {
    register_valet_order(maps, valet);
    normalise_valet_order(maps);
}

void register_restored_valets(const order_maps_t& maps,
                              std::vector<std::shared_ptr<unit::ordered_unit_t>> valets) {
    walk_guard_t guard(maps.listeners);
    std::erase(valets, nullptr);
    sort_by_key(valets);
    const auto& entries = maps.listeners.entries;
    listener_key_t previous = entries.empty() ? listener_key_t{} : entries.rbegin()->first;
    for (const auto& valet : valets) {
        // In an empty map, a batch numbered 3, 3, 4 in one group becomes 3, 4, 5: each shift can
        // push the next companion on.
        if (!follows(valet->order_key, previous)) valet->order_key = key_after(previous);
        register_valet_order(maps, valet);
        // Read after registering, because that call may have moved the key again.
        previous = valet->order_key;
    }
    normalise_valet_order(maps);
}

void normalise_valet_order(const order_maps_t& maps) {
    walk_guard_t guard(maps.listeners);
    std::vector<std::shared_ptr<unit::ordered_unit_t>> live;
    for (const auto& [key, weak] : maps.listeners.entries) {
        if (auto valet = std::dynamic_pointer_cast<unit::ordered_unit_t>(weak.lock()))
            live.push_back(std::move(valet));
    }
    // Compares the keys the companions carry, which may differ from those they are filed under.
    // Equal neighbours pass as in order.
    const bool in_order =
        std::adjacent_find(live.begin(), live.end(), [](const auto& a, const auto& b) {
            return b->order_key < a->order_key;
        }) == live.end();
    if (in_order) return;
    sort_by_key(live);
    listener_map_t rebuilt;
    std::map<std::uint32_t, listener_key_t> keys;
    for (std::size_t i = 0; i < live.size(); ++i) {
        auto& valet = *live[i];
        // The predecessor's key is already final here. Carried numbers 4, 2, 2 sort to 2, 2, 4 and
        // end as 2, 3, 4.
        if (i > 0 && !follows(valet.order_key, live[i - 1]->order_key))
            valet.order_key = free_key_from(rebuilt, key_after(live[i - 1]->order_key));
        rebuilt.entries.emplace(valet.order_key, live[i]);
        keys[valet.id()] = valet.order_key;
    }
    // Only the maps that hold keys are replaced, which drops expired entries. The two id maps
    // point at the objects and stay valid.
    maps.listeners.entries = std::move(rebuilt.entries);
    maps.listener_keys = std::move(keys);
}

}  // namespace vessik::battle
