// The game style globals.
#include "data/rules/game_style.h"

#include <algorithm>

namespace vessik::data {
namespace {

// One style shared by the program: readers get a const reference that follows later changes, and
// the functions below do the writing.
game_style_t g_style;

}  // namespace

const game_style_t& game_style() {
    return g_style;
}

void set_game_style(std::int32_t style, std::int32_t maze_rank, std::int32_t param, bool flag) {
    g_style.game_style = style;
    // A negative rank becomes 0 in style 0 and 1 in the other styles.
    const std::int32_t rank = maze_rank > 3 ? 3 : std::max(maze_rank, style != 0 ? 1 : 0);
    g_style.maze_rank = rank;
    // With the flag, ranks 1, 2 and 3 become -1, 0 and 1.
    g_style.maze_rank_adjusted = rank != 0 && flag ? rank - 2 : rank;
    g_style.maze_param = param;
    g_style.maze_flag = flag ? 1 : 0;
    g_style.style_valid = 1;
}

void reset_game_style() {
    g_style = game_style_t{};
    g_style.style_valid = 1;
}

void clear_game_style_for_testing() {
    g_style = game_style_t{};
}

std::string style_name(std::int32_t style) {
    static const char* const kNames[] = {"Normal", "Kaerazu", "_rouge", "Kodoku"};
    if (style >= 0 && style < 4) return kNames[style];
    return std::to_string(style);
}

}  // namespace vessik::data
