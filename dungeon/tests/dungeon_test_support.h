// Fixtures of the dungeon tests: the room and field tables written by the
// record tool into a program folder of the test's own, the grid and the
// global engine put back after each test, and maps drawn as ASCII art.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/random_uniform_int.h"
#include "data/tests/data_test_support.h"
#include "dungeon/grid.h"
#include "dungeon/rogue_map.h"
#include "dungeon/room_tables.h"
#include "tests/support/log_lines.h"
#include "tools/record_recipe.h"

namespace dungeon_test {

class DungeonTest : public data_test::DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        saved_engine_ = vessik::core::global_random_state();
        vessik::stratum::unload_floor_tables();
    }
    void TearDown() override {
        vessik::stratum::unload_floor_tables();
        vessik::stratum::reset_grid_for_testing();
        vessik::core::global_random_state() = saved_engine_;
        DataTest::TearDown();
    }

    // Writes the table a record recipe names as its loose data file.
    void WriteRecords(const std::string& recipe) {
        std::string error;
        const auto bytes = tools::WriteRecordRecipe(recipe, error);
        ASSERT_TRUE(bytes) << error;
        const std::string table = recipe.substr(6, recipe.find('\n') - 6);
        WriteLoose("data/" + table + ".dat", std::string(bytes->begin(), bytes->end()));
    }

    // The log's lines so far.
    std::vector<std::string> LogLines() { return solvenk::testing::AsciiLogLines(Log()); }

private:
    vessik::core::xorshift128_t saved_engine_;
};

// Fills a map from rows of text: '#' wall, '+' corridor, '1' to '9' a cell
// of that room. Each room is one block of a one-row plan; a corridor cell
// beside a room's cell becomes that room's door on the side it lies (one
// door per side).
inline void DrawMap(vessik::ROGUE::CRogueMap& map, const std::vector<std::string>& rows) {
    using vessik::ROGUE::CRogueMap;
    namespace stratum = vessik::stratum;
    map.height = static_cast<std::int32_t>(rows.size());
    map.width = static_cast<std::int32_t>(rows.front().size());
    int room_count = 0;
    for (const std::string& row : rows)
        for (char c : row)
            if (c >= '1' && c <= '9') room_count = std::max(room_count, c - '0');
    map.columns = std::max(room_count, 1);
    map.rows = 1;
    map.blocks.assign(std::size_t(map.columns), CRogueMap::Block{});
    map.rooms.clear();
    for (int n = 1; n <= room_count; ++n) {
        CRogueMap::Block& block = map.blocks[std::size_t(n - 1)];
        block.kind = CRogueMap::kRoom;
        block.room = n;
        for (std::int32_t& link : block.links) link = CRogueMap::kClosed;
        map.rooms.push_back({n - 1, 0, 1, 1});
    }
    map.cells.clear();
    for (std::int32_t y = 0; y < map.height; ++y) {
        for (std::int32_t x = 0; x < map.width; ++x) {
            const char c = rows[std::size_t(y)][std::size_t(x)];
            if (c == '+')
                map.cells.push_back({0, stratum::kCorridor, -1, 1, 0});
            else if (c >= '1' && c <= '9')
                map.cells.push_back({c - '1', stratum::kRoomCell, c - '0', 1, 0});
            else
                map.cells.push_back({-1, stratum::kWall, 0, 0, 0});
        }
    }
    const auto at = [&](std::int32_t x, std::int32_t y) -> char {
        if (x < 0 || y < 0 || x >= map.width || y >= map.height) return '#';
        return rows[std::size_t(y)][std::size_t(x)];
    };
    for (std::int32_t y = 0; y < map.height; ++y) {
        for (std::int32_t x = 0; x < map.width; ++x) {
            if (at(x, y) != '+') continue;
            // The room cell below the door makes it a north door, and so on.
            const struct {
                std::int32_t dx, dy;
                int side;
            } looks[] = {{0, 1, CRogueMap::kNorth},
                         {0, -1, CRogueMap::kSouth},
                         {1, 0, CRogueMap::kWest},
                         {-1, 0, CRogueMap::kEast}};
            for (const auto& look : looks) {
                const char c = at(x + look.dx, y + look.dy);
                if (c < '1' || c > '9') continue;
                CRogueMap::Block& block = map.blocks[std::size_t(c - '1')];
                block.links[look.side] = CRogueMap::kPassage;
                block.tips[look.side] = {x, y};
            }
        }
    }
    map.room_rects = map.rooms;
}

}  // namespace dungeon_test
