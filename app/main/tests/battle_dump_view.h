// What the battle's state dump (the developers' word "log", typed with the
// Menu key held) writes to the program's log, read back as a player reads
// the floor: where the hero stands and faces, where the enemies stand and
// how hurt they are, and which cells are open; and the way a player walks
// to the nearest enemy over the open cells.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace battle_dump_view {

struct Cell {
    int x = 0, y = 0;
    bool operator==(const Cell&) const = default;
};

// Grid steps by direction, as the dump names directions: 0 north (up the
// grid), then clockwise to 7 north-west.
constexpr std::array<Cell, 8> kSteps{
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};
constexpr std::array<const char*, 8> kDirectionNames{"North", "NE", "East", "SE",
                                                     "South", "SW", "West", "NW"};

// The direction of a step from `from` to the next cell `to`; -1 when `to`
// is not next to it.
inline int DirectionOf(Cell from, Cell to) {
    for (int d = 0; d < 8; ++d)
        if (from.x + kSteps[d].x == to.x && from.y + kSteps[d].y == to.y) return d;
    return -1;
}

struct Enemy {
    Cell cell;
    int hp = 0, max_hp = 0;
};

struct BattleView {
    Cell hero;
    int facing = -1;  // a direction as above
    std::vector<Enemy> enemies;
    std::vector<Cell> companions;
    // The cells of the floor's objects (items, traps, hidden ones too, and
    // the stairs), which a step onto picks up, springs or asks about.
    std::vector<Cell> objects;
    // The floor's rows: '#' a wall, 'X' no floor, anything else open.
    std::vector<std::string> rows;

    bool Open(Cell cell) const {
        if (cell.y < 0 || cell.y >= static_cast<int>(rows.size())) return false;
        const std::string& row = rows[static_cast<std::size_t>(cell.y)];
        if (cell.x < 0 || cell.x >= static_cast<int>(row.size())) return false;
        const char c = row[static_cast<std::size_t>(cell.x)];
        return c != '#' && c != 'X';
    }
};

constexpr const char* kGridMark = "grid        (";

// How many dumps the log holds.
inline std::size_t DumpCount(const std::string& log) {
    std::size_t count = 0;
    for (std::size_t at = log.find(kGridMark); at != std::string::npos;
         at = log.find(kGridMark, at + 1))
        ++count;
    return count;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The facing named after "Pos:(x,y)," on a unit's line; -1 when unnamed.
inline int FacingNamed(const std::string& line, std::size_t after) {
    for (int d = 0; d < 8; ++d) {
        const std::string name = std::string(",") + kDirectionNames[d] + " ";
        if (line.compare(after, name.size(), name) == 0) return d;
    }
    return -1;
}

// The newest whole dump in the log; none while the log holds no whole one
// or its grid does not read. A unit's line is "<name> Pos:(x,y),<facing>
// Lv:n HP:hp/max ..."; the hero's carries the party's "MP:", a companion's
// its "order:", an enemy's neither. The grid follows the units: "grid
// (width,height)", then a row of cells a line, each after eight spaces.
inline std::optional<BattleView> LatestView(const std::string& log) {
    const std::size_t grid = log.rfind(kGridMark);
    if (grid == std::string::npos) return std::nullopt;
    int width = 0, height = 0;
    if (std::sscanf(log.c_str() + grid + std::string(kGridMark).size(), "%d,%d", &width, &height) !=
            2 ||
        width <= 0 || height <= 0)
        return std::nullopt;
    const std::vector<std::string> after = Lines(log.substr(grid));
    if (after.size() < static_cast<std::size_t>(height) + 1) return std::nullopt;
    BattleView view;
    for (int y = 0; y < height; ++y) {
        const std::string& line = after[static_cast<std::size_t>(y) + 1];
        if (line.size() < static_cast<std::size_t>(width)) return std::nullopt;
        view.rows.push_back(line.substr(line.size() - static_cast<std::size_t>(width)));
    }
    // The units of this dump: after its heading ("@LOG" and a tab).
    const std::size_t heading = log.rfind("@LOG\t", grid);
    if (heading == std::string::npos) return std::nullopt;
    bool hero = false;
    for (const std::string& line : Lines(log.substr(heading, grid - heading))) {
        const std::size_t pos = line.find(" Pos:(");
        if (pos == std::string::npos) continue;
        Cell cell;
        if (std::sscanf(line.c_str() + pos, " Pos:(%d,%d)", &cell.x, &cell.y) != 2) continue;
        const std::size_t hp = line.find(" HP:");
        if (hp == std::string::npos) {
            view.objects.push_back(cell);
        } else if (line.find(" MP:") != std::string::npos) {
            view.hero = cell;
            view.facing = FacingNamed(line, line.find(')', pos) + 1);
            hero = true;
        } else if (line.find(" order:") != std::string::npos) {
            view.companions.push_back(cell);
        } else {
            Enemy enemy{cell};
            std::sscanf(line.c_str() + hp, " HP:%d/%d", &enemy.hp, &enemy.max_hp);
            view.enemies.push_back(enemy);
        }
    }
    if (!hero) return std::nullopt;
    return view;
}

inline bool Holds(const std::vector<Cell>& cells, Cell cell) {
    return std::find(cells.begin(), cells.end(), cell) != cells.end();
}

// The enemy on a cell next to the hero, the nearest first (straight before
// diagonal); none when none stands there.
inline std::optional<Enemy> EnemyNextToHero(const BattleView& view) {
    std::optional<Enemy> found;
    for (const Enemy& enemy : view.enemies) {
        const int d = DirectionOf(view.hero, enemy.cell);
        if (d < 0) continue;
        if (!found || (d % 2 == 0 && DirectionOf(view.hero, found->cell) % 2 != 0)) found = enemy;
    }
    return found;
}

// The direction of the hero's first step on a shortest way to an enemy,
// over open cells that no companion holds, by straight steps (a diagonal
// step may be barred by a wall's corner), and round the floor's objects
// when a way round them is there; -1 when no enemy can be reached.
inline int FirstStepTowardsAnEnemy(const BattleView& view) {
    const int height = static_cast<int>(view.rows.size());
    const int width = height > 0 ? static_cast<int>(view.rows[0].size()) : 0;
    if (!view.Open(view.hero)) return -1;
    const auto index = [&](Cell c) { return static_cast<std::size_t>(c.y * width + c.x); };
    for (const bool round_objects : {true, false}) {
        // By cell: the direction of the way's first step; -2 not reached.
        std::vector<int> first(static_cast<std::size_t>(width * height), -2);
        std::deque<Cell> queue{view.hero};
        first[index(view.hero)] = -1;
        while (!queue.empty()) {
            const Cell at = queue.front();
            queue.pop_front();
            for (int d = 0; d < 8; d += 2) {
                const Cell next{at.x + kSteps[d].x, at.y + kSteps[d].y};
                if (!view.Open(next) || first[index(next)] != -2) continue;
                const int step = at == view.hero ? d : first[index(at)];
                if (std::any_of(view.enemies.begin(), view.enemies.end(),
                                [&](const Enemy& e) { return e.cell == next; }))
                    return step;
                if (Holds(view.companions, next) || (round_objects && Holds(view.objects, next)))
                    continue;
                first[index(next)] = step;
                queue.push_back(next);
            }
        }
    }
    return -1;
}

// A straight step onto an open cell that nothing holds, the `turn`-th of
// those there are (counted round from north): with no way to an enemy (the
// companions standing in the only way on), a step aside lets the others move
// on, where a strike at the air would leave everyone where they stand. -1
// when the hero is walled in.
inline int StepAside(const BattleView& view, int turn) {
    std::vector<int> free;
    for (int d = 0; d < 8; d += 2) {
        const Cell next{view.hero.x + kSteps[d].x, view.hero.y + kSteps[d].y};
        if (view.Open(next) && !Holds(view.companions, next) && !Holds(view.objects, next))
            free.push_back(d);
    }
    if (free.empty()) return -1;
    return free[static_cast<std::size_t>(turn) % free.size()];
}

}  // namespace battle_dump_view
