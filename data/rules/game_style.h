// The game style of the current run and its setter: the style (0 "Normal",
// 1 "Kaerazu", 2 "_rouge", 3 "Kodoku"), the maze rank 0 to 3 with its
// adjusted form, and the parameter and flag stored with them. Saved under
// "inf" and restored through the setter. Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace vessik::data {

struct game_style_t {
    std::int32_t game_style = 0;
    std::int32_t maze_rank = 0;
    // maze_rank, or maze_rank - 2 when the flag is set and the rank is not 0.
    std::int32_t maze_rank_adjusted = 0;
    std::int32_t maze_param = 0;
    std::uint8_t maze_flag = 0;
    std::uint8_t style_valid = 0;  // 1 once set (and after a reset)
};

const game_style_t& game_style();
// A rank above 3 is 3; a non-zero style raises rank 0 to 1.
void set_game_style(std::int32_t style, std::int32_t maze_rank, std::int32_t param, bool flag);
// The reset for a new game: all 0, style_valid 1.
void reset_game_style();
// The program's start: no style set yet, style_valid 0 (tests).
void clear_game_style_for_testing();
// "Normal", "Kaerazu", "_rouge", "Kodoku", or the style in decimal.
std::string style_name(std::int32_t style);

}  // namespace vessik::data
