// A running battle for the data tests: it records what the game data asks
// of it and answers as its fields say.
#pragma once

#include <array>
#include <cstdint>

#include "data/items/item_rules.h"
#include "data/save/data_store.h"

namespace data_test {

// Stands in for a battle by returning public fields that a test sets beforehand and storing the
// requests it receives for checking afterwards. The accept field decides the result of both player
// requests, and saving is declined in all cases.
struct FakeBattle : vessik::data::running_battle_i {
    bool ready = false;
    bool running = true;
    bool accept = true;
    bool boss = false;
    std::uint32_t floor = 0;
    std::int32_t active = 0;
    std::array<std::int32_t, 3> placed{};
    int mp_refreshes = 0;
    int floor_starts = 0;

    bool floor_ready() override { return ready; }
    bool write_save(vessik::data::packer_t&) override { return false; }
    bool exists() override { return running; }
    bool set_active_player(std::int32_t id) override {
        if (accept) active = id;
        return accept;
    }
    // The position is recorded even when accept is false, whereas set_active_player leaves active
    // alone on refusal.
    bool place_player(std::int32_t x, std::int32_t z, std::int32_t direction, bool) override {
        placed = {x, z, direction};
        return accept;
    }
    bool boss_alive() override { return boss; }
    void refresh_mp() override { ++mp_refreshes; }
    std::uint32_t floor_value() override { return floor; }
    void start_floor() override { ++floor_starts; }
    vessik::data::equipment_engines_t& equipment_engines() override { return engines; }
    vessik::data::equipment_engines_t engines;
};

}  // namespace data_test
