// The bodies of the item and status interface that the camp and the battle
// share: they read and change only the stored game data (the player, the
// item lists, the equipment), so both implementations answer them alike.
// Adds the stat operations both build on.
#pragma once

#include <cstdint>

#include "camp/io/io.h"

namespace vessik::data {

class io_t : public camp::io_t {
public:
    // The base stats of the unit's character record at the player's level;
    // all zero without a record.
    virtual camp::stat_block_t base_stats_of(std::int32_t unit) = 0;
    // What the unit's passive effects add to base.
    virtual camp::stat_block_t passive_stats_of(std::int32_t unit,
                                                const camp::stat_block_t& base) = 0;
    virtual camp::stat_block_t passive_stats(const camp::stat_block_t& base) {
        return passive_stats_of(player_id(), base);
    }
    virtual bool has_passive_107() = 0;

    // "ivalue" 0, 0 while the vector is empty.
    std::int32_t player_id() override;
    camp::stat_block_t base_stats() override { return base_stats_of(player_id()); }
    camp::stat_result_t stats(const item_t* preview, bool flag, std::uint32_t colour) override {
        return stats_for(player_id(), preview, flag, colour);
    }
    bool can_add_item(const item_t& item) override;
    // 2 once the belongings took the item, -1 when nothing took it.
    std::int32_t add_item(const item_t& item) override;
    bool can_take_out(list_t* list, std::int32_t index) override;
    camp::removed_t remove_items(list_t* list, std::int32_t index, std::int32_t count) override;
    bool can_adjust_modifier(list_t* list, std::int32_t index, std::int32_t sign) override;
    // Moves the modifier by delta within -L..L (L: battle configuration
    // integer 10, 99 when absent).
    camp::adjusted_t adjust_modifier(list_t* list, std::int32_t index, std::int32_t delta) override;
    bool can_move(list_t* destination, list_t* source, std::int32_t index) override;
    bool move_item(list_t* destination, list_t* source, std::int32_t index,
                   bool whole_stack) override;
    bool can_equip(std::int32_t index, bool allow_locked) override;
    bool can_equip_again(std::int32_t index, bool allow_locked) override {
        return can_equip(index, allow_locked);
    }
    bool can_unequip(std::int32_t index, bool allow_locked) override;
    std::int32_t equip(std::int32_t index, const state_t& state) override;
    std::int32_t unequip(std::int32_t index) override;
};

// The limit of an equipment modifier either way.
std::int32_t modifier_limit();

}  // namespace vessik::data
