/*
 * Builds small nodes and records for the act layer and answers questions about positions, floor
 * cells, units and skills. The functions keep no state of their own between calls, so they need no
 * call order; the defeat line alone reads the shared text table. Floor queries go through one
 * bounds-checked lookup that turns a position off the floor into an ordinary record, and direction
 * queries reduce to one angle handed to the dungeon grid.
 */
#include "battle/acts/act_helpers.h"

#include <cmath>
#include <numbers>
#include <string>

#include "battle/units/unit_object.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"

namespace vessik::battle::act {

namespace {

// Text ids of the defeat line.
constexpr std::int32_t kTextObjectDefeated = 141;
constexpr std::int32_t kTextDefeatedBy = 244;
constexpr std::int32_t kTextRemoved = 106;
constexpr std::int32_t kTextDefeated = 107;

// btUnit byte 0x46 bit 0x02: a loot object.
constexpr std::uint8_t kLootObjectBit = 0x02;

// The name of a unit kind (text group 1) as wide text.
std::wstring kind_name(std::int32_t kind) {
    return data::text_from_cstr(data::text_table().get(1, kind).c_str());
}

}  // namespace

std::shared_ptr<driver::stopper_t> make_stopper(const driver::node_ptr& node) {
    // The stopper is given a weak reference, so watching the node does not keep it alive.
    return std::make_shared<driver::stopper_t>(std::vector<std::weak_ptr<driver::node_t>>{node});
}

std::shared_ptr<driver::stopper_t> make_empty_stopper() {
    return std::make_shared<driver::stopper_t>(std::vector<std::weak_ptr<driver::node_t>>{});
}

std::shared_ptr<int> make_token() {
    return std::make_shared<int>(0);
}

double user_move_time(const action_t& action) {
    const stratum::float_point_t from = stratum::grid_rect_center(action.user.cell);
    const stratum::float_point_t to = stratum::grid_rect_center(action.user.home);
    const double distance = std::hypot(double{to.x} - from.x, double{to.y} - from.y);
    // Written as a negated comparison so that a NaN distance also gives 0.0. Centres 3 cells apart
    // in x and 4 in y are 5 cells apart, which gives 5 / 5.0 * 0.5 = 0.5 seconds.
    if (!(distance > 0.0)) return 0.0;
    return distance / 5.0 * 0.5;
}

basic_string_t<char> defeat_text(const fallen_t& entry, const action_t& action) {
    data::text_table_t& texts = data::text_table();
    // Tested first, so a loot object gets its own line whatever fate2 says; an entry without a
    // record skips this test.
    if (entry.info && (entry.info.flags70() & kLootObjectBit) != 0)
        return texts.plain(kTextObjectDefeated).set_unit(entry.kind, data::kColourUnit).to_text();
    if (entry.fate2 == 2) {
        const detail::pre_unit_t* defeater = &action.user;
        // The cast gives null when the view is not a user_t, and the action's user then stays the
        // defeater, as it does when the user's own entry names none.
        if (const auto* user = dynamic_cast<const user_t*>(entry.view); user && user->defeater)
            defeater = user->defeater.get();
        // The defeating unit's colour goes in as text, ahead of its name.
        const std::wstring colour =
            (defeater->flags & 0xFFu) != 0 ? data::kColourLeadUnit : data::kColourUnit;
        const std::wstring name = colour + kind_name(defeater->kind);
        return texts.plain(kTextDefeatedBy)
            .set_unit(entry.kind, data::kColourUnit)
            .set_slot(data::kSlotText, name.c_str())
            .to_text();
    }
    // A fate2 of 2 has already returned, so the plain defeat line is left for values below 2.
    const std::int32_t id = entry.fate2 >= 3 ? kTextRemoved : kTextDefeated;
    return texts.plain(id).set_unit(entry.kind, data::kColourUnit).to_text();
}

// The result is not limited to the range c to d: with a = 0, b = 10, c = 100 and d = 200, x = 5
// gives 150 and x = 20 gives 300. The a == b test avoids a division by zero and lands on d.
float linear_remap(float x, float a, float b, float c, float d) {
    if (c == d) return c;
    const float t = a == b ? 1.0f : (x - a) / (b - a);
    return c + (d - c) * t;
}

// The upper bound is tested first, so it wins for a v above both bounds if they are crossed. A NaN
// fails both comparisons and comes back unchanged.
float clamp_float(float v, float lo, float hi) {
    if (v > hi) return hi;
    if (lo > v) return lo;
    return v;
}

float vector_length(float x, float y) {
    return std::sqrt(x * x + y * y);
}

std::pair<float, float> to_polar(float x, float y) {
    return {std::atan2(y, x), vector_length(x, y)};
}

std::int32_t dir8_from_vector(float x, float y) {
    // The zero vector must leave here, because atan2(0, 0) is 0 and would read as east.
    if (x == 0.0f && y == 0.0f) return stratum::kNoDir;
    // A NaN component gives a NaN angle, which has no direction.
    return stratum::dir_from_angle(std::atan2(y, x) + std::numbers::pi_v<float> / 2.0f);
}

std::int32_t dir8_from_offset(std::int32_t x, std::int32_t y) {
    return dir8_from_vector(static_cast<float>(x), static_cast<float>(y));
}

const floor_cell_t& floor_cells_t::at(stratum::point_t pos) const {
    // Negative coordinates must be refused before the casts below, which would turn them into huge
    // indexes.
    if (pos.x < 0 || pos.y < 0 || pos.x >= width || pos.y >= height) return outside;
    const std::size_t index = static_cast<std::size_t>(pos.x) +
                              static_cast<std::size_t>(pos.y) * static_cast<std::size_t>(width);
    // A cell list shorter than width * height also falls back to the outside record. With width
    // 10, position (3, 2) reads index 23.
    return index < cells.size() ? cells[index] : outside;
}

bool cell_is_wall(const floor_cells_t& floor, stratum::point_t pos) {
    // Positions off the floor count as walls unless the holder changed the outside record, whose
    // default kind is 1.
    return floor.at(pos).kind == 1;
}

bool cell_is_free(const floor_cells_t& floor, stratum::point_t pos) {
    const floor_cell_t& cell = floor.at(pos);
    return cell.kind != 1 && cell.value <= 0;
}

bool rect_overlaps(const rect_t& a, const rect_t& b) {
    // Spans 0 to 4 and 4 to 8 do not overlap, since 4 < 4 fails. A zero-width span strictly inside
    // another still counts as overlapping.
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

bool unit_alive(const unit::unit_t& unit) {
    // HP can be fractional, so a unit left with 0.4 is not alive here.
    return unit.hp() >= 1.0;
}

bool unit_out_of_sight(const unit::unit_t& unit) {
    // Builds a temporary pre_unit_t to read one flag, so the answer follows the same rule as the
    // unit records carried by actions.
    return detail::pre_unit_t(unit).out_of_sight;
}

bool unit_not_concealed(const unit::unit_t& unit) {
    return !detail::pre_unit_t(unit).concealed;
}

bool skill_bit_39_or_6(const info::skillinf_t& skill) {
    const std::uint64_t word = skill.flag_word();
    return (word >> 39 & 1u) != 0 || (word >> 6 & 1u) != 0;
}

std::int32_t skill_two_bit_code(const info::skillinf_t& skill) {
    const std::uint64_t word = skill.flag_word();
    // The two bits form a number from 0 to 3; bit 37 alone gives 2.
    return static_cast<std::int32_t>((word >> 36 & 1u) + 2 * (word >> 37 & 1u));
}

std::uint32_t skill_range_id(const info::skillinf_t& skill) {
    const auto id = static_cast<std::uint32_t>(skill.target_range_id());
    if (id == 0x220000F6 || id == 0x220000F7 || id == 0x220000FD) return 0x220000F0;
    return id;
}

std::uint8_t set_three_flags(std::uint8_t byte, bool b1, bool b2) {
    // Bits 1 and 2 are cleared first so that a false argument removes an old setting: 0xFF with b1
    // false and b2 true becomes 0xF9, then 0xFD.
    byte = static_cast<std::uint8_t>((byte & ~0x06u) | 0x01u);
    if (b1) byte |= 0x02;
    if (b2) byte |= 0x04;
    return byte;
}

hp_ex make_hp_ex(double hp_before, double hp_after, double reference, double total,
                 std::int32_t tag) {
    return {hp_before, hp_after, reference, total, false, tag};
}

hp_ex make_hp_ex(double hp_before, double hp_after, double reference, double total) {
    return {hp_before, hp_after, reference, total, false, 0};
}

std::unique_ptr<extra_results_t> make_extra_results() {
    return std::make_unique<extra_results_t>();
}

std::shared_ptr<Interface::warp_t> make_action_warp(
    std::int32_t value, const std::shared_ptr<Interface::warp_description_t>& destination) {
    // This must come before the destination's id word is read below; callers get an empty pointer
    // for an action that does not warp.
    if (!destination) return nullptr;
    auto warp = std::make_shared<Interface::warp_t>();
    warp->serial = value;
    warp->unit = destination->word;
    warp->description = destination;
    warp->returns = 1;
    return warp;
}

}  // namespace vessik::battle::act
