// The price table of levels: what raising a valet to a level, or an item's
// plus value to a value, costs. Built from the battle configuration on first
// use and kept until the game data's reset releases it.
#pragma once

#include <cstdint>
#include <vector>

namespace vessik::data {

// [0, price(1), ..., price(N)] with N = configuration integer 10 (default
// 99): price(N) = integer 11 (999999), price(k - 1) = trunc((price(k) x real
// 12 (1.0) + integer 13 (100)) / 10) x 10.
const std::vector<std::int32_t>& buildup_price_table();
// The price of plus value c: 0 below 1, price(c) up to N, price(N) above.
std::int32_t level_price(std::int32_t c);
// Drops the table; the next use builds it again (the reset).
void release_price_tables();

}  // namespace vessik::data
