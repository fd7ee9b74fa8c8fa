// Finds, classifications and level rules over the master tables, and small
// helpers of numbers and texts.
#include "data/records/table_queries.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

#include "core/text_conversion.h"
#include "data/records/text_table.h"
#include "data/rules/config.h"
#include "platform/win/byte_order.h"

namespace info {

namespace {
constexpr std::uint32_t kFloorSerialFirst = 0x25000000;
constexpr std::uint32_t kFloorSerialLast = 0x25FFFFFF;
constexpr std::uint32_t kRaceNoLowKey = 0x10020;
}  // namespace

bool skillinf_t::is_kind_6_10_11() const {
    const std::int32_t t = type();
    return t == 6 || t == 10 || t == 11;
}

namespace {
bool is_item_of_class(const skillinf_t& record, std::uint32_t class_id) {
    return record.type() >= 6 && record.type() <= 10 && record.class_id() == class_id;
}
}  // namespace

bool skillinf_t::is_item_21000060() const {
    return is_item_of_class(*this, 0x21000060);
}
bool skillinf_t::is_item_21000061() const {
    return is_item_of_class(*this, 0x21000061);
}
bool skillinf_t::is_item_21000063() const {
    return is_item_of_class(*this, 0x21000063);
}

bool skillinf_t::is_always_kind() const {
    switch (effect_kind()) {
        case 2:
        case 9:
        case 11:
        case 18:
        case 34:
            return true;
        case 4: {
            const conditioninf_t condition = conditioninf_by_id(param(0));
            return condition && (condition.flags() & 0x01) != 0;
        }
        case 8:
            return param(0) < 0 || param(1) < 0 || param(2) < 0;
        default:
            return false;
    }
}

skillinf_t skillinf_of(const std::uint8_t* record) {
    if (record == nullptr) return {};
    return skillinf_by_id(win::ReadLeI32(record));
}

floorinf_t floorinf_by_id_or_serial(std::int32_t id) {
    const auto key = static_cast<std::uint32_t>(id);
    if (key < kFloorSerialFirst || key > kFloorSerialLast) return floorinf_by_id(id);
    for (const floorinf_t floor : floor_table().records())
        if (floor.serial() == key) return floor;
    return {};
}

std::uint32_t raceno_value(std::int32_t race) {
    const std::uint64_t key = std::uint64_t{static_cast<std::uint32_t>(race)} << 32 | kRaceNoLowKey;
    const racenoinf_t record = raceno_table().find(key);
    return record ? record.value() : 0;
}

std::int32_t levelinf_exp(std::int32_t n) {
    if (n < 1) return 0;
    const record_range_t<levelinf_t> levels = level_table().records();
    if (static_cast<std::size_t>(n) >= levels.size())
        return std::numeric_limits<std::int32_t>::max();
    return levels[static_cast<std::size_t>(n)].exp();
}

std::int32_t item_category(const skillinf_t& record) {
    switch (record.type()) {
        case 6:
            return 6;
        case 7: {
            const std::uint32_t bits = record.item_flags() & 0x1Fu;
            if (bits != 0) return std::countr_zero(bits) + 1;
            break;
        }
        case 8:
            return 7;
        case 9:
            return 8;
        default:
            break;
    }
    switch (record.class_id()) {
        case 0x21000020:
            return 1;
        case 0x21000021:
            return 2;
        case 0x21000022:
            return 3;
        case 0x21000023:
            return 4;
        case 0x21000024:
            return 5;
        case 0x21000030:
            return 7;
        case 0x21000040:
        case 0x21000080:
        case 0x21000081:
            return 8;
        case 0x21000050:
            return 6;
        case 0x21000060:
            return 9;
        case 0x21000061:
            return 10;
        case 0x21000062:
            return 11;
        case 0x21000063:
            return 12;
        default:
            return 13;
    }
}

std::int32_t flag_level(const std::uint8_t* record) {
    const std::uint8_t second = record[1];
    if (second & 0x02) return 2;
    return second != 0 ? 1 : 0;
}

bool condition_mask_t::matches(std::uint8_t mask, std::uint8_t s0, std::uint8_t s1) {
    if ((mask & 0x7E) == 0) return true;
    bool any = false;
    if (mask & 0x02) any = any || (s0 & 0x01);
    if (mask & 0x04) any = any || (s0 & 0x02);
    if (mask & 0x08) any = any || (s1 & 0x01);
    if (mask & 0x10) any = any || (s1 & 0x02);
    if (mask & 0x20) any = any || (s1 & 0x04) || (s0 & 0x0C);
    return (mask & 0x01) ? any : !any;
}

std::vector<record_entry_t> entries_for_level(std::int32_t master_id, std::int32_t level,
                                              std::int32_t reach) {
    std::vector<record_entry_t> entries;
    if (master_id == 0) return entries;
    const masterinf_t master = master_table().find(master_id);
    if (!master) return entries;
    entries.reserve(10);
    for (std::uint32_t k = 0; k < 10; ++k) {
        const auto skill = static_cast<std::int32_t>(master.learn_skill(k));
        if (skill == 0) continue;
        const std::int32_t from = master.learn_from(k);
        const std::int32_t to = master.learn_to(k);
        const std::int32_t needed = from == 32767 ? to : 32767;
        if ((from <= level && level < to) || reach >= needed)
            entries.push_back({skillinf_by_id(skill).bytes(), 0, 1});
    }
    return entries;
}

const std::uint16_t* first_at_least(std::int32_t value, const std::array<std::uint32_t, 6>& cells,
                                    const std::uint16_t* fallback) {
    for (const std::uint32_t& cell : cells) {
        const auto threshold = static_cast<std::uint16_t>(cell);
        if (threshold == 0) break;
        if (threshold >= value) return reinterpret_cast<const std::uint16_t*>(&cell) + 1;
    }
    return fallback;
}

}  // namespace info

namespace vessik::data {

level_t level_t::make(std::int32_t level, std::int32_t cap) {
    level_t record;
    record.set_level(level, cap, 0);
    return record;
}

void level_t::fix_exp(std::int32_t reset) {
    if (reset == 1) exp = 0;
    const std::int32_t lo = info::levelinf_exp(level);
    const std::int32_t hi = info::levelinf_exp(level + 1);
    const std::int32_t top = std::max(lo, hi - 1);
    exp = std::clamp(exp, lo, top);
    best = std::max(best, level);
}

level_t::change_t level_t::set_level(std::int32_t new_level, std::int32_t cap, std::int32_t reset) {
    const std::int32_t old_level = level;
    const std::int32_t old_best = best;
    if (new_level < 1) {
        level = 1;
        exp = 0;
    } else {
        new_level = std::min(new_level, cap);
        if (new_level != old_level) {
            level = new_level;
            fix_exp(reset);
        } else if (reset != 0) {
            fix_exp(reset);
        }
    }
    if (old_best < level) {
        best = level;
        return {2, old_best, level};
    }
    if (level > old_level) return {1, old_best, best};
    if (level < old_level) return {-1, old_best, best};
    return {};
}

std::int32_t level_for_exp(std::int32_t exp) {
    const std::size_t count = info::level_table().size();
    // The first record whose threshold exceeds the experience.
    std::size_t low = 0;
    std::size_t high = count;
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (info::levelinf_exp(static_cast<std::int32_t>(mid)) > exp)
            high = mid;
        else
            low = mid + 1;
    }
    return std::max<std::int32_t>(static_cast<std::int32_t>(low) - 1, 1);
}

std::int32_t level_cap(std::int32_t kind, std::int32_t fallback) {
    if (kind == 0) return battle_config().get_int(6, fallback);
    if (kind == 2) return 32767;
    return battle_config().get_int(8, fallback);
}

}  // namespace vessik::data

const char* hex_id_text(std::int32_t id) {
    static std::mutex lock;
    static char buffers[8][64];
    static std::uint32_t next = 0;
    const std::lock_guard<std::mutex> guard(lock);
    char* buffer = buffers[next];
    next = (next + 1) % 8;
    std::snprintf(buffer, sizeof buffers[0], "0x%08x", static_cast<unsigned>(id));
    return buffer;
}

const char* id_text(std::int32_t id) {
    const std::uint32_t top = static_cast<std::uint32_t>(id) >> 24;
    const std::int32_t number = top == 0x26 || top == 0x29 || top == 0x2A ? id & 0xFFFFFF : id;
    const auto& text = vessik::data::text_table().get(/*group=*/1, number);
    return text.empty() ? hex_id_text(id) : text.c_str();
}

const char* equip_slot_name(std::int32_t slot) {
    switch (slot) {
        case 0:
            return "none";
        case -1:
            return "seal";
        case 2:
            return "weapon_not_use";
        case 22:
            return "protect_not_use";
        default:
            break;
    }
    // (text number, alternative) in the interface texts; alternative -1 is a single text.
    std::int32_t number = 0;
    std::int32_t variant = 0;
    if (slot == 1 || (slot >= 3 && slot <= 9)) {
        number = 256 + slot, variant = 5;
    } else if (slot == 19) {
        number = 258, variant = 5;
    } else if (slot == 21 || (slot >= 23 && slot <= 29)) {
        number = 236 + slot, variant = 10;
    } else if (slot == 39) {
        number = 258, variant = 10;
    } else if (slot == 41) {
        number = 269, variant = 0;
    } else {
        return hex_id_text(slot);
    }
    const auto& text = vessik::data::text_table().get_variant(/*group=*/0, number, variant);
    return text.empty() ? hex_id_text(slot) : text.c_str();
}

std::string string_from_nullable(const char* text) {
    return text == nullptr ? std::string() : std::string(text);
}

std::wstring wide_from_narrow(const char* text, std::int32_t length) {
    if (text == nullptr) return {};
    if (length < 0) length = static_cast<std::int32_t>(std::strlen(text));
    return text_conversion_detail::narrow_to_wide(text, length);
}

double float_next_below(double x) {
    if (std::isnan(x)) return x;
    if (x == 0.0) return -std::numeric_limits<double>::denorm_min();
    if (x < 0.0 && !std::isfinite(x)) return x;
    return std::nextafter(x, -std::numeric_limits<double>::infinity());
}

std::array<float, 2> polar_vector(float angle, float length) {
    return {std::cos(angle) * length, std::sin(angle) * length};
}
