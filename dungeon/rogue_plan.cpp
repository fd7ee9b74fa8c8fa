// The first stage of the floor generator: the block plan. Blocks become
// rooms, passages or empty; every side between two non-empty blocks is
// decided open or closed so that the floor is one connected network with
// few dead ends. The order of the draws is part of saved floors.
#include <algorithm>
#include <climits>

#include "core/log.h"
#include "core/random_uniform_int.h"
#include "dungeon/rogue_map.h"

namespace vessik::ROGUE {

namespace {

// A draw from [0, 2^31 - 1] of the global engine.
std::int32_t rnd() {
    // Never negative, so the remainders and the low bit taken from it by the callers are never
    // negative either.
    return core::random_uniform_int({0, INT32_MAX});
}

// Both ends can be drawn. They are put in order first, as the greatest size may be below the
// least: a least of 3 and a cap of 2 draw from 2 to 3.
std::int32_t uniform(std::int32_t a, std::int32_t b) {
    return core::random_uniform_int({std::min(a, b), std::max(a, b)});
}

// Tries of the room placement before the plan is given up. A capable grid
// places its rooms within a few tries, but an engine that never draws a room
// (an all-zero state) or fewer greatest rooms than least ones never would.
constexpr std::int32_t kPlanTries = 10000;

// Steps to the neighbour, indexed by side_t: west, north, east, south, with y growing southwards.
constexpr std::int32_t kDx[4] = {-1, 0, 1, 0};
constexpr std::int32_t kDy[4] = {0, -1, 0, 1};

constexpr int opposite(int side) {
    // Two places on in link order: west (0) gives east (2), and south (3) gives north (1).
    return (side + 2) % 4;
}

// Used for counting dead ends only. A side opened from the other block counts as closed here,
// though FloodGroup and RelaxDistance walk through it.
bool closed(std::int32_t link) {
    return link == CRogueMap::kClosed || link == CRogueMap::kOpenedFromOther;
}

}  // namespace

bool CRogueMap::SplitRect(std::int32_t least_rooms, std::int32_t most_rooms, std::int32_t cols,
                          std::int32_t rws, std::int32_t least_w, std::int32_t least_h,
                          std::int32_t most_w, std::int32_t most_h) {
    // Each try starts from an empty plan, but the engine runs on, so the next try draws
    // differently. Giving up leaves the last plan in place.
    for (std::int32_t tries = 0;; ++tries) {
        if (tries == kPlanTries) {
            log_printf(
                "CRogueMap::SplitRect: %d to %d rooms of %dx%d to %dx%d blocks on %dx%d blocks "
                "not placed in %d tries.",
                least_rooms, most_rooms, least_w, least_h, most_w, most_h, cols, rws, tries);
            return false;
        }
        columns = cols;
        rows = rws;
        // A least room size or a block grid of nothing fails as a grid too
        // small for the rooms does.
        if (least_w <= 0 || least_h <= 0 || cols <= 0 || rws <= 0) return false;
        // The number of least-sized rooms that fit side by side: rooms of 2 x 2 on 5 x 4 blocks
        // give 2 * 2 = 4, so asking for 5 fails without a draw.
        if ((rws / least_h) * (cols / least_w) < least_rooms) return false;
        blocks.assign(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rws), Block{});
        rooms.clear();
        for (std::int32_t y = 0; y < rows; ++y) {
            for (std::int32_t x = 0; x < columns; ++x) {
                Block& block = at(x, y);
                // Already covered by a room that began further up or to the left.
                if (block.room != 0) continue;
                // With the greatest number of rooms reached, each remaining free block is empty or
                // a passage at even odds.
                if (static_cast<std::int32_t>(rooms.size()) >= most_rooms) {
                    block.kind = (rnd() & 1) ? kEmpty : kPassage;
                    block.room = -1;
                    continue;
                }
                // 0 leaves the block empty, 1 makes a passage and 2 tries to begin a room with
                // this block as its top left corner.
                const std::int32_t choice = rnd() % 3;
                if (choice != 2) {
                    block.kind = choice == 0 ? kEmpty : kPassage;
                    block.room = -1;
                    continue;
                }
                // Measuring one row and one column is enough. Rooms are begun in scan order, so
                // one that reaches below row y also covers row y in the same columns; where this
                // row is free, the rows beneath are free too.
                std::int32_t east = 0, south = 0;
                while (x + east < columns && at(x + east, y).room == 0) ++east;
                while (y + south < rows && at(x, y + south).room == 0) ++south;
                if (east < least_w || south < least_h) {
                    // No room fits here: the block joins the network as a
                    // passage, so that nothing later takes it for a room.
                    block.kind = kPassage;
                    block.room = -1;
                    continue;
                }
                // With 5 free blocks, a least width of 2 and a most of 3, the width is drawn from
                // 2 to 3. When the cap equals the least there is nothing to choose and uniform is
                // not called; that too belongs to the order of the draws.
                const std::int32_t w_cap = std::min(east, most_w);
                const std::int32_t w = w_cap == least_w ? least_w : uniform(least_w, w_cap);
                const std::int32_t h_cap = std::min(south, most_h);
                const std::int32_t h = h_cap == least_h ? least_h : uniform(least_h, h_cap);
                rooms.push_back({x, y, w, h});
                // Taken after the push, so room n is rooms[n - 1].
                const auto number = static_cast<std::int32_t>(rooms.size());
                for (std::int32_t by = y; by < y + h; ++by) {
                    for (std::int32_t bx = x; bx < x + w; ++bx) {
                        at(bx, by).kind = kRoom;
                        at(bx, by).room = number;
                    }
                }
            }
        }
        if (static_cast<std::int32_t>(rooms.size()) >= least_rooms) break;
    }
    // No link is decided yet, so groups are simply blocks that touch. Each pass turns at most one
    // empty block into a passage, the first with a chance of 1/2, the second 1/4 and so on, then
    // counts again. With no empty block left, the whole grid is one group.
    while (CountGroups() >= 2) {
        for (Block& block : blocks) {
            if (block.kind != kEmpty) continue;
            if (rnd() % 2 == 0) {
                block.kind = kPassage;
                break;
            }
        }
    }
    return true;
}

std::int32_t CRogueMap::CountGroups() {
    for (Block& block : blocks) block.mark = 0;
    std::int32_t group = 1;
    for (std::int32_t index = 0; index < static_cast<std::int32_t>(blocks.size()); ++index) {
        if (blocks[index].kind == kEmpty || blocks[index].mark != 0) continue;
        FloodGroup(index % columns, index / columns, group);
        // The number goes up only if another group is still to come, so the result is the count of
        // groups. A plan of empty blocks alone gives 1, not 0.
        const bool unmarked = std::any_of(blocks.begin(), blocks.end(), [](const Block& b) {
            return b.kind != kEmpty && b.mark == 0;
        });
        if (unmarked) ++group;
    }
    return group;
}

// Tests only the link on the side it leaves by, so closing a side must be done on both blocks to
// part them. The recursion can go as deep as the group has blocks.
void CRogueMap::FloodGroup(std::int32_t x, std::int32_t y, std::int32_t group) {
    Block& block = at(x, y);
    if (block.kind == kEmpty || block.mark != 0) return;
    block.mark = group;
    if (x >= 1 && block.links[kWest] != kClosed) FloodGroup(x - 1, y, group);
    if (x <= columns - 2 && block.links[kEast] != kClosed) FloodGroup(x + 1, y, group);
    if (y >= 1 && block.links[kNorth] != kClosed) FloodGroup(x, y - 1, group);
    if (y <= rows - 2 && block.links[kSouth] != kClosed) FloodGroup(x, y + 1, group);
}

// Derives every link anew from the kinds, discarding earlier decisions. Sides to the edge or to an
// empty block are closed, sides within one room are open, and the others wait for SetPass.
void CRogueMap::InitLinks() {
    for (std::int32_t y = 0; y < rows; ++y) {
        for (std::int32_t x = 0; x < columns; ++x) {
            Block& block = at(x, y);
            for (int side = 0; side < 4; ++side) {
                if (block.kind == kEmpty) {
                    block.links[side] = kClosed;
                    continue;
                }
                block.links[side] = kUndecided;
                const std::int32_t nx = x + kDx[side], ny = y + kDy[side];
                if (nx < 0 || ny < 0 || nx >= columns || ny >= rows || at(nx, ny).kind == kEmpty) {
                    block.links[side] = kClosed;
                    continue;
                }
                if (block.kind == kRoom && at(nx, ny).room == block.room) block.links[side] = kRoom;
            }
        }
    }
}

// Takes a room number from 1. Sides between two blocks of the room are counted too, but InitLinks
// gives those kRoom, so a count of closed or undecided sides concerns the outline alone.
std::int32_t CRogueMap::CountRoomLinks(std::int32_t room, std::int32_t value) const {
    const Rect& r = rooms[room - 1];
    std::int32_t count = 0;
    for (std::int32_t y = r.y; y < r.y + r.h; ++y)
        for (std::int32_t x = r.x; x < r.x + r.w; ++x)
            for (std::int32_t link : blocks[x + y * columns].links) count += link == value;
    return count;
}

bool CRogueMap::IsRoomDeadEnd(std::int32_t room) const {
    const Rect& r = rooms[room - 1];
    // The outline of a room has 2 * (w + h) block sides: a 3 x 2 room has 10 and is a dead end
    // with exactly 9 closed. An undecided side is not closed yet, and a room with all 10 closed is
    // no dead end.
    return CountRoomLinks(room, kClosed) + CountRoomLinks(room, kOpenedFromOther) ==
           2 * (r.w + r.h) - 1;
}

bool CRogueMap::IsBlockDeadEnd(const Block& block) const {
    return std::count_if(std::begin(block.links), std::end(block.links), closed) == 3;
}

bool CRogueMap::IsDeadEndBlock(std::int32_t index) const {
    const Block& block = blocks[index];
    if (block.kind == kEmpty) return false;
    // Any block of a room answers for the whole room; other blocks answer for their own four
    // sides.
    if (block.kind == kRoom && block.room >= 1 &&
        block.room <= static_cast<std::int32_t>(rooms.size()))
        return IsRoomDeadEnd(block.room);
    return IsBlockDeadEnd(block);
}

bool CRogueMap::IsDeadEnd(std::int32_t index) {
    return IsDeadEndBlock(index);
}

bool CRogueMap::IsDeadEndAt(std::int32_t x, std::int32_t y) {
    // Outside the plan is no dead end, so SearchPaths can probe past the edge without tests of its
    // own.
    if (x < 0 || y < 0 || x >= columns || y >= rows) return false;
    return IsDeadEndBlock(x + y * columns);
}

// Joins dead ends by turning empty blocks into passages, one path a round. Each change can make or
// remove dead ends elsewhere, so the links are derived again and the scan starts over. A round
// that changes something uses up at least one empty block, so the loop ends.
bool CRogueMap::FixDeadEnds() {
    bool again = true;
    while (again) {
        again = false;
        InitLinks();
        for (std::int32_t index = 0; index < static_cast<std::int32_t>(blocks.size()); ++index) {
            const Block& block = blocks[index];
            if (block.kind == kEmpty) continue;
            if (block.kind == kRoom &&
                (block.room < 1 || block.room > static_cast<std::int32_t>(rooms.size())))
                continue;
            // True for each block of a dead-end room, so if the first finds no path the later ones
            // are tried as starting points.
            if (!IsDeadEndBlock(index)) continue;
            const std::int32_t x = index % columns, y = index / columns;
            std::vector<std::vector<std::int32_t>> paths;
            // In order of preference: one block that meets another dead end, two blocks that do,
            // then any single empty block beside this one.
            FindPaths(x, y, 1, true, paths);
            if (paths.empty()) FindPaths(x, y, 2, true, paths);
            if (paths.empty()) FindPaths(x, y, 1, false, paths);
            if (paths.empty()) continue;
            // Drawn only when there is a path to choose, so a dead end that cannot be helped uses
            // no draw.
            const auto r = static_cast<std::size_t>(rnd());
            for (std::int32_t made : paths[r % paths.size()]) {
                blocks[made].kind = kPassage;
                blocks[made].room = -1;
            }
            again = true;
            break;
        }
    }
    return true;
}

// The start is not part of a path; each path lists the empty blocks to fill, as many as the depth.
void CRogueMap::FindPaths(std::int32_t x, std::int32_t y, std::int32_t depth, bool flag,
                          std::vector<std::vector<std::int32_t>>& out) {
    for (Block& block : blocks) block.mark = 0;
    std::vector<std::int32_t> path;
    SearchPaths(x, y, depth, flag, path, out);
}

void CRogueMap::SearchPaths(std::int32_t x, std::int32_t y, std::int32_t depth, bool flag,
                            std::vector<std::int32_t>& path,
                            std::vector<std::vector<std::int32_t>>& out) {
    // Keeps the search from entering a block twice. The last block of a path is never entered, so
    // it stays unmarked and can end several paths.
    if (at(x, y).mark != 0) return;
    --depth;
    at(x, y).mark = 1;
    // West, east, north, south.
    static constexpr int kOrder[4] = {kWest, kEast, kNorth, kSouth};
    for (int side : kOrder) {
        const std::int32_t nx = x + kDx[side], ny = y + kDy[side];
        if (nx < 0 || ny < 0 || nx >= columns || ny >= rows || at(nx, ny).kind != kEmpty) continue;
        path.push_back(nx + ny * columns);
        // The path has its full length. With the flag set it counts only if a dead end lies
        // straight ahead or on either side of its last block.
        if (depth == 0) {
            // Beside the neighbour: the two blocks across its axis.
            const std::int32_t px = kDy[side], py = kDx[side];
            if (!flag || IsDeadEndAt(x + 2 * kDx[side], y + 2 * kDy[side]) ||
                IsDeadEndAt(nx - px, ny - py) || IsDeadEndAt(nx + px, ny + py))
                out.push_back(path);
        } else {
            std::vector<std::int32_t> copy = path;
            SearchPaths(nx, ny, depth, flag, copy, out);
        }
        // Undoes the push, so the next side starts from the same path.
        path.pop_back();
    }
}

std::int32_t CRogueMap::Distance(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                 std::int32_t y2) {
    // A block that cannot be reached keeps INT32_MAX, which SetPass then takes as too far.
    for (Block& block : blocks) block.mark = INT32_MAX;
    RelaxDistance(x1, y1, 0);
    return at(x2, y2).mark;
}

void CRogueMap::RelaxDistance(std::int32_t x, std::int32_t y, std::int32_t d) {
    Block& block = at(x, y);
    // Goes on only where this way is shorter than the one found before. A block may be entered
    // several times, and the last mark left is the least number of steps.
    if (block.kind == kEmpty || block.mark <= d) return;
    block.mark = d;
    if (x >= 1 && block.links[kWest] != kClosed) RelaxDistance(x - 1, y, d + 1);
    if (x <= columns - 2 && block.links[kEast] != kClosed) RelaxDistance(x + 1, y, d + 1);
    if (y >= 1 && block.links[kNorth] != kClosed) RelaxDistance(x, y - 1, d + 1);
    if (y <= rows - 2 && block.links[kSouth] != kClosed) RelaxDistance(x, y + 1, d + 1);
}

bool CRogueMap::SetPass() {
    // Ends on a round that changed no block, so the links it leaves fit the final plan.
    FixDeadEnds();
    const auto dead = [this](std::int32_t index) { return IsDeadEndBlock(index); };
    // Decides one undecided side a round, together with its counterpart, until none is left. Dead
    // ends come first, because their one remaining side has to open.
    for (;;) {
        std::int32_t chosen = -1, first = -1, last_room = 0;
        for (std::int32_t index = 0; index < static_cast<std::int32_t>(blocks.size()); ++index) {
            const Block& block = blocks[index];
            if (block.kind == kRoom) {
                // Rooms are numbered in scan order of their top left blocks, so a number not above
                // the last one seen belongs to a room already looked at.
                if (block.room <= last_room) continue;
                last_room = block.room;
                if (CountRoomLinks(block.room, kUndecided) == 0) continue;
            } else if (std::none_of(std::begin(block.links), std::end(block.links),
                                    [](std::int32_t l) { return l == kUndecided; })) {
                continue;
            }
            if (first < 0) first = index;
            if (dead(index)) {
                chosen = index;
                break;
            }
        }
        if (chosen < 0) chosen = first;
        if (chosen < 0) break;

        // The chosen block of a room may have no undecided side itself, so the first block of the
        // room that has one acts for it.
        std::int32_t acting = chosen;
        if (blocks[chosen].kind == kRoom) {
            const Rect& r = rooms[blocks[chosen].room - 1];
            bool found = false;
            for (std::int32_t y = r.y; y < r.y + r.h && !found; ++y) {
                for (std::int32_t x = r.x; x < r.x + r.w && !found; ++x) {
                    const Block& b = at(x, y);
                    if (std::find(std::begin(b.links), std::end(b.links), kUndecided) !=
                        std::end(b.links)) {
                        acting = x + y * columns;
                        found = true;
                    }
                }
            }
        }
        Block& block = blocks[acting];
        const int side =
            static_cast<int>(std::find(std::begin(block.links), std::end(block.links), kUndecided) -
                             std::begin(block.links));
        const std::int32_t ax = acting % columns, ay = acting / columns;
        // Inside the plan and not empty, since InitLinks leaves a side undecided only towards such
        // a block.
        const std::int32_t neighbour_index = (ax + kDx[side]) + (ay + kDy[side]) * columns;
        Block& neighbour = blocks[neighbour_index];

        if (dead(chosen)) {
            block.links[side] = neighbour.kind;
            // Counts as closed for the neighbour. A passage with two closed sides, this one and
            // one undecided thus becomes a dead end itself and has its last side opened in turn,
            // which leads the way onwards.
            neighbour.links[opposite(side)] = kOpenedFromOther;
            continue;
        }
        // Closed on trial; if that splits the floor, the side is opened again without a draw.
        block.links[side] = kClosed;
        neighbour.links[opposite(side)] = kClosed;
        bool reopen = CountGroups() >= 2;
        if (!reopen) {
            bool tried = false;
            if (dead(acting) || dead(neighbour_index)) {
                tried = true;
                // A closure that makes a dead end is nearly always undone: with 20 blocks, in 39
                // cases of 40. In the remaining one the coin below still decides, so the side
                // stays closed about once in 80.
                reopen = rnd() % (2 * static_cast<std::int32_t>(blocks.size())) != 0;
            }
            if (!tried || !reopen) reopen = (rnd() & 1) != 0;
        }
        if (reopen) {
            block.links[side] = neighbour.kind;
            neighbour.links[opposite(side)] = block.kind;
        }
    }

    // Neighbours more than m steps apart get a direct link. On 5 x 4 blocks m is 5, so a way round
    // of 7 steps is cut short and one of 5 stays. Each new link already counts for the pairs
    // measured after it.
    const std::int32_t m = std::max(columns, rows);
    for (std::int32_t y = 0; y < rows; ++y) {
        for (std::int32_t x = 0; x < columns; ++x) {
            if (at(x, y).kind == kEmpty) continue;
            if (x + 1 < columns && at(x + 1, y).kind != kEmpty && Distance(x, y, x + 1, y) > m) {
                at(x, y).links[kEast] = at(x + 1, y).kind;
                at(x + 1, y).links[kWest] = at(x, y).kind;
            }
            if (y + 1 < rows && at(x, y + 1).kind != kEmpty && Distance(x, y, x, y + 1) > m) {
                at(x, y).links[kSouth] = at(x, y + 1).kind;
                at(x, y + 1).links[kNorth] = at(x, y).kind;
            }
        }
    }
    // Also leaves mark 1 on each non-empty block when the floor is connected; Save writes those
    // marks.
    if (CountGroups() != 1) return false;
    for (const Block& block : blocks)
        for (std::int32_t link : block.links)
            if (link == kUndecided) return false;
    return true;
}

}  // namespace vessik::ROGUE
