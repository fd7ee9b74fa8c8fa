// A battle floor for the battle benchmarks: a program folder of its own
// with the record tables a benchmark asks for, the battle started on a
// generated room floor of the given size, a one-cell unit record, and the
// cells units may stand on. The battle is
// released and the tables forgotten when the floor goes; a benchmark keeps
// its units in members declared after the floor, so that they go first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/system/lifecycle.h"
#include "battle/system/system.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/player_unit.h"
#include "battle/units/unit_object.h"
#include "bench/support/data_folder.h"
#include "core/scene_core.h"
#include "data/save/data_store.h"
#include "dungeon/grid.h"
#include "dungeon/layout.h"
#include "platform/win/byte_order.h"
#include "tools/record_recipe.h"

class bench_battle_floor_t {
public:
    // `rooms_only` keeps only the cells inside rooms; `tables` are record
    // recipes ("table <name>" first), written into the folder before the
    // battle starts. Without a floor (a table did not build, the battle did
    // not start or the floor did not load) `system` or `cells` stays empty.
    bench_battle_floor_t(std::int32_t width, std::int32_t height, bool rooms_only = false,
                         const std::vector<std::string>& tables = {}) {
        for (const std::string& recipe : tables) {
            std::string error;
            const auto bytes = tools::WriteRecordRecipe(recipe, error);
            if (!bytes) return;
            folder.Write(recipe.substr(6, recipe.find('\n') - 6), *bytes);
        }
        vessik::battle::_BTL_Initialize(false, false);
        system = vessik::battle::current_system();
        if (system == nullptr ||
            !system->load_stratum_by_size(width, height, basic_string_t<char>("room", 4), 0, false))
            return;
        win::WriteLe32(unit_record.data(), 10);
        win::WriteLe32(unit_record.data() + 12, 1);  // a unit
        win::WriteLe32(unit_record.data() + 16, 1);  // of one cell
        const auto* layout = system->floor_holder().layout();
        for (std::int32_t y = 0; y < layout->height(); ++y)
            for (std::int32_t x = 0; x < layout->width(); ++x)
                if (layout->cell_at({x, y}).floor != 0 &&
                    (!rooms_only || layout->room_of(vessik::stratum::grid_index({x, y})) != -1))
                    cells.push_back({x, y});
    }
    ~bench_battle_floor_t() {
        vessik::battle::_BTL_Release();
        vessik::data::clear_data_store_for_testing();
        vessik::core::reset_scene_core_for_testing();
    }
    bench_battle_floor_t(const bench_battle_floor_t&) = delete;
    bench_battle_floor_t& operator=(const bench_battle_floor_t&) = delete;

    // The middle cell of the floor, and the floor cells of the square of
    // `radius` around it, row by row: where a benchmark packs a crowd.
    vessik::stratum::point_t centre() const {
        const auto* layout = system->floor_holder().layout();
        return {layout->width() / 2, layout->height() / 2};
    }
    std::vector<vessik::stratum::point_t> cells_around_centre(std::int32_t radius) const {
        const auto* layout = system->floor_holder().layout();
        const vessik::stratum::point_t middle = centre();
        std::vector<vessik::stratum::point_t> around;
        for (std::int32_t y = -radius; y <= radius; ++y)
            for (std::int32_t x = -radius; x <= radius; ++x) {
                const vessik::stratum::point_t cell{middle.x + x, middle.y + y};
                if (layout->cell_at(cell).floor != 0) around.push_back(cell);
            }
        return around;
    }

    // The construction record of a new unit of the unit record on `cell`.
    vessik::battle::unit::unit_args_t args(vessik::stratum::point_t cell, std::int32_t direction,
                                           std::uint32_t flags) {
        return vessik::battle::unit::unit_t::args_new(
            system, system->serial_counter, info::unitinf_t(unit_record.data()), {cell.x, cell.y},
            direction, system->seed, flags);
    }

    // The player (facing 2) on the middle one of the floor's cells and
    // `count` - 1 enemies (facing 4) spread over the others, 7919 cells
    // apart, each in the battle's unit map; empty, with nothing placed, when
    // the floor has fewer than twice `count` cells.
    std::vector<std::shared_ptr<vessik::battle::unit::unit_t>> place_player_and_enemies(int count) {
        std::vector<std::shared_ptr<vessik::battle::unit::unit_t>> placed;
        if (system == nullptr || cells.size() < 2 * static_cast<std::size_t>(count)) return placed;
        const auto middle = cells[cells.size() / 2];
        auto player = std::make_shared<vessik::battle::unit::player_unit_t>(args(middle, 2, 0x01u));
        system->units[player->id()] = player;
        placed.push_back(player);
        for (int k = 1; k < count; ++k) {
            const auto cell = cells[(static_cast<std::size_t>(k) * 7919) % cells.size()];
            if (cell.x == middle.x && cell.y == middle.y) continue;
            auto enemy = std::make_shared<vessik::battle::unit::enemy_unit_t>(
                args(cell, 4, 0x0100u), vessik::battle::unit::enemy_creation_t{}, system->ritem);
            system->units[enemy->id()] = enemy;
            placed.push_back(enemy);
        }
        return placed;
    }

    DataFolder folder;
    vessik::battle::system_t* system = nullptr;
    std::array<std::uint8_t, 76> unit_record{};
    std::vector<vessik::stratum::point_t> cells;
};
