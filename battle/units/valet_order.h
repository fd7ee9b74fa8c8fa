// Companions in the battle's listener map: each carries its own order key
// (saved with it); entering it keeps the keys unique and in order, moving a
// companion to the next free key when its own is taken or out of order.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "battle/system/system.h"
#include "battle/units/npc_unit.h"

namespace vessik::battle {

namespace unit {

// A unit that stands in the companions' order: its order key and its
// companion id (the id of the btUnit record it was made from).
class ordered_unit_t : public npc_unit_t {
public:
    using npc_unit_t::npc_unit_t;
    listener_key_t order_key;
    std::int32_t companion_id() const { return base_record() ? base_record().id() : 0; }
};

}  // namespace unit

// The four registries a companion is entered into.
struct order_maps_t {
    listener_map_t& listeners;
    std::map<std::uint32_t, listener_key_t>& listener_keys;
    std::map<std::uint32_t, std::weak_ptr<unit::object_t>>& by_object_id;
    std::map<std::int32_t, std::weak_ptr<unit::object_t>>& by_unit_id;
};
order_maps_t order_maps(system_t& system);

// (number + 1, same group). The number wraps after 0xFFFFFFFF.
listener_key_t key_after(const listener_key_t& key);

// Enters the companion under its key, or, when that is taken, under the key
// after the greatest key; when that one wraps onto a taken key, under the
// next free key after it. Refreshes listener_keys, by_object_id and
// by_unit_id. A companion already in the map is not entered again.
void register_valet_order(const order_maps_t& maps,
                          const std::shared_ptr<unit::ordered_unit_t>& valet);
// register_valet_order, then normalise_valet_order.
void add_valet_to_order(const order_maps_t& maps,
                        const std::shared_ptr<unit::ordered_unit_t>& valet);
// Enters a restored batch in key order: from the greatest key present (or
// (0, false)), each companion whose key does not follow the previous one
// gets the key after it. Empty entries are dropped.
void register_restored_valets(const order_maps_t& maps,
                              std::vector<std::shared_ptr<unit::ordered_unit_t>> valets);
// Rebuilds listeners and listener_keys when two live companions in a row
// carry keys out of order; otherwise leaves both, expired entries included.
void normalise_valet_order(const order_maps_t& maps);

}  // namespace vessik::battle
