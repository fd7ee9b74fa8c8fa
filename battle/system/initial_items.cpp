// Initial floor items: counts and their reduction, rare draws, fixed items
// and the category lotteries.
#include "battle/system/initial_items.h"

#include <array>
#include <optional>
#include <vector>

#include "battle/system/floor_records.h"
#include "battle/system/reference_floors.h"
#include "battle/system/system.h"
#include "battle/units/floor_items.h"
#include "battle/units/spawn_cells.h"
#include "data/records/master_tables.h"
#include "data/rules/game_mode.h"
#include "data/rules/random_picks.h"
#include "data/save/data_store.h"

namespace vessik::battle {
namespace {

using counts_t = std::array<std::int32_t, 14>;
using lottery_t = Xorshift::weighted_list_t<info::unitinf_t>;

constexpr std::array<std::int32_t, 2> kSecondRareTable = {0x0620000A, 0x0620000B};

// A uniform index below m from the engine's 32-bit values, redrawing the
// values past the last whole multiple.
std::uint32_t uniform_below(engine64_t& engine, std::uint32_t m) {
    // Values in the last, incomplete block of m are redrawn so that no index is favoured. For m =
    // 3 only 0xFFFFFFFF is rejected; for m = 4 the second test holds, as 2^32 divides evenly, and
    // the first value is taken. The caller must pass an m above 0.
    constexpr std::uint32_t q = 0xFFFFFFFFu;
    for (;;) {
        const std::uint32_t v = engine.next();
        if (v / m < q / m || q % m == m - 1) return v % m;
    }
}

std::int32_t category_sum(const counts_t& counts) {
    std::int32_t sum = 0;
    // Starts at 1 because entry 0 holds the floor's total, not a category.
    for (std::size_t k = 1; k < counts.size(); ++k) sum += counts[k];
    return sum;
}

// The tickets of the categories: `few_first` gives categories 1 to 5 and 7
// one ticket; the others get three for a count above 1, two for a count of
// 1.
std::vector<std::size_t> tickets(const counts_t& counts, bool few_first) {
    // Each ticket is a category number, so the odds follow how often it is repeated. Categories
    // with no count get no ticket and therefore cannot be drawn below 0. Without `few_first`,
    // counts of 4 for category 1 and 1 for category 8 give 1, 1, 1, 8, 8; with it, category 1 has
    // a single ticket.
    std::vector<std::size_t> out;
    for (std::size_t k = 1; k < counts.size(); ++k) {
        if (counts[k] <= 0) continue;
        const bool protected_kind = few_first && (k <= 5 || k == 7);
        const int n = protected_kind ? 1 : (counts[k] > 1 ? 3 : 2);
        out.insert(out.end(), static_cast<std::size_t>(n), k);
    }
    return out;
}

// Brings the category counts down to the total.
void reduce(system_t& system, counts_t& counts) {
    const std::int32_t total = counts[0];
    const std::uint32_t number = system.floor_desc.word & 0xFFFFu;
    if (number >= 1 && number <= 3 && floor_type(system.floor_desc.word) == kNormalFloor) {
        // Passes of single draws, each taking one from a category, until the
        // sum is within the total: a pass draws once at least and ends when
        // fewer than two tickets are left.
        std::int32_t sum = category_sum(counts);
        // Takes the counts 2 for category 1 and 1 for category 6 with a total of 1: the tickets
        // are 1, 6, 6. If a 6 is drawn, its count reaches 0 and both its tickets go, which ends
        // the pass with one ticket left. The sum is still 2, so a new pass starts with the ticket
        // 1 and brings it to 1.
        while (sum > total) {
            std::vector<std::size_t> list = tickets(counts, true);
            if (list.empty()) return;  // a total below 0 is never reached
            do {
                const std::size_t at =
                    static_cast<std::uint32_t>(system.rtrap.next()) % list.size();
                const std::size_t category = list[at];
                --counts[category];
                --sum;
                // A category that reaches 0 loses its remaining tickets at once, otherwise a later
                // draw of this pass would make the count negative. Other categories lose just the
                // ticket drawn.
                if (counts[category] == 0)
                    std::erase(list, category);
                else
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
            } while (list.size() >= 2 && sum > total);
        }
        return;
    }
    // The shuffle draws from this copy, so the battle's own rtrap advances only by the one draw
    // per removed item. The copy is made once and keeps advancing from round to round.
    engine64_t copy = system.rtrap;
    for (;;) {
        std::vector<std::size_t> list = tickets(counts, false);
        // The empty-list test also keeps the modulo below from dividing by 0.
        if (category_sum(counts) <= total || list.empty()) return;
        // Swaps each position with a uniformly chosen one at or before it, which gives every order
        // the same chance.
        for (std::size_t i = 1; i < list.size(); ++i) {
            const std::size_t j = uniform_below(copy, static_cast<std::uint32_t>(i + 1));
            if (j != i) std::swap(list[i], list[j]);
        }
        const std::size_t at = static_cast<std::uint32_t>(system.rtrap.next()) % list.size();
        --counts[list[at]];
    }
}

// Lays items one by one from a single candidate list, so the cells are looked up once for the
// whole floor. It holds references to the system and the floor record, which must outlive it.
// `laid` is set once any item has really been added and is never cleared.
struct placer_t {
    system_t& system;
    const info::floorinf_t& floor;
    std::vector<stratum::grid_no> cells;
    bool laid = false;

    void place(const info::unitinf_t& record) {
        stratum::point_t position = stratum::kNonePoint;
        std::int32_t facing = 4;
        // Without a position the item is given up before the acquisition engines are touched.
        if (!place_at_candidates(system, record, position, facing, cells, 0.0)) return;
        data::item_t item;
        item.id = record.id();
        item.master = record.bytes();
        const std::int32_t kind = record.kind();
        const bool equipment = kind >= 7 && kind <= 9;
        item.flags = equipment ? data::kItemEquipment : 0;
        item.count_or_owner = equipment ? 0 : 1;
        // Kinds 6, 10 and 11 take their count from the record instead of the 1 set above.
        if (kind == 6 || kind == 10 || kind == 11) item.count_or_owner = record.quantity();

        // The rolls work on copies of the battle's engines. They must be stored back below, or the
        // next item would repeat the same random values.
        data::equipment_engines_t engines = acquisition_engines(system);
        data::identify_map_t* map = &data::dungeon_instance().change().identify.get();
        // Kinds 7 to 9 are not the only ones rolled here: whatever is not 6, 10 or 11 takes this
        // branch.
        if (kind != 6 && kind != 10 && kind != 11 && floor) {
            data::drop_context_t drop;
            drop.floor_level = floor.level();
            drop.floor_serial = floor.serial();
            drop.difficulty = system.difficulty.id();
            drop.identify_map = map;
            item.roll_equipment(drop, engines, 0, 0);
        } else {
            item.decide_identified(0, 0, {map, &engines.identify, &engines.identify_streak});
        }
        store_acquisition_engines(system, engines);
        if (add_item(system, record, {position.x, position.y}, kInitialItem, item, nullptr).object)
            laid = true;
    }
    void place_id(std::int32_t id) {
        if (const info::unitinf_t record = info::find_unitinf(id)) place(record);
    }
};

void rare_draw(system_t& system, placer_t& placer, double p, std::size_t state,
               const std::int32_t* table, std::uint32_t size) {
    // Written as a negation so that a chance that is not a number also stops here, before the
    // saved streak is touched.
    if (!(p > 0.0)) return;
    data::drop_roll_t& roll = data::sections().rdrp.change().rolls[state];
    Xorshift::streak_state_t streak{roll.flag, roll.counter};
    const bool yes = Xorshift::streak_chance(streak, p, roll.engine);
    // The streak is written back after a miss as well, because the next chance depends on it.
    // ritem is drawn from only on a success.
    roll.flag = streak.last;
    roll.counter = streak.streak;
    if (yes) placer.place_id(table[uniform_below(system.ritem, size)]);
}

}  // namespace

std::int32_t item_category(const info::unitinf_t& record) {
    switch (record.kind()) {
        case 6:
            return 6;
        case 8:
            return 7;
        case 9:
            return 8;
        case 7:
            // The lowest set bit decides: an equip type of 0b0110 gives category 2. With none of
            // the five bits set, the model id below decides instead.
            for (std::int32_t bit = 0; bit < 5; ++bit)
                if ((record.equip_type() & (1u << bit)) != 0) return bit + 1;
            break;
        default:
            break;
    }
    const std::uint32_t type = record.model_id();
    // Model 0x21000022 lies 2 above the base and so becomes category 3.
    if (type >= 0x21000020u && type <= 0x21000024u)
        return static_cast<std::int32_t>(type - 0x21000020u) + 1;
    switch (type) {
        case 0x21000050u:
            return 6;
        case 0x21000030u:
            return 7;
        case 0x21000040u:
        case 0x21000080u:
        case 0x21000081u:
            return 8;
        case 0x21000060u:
            return 9;
        case 0x21000061u:
            return 10;
        case 0x21000062u:
            return 11;
        case 0x21000063u:
            return 12;
        default:
            return 13;
    }
}

data::equipment_engines_t acquisition_engines(const system_t& system) {
    data::equipment_engines_t engines;
    engines.append = system.racqs[0];
    engines.mark = system.racqs[1];
    engines.seal = system.racqs[2];
    // This index order must match the one in store_acquisition_engines, or the engines would trade
    // places with every item laid.
    engines.identify = system.racqs[3];
    return engines;
}

void store_acquisition_engines(system_t& system, const data::equipment_engines_t& engines) {
    system.racqs = {engines.append, engines.mark, engines.seal, engines.identify};
}

bool add_initial_items(system_t& system, bool every_item) {
    const info::floorinf_t floor = item_floor(system);
    if (!floor) return false;
    counts_t counts{};
    // Fills entries 0 to 12 only. Entry 13 stays 0, which is why items of category 13 are not laid
    // from the drop list.
    for (std::uint32_t k = 0; k < 13; ++k) {
        const std::int32_t low = floor.item_count_low(k), high = floor.item_count_high(k);
        // ritem is drawn from only when the range is open; equal or reversed bounds give the low
        // one.
        std::int32_t count = every_item
                                 ? std::max(low, high)
                                 : (low < high ? Xorshift::pick(system.ritem, low, high) : low);
        counts[k] = std::max(count, 0);
    }
    if (!every_item) {
        // A total of 0 ends the whole step, so the rare draws and fixed items below are skipped
        // too.
        if (counts[0] <= 0) return false;
        if (category_sum(counts) > counts[0]) reduce(system, counts);
    }

    placer_t placer{system, floor, pick_spawn_cell(system, 1, false, false, true, std::nullopt)};
    const auto selector = static_cast<std::uint32_t>(dungeon_rank_of(floor.serial()));
    // State indices 0 and 1 give the two rare draws separate saved streaks.
    rare_draw(system, placer, system.difficulty.first_rare_chance(selector), 0,
              kFirstRareItems.data(), kFirstRareItems.size());
    rare_draw(system, placer, system.difficulty.second_rare_chance(selector), 1,
              kSecondRareTable.data(), kSecondRareTable.size());

    const std::int32_t difficulty = system.difficulty.id();
    const std::int32_t level = system.floor_desc.level;
    for (const std::uint32_t id : info::drop_other_candidates(difficulty, level))
        placer.place_id(static_cast<std::int32_t>(id));

    const info::drop_weights_t list = info::drop_list_for(difficulty, level);
    if (every_item) {
        for (const auto& entry : list.entries) {
            const info::unitinf_t record =
                info::find_unitinf(static_cast<std::int32_t>(entry.value));
            // The counts act only as switches here; they were not reduced to the total.
            if (record && counts[static_cast<std::size_t>(item_category(record))] > 0)
                placer.place(record);
        }
        return placer.laid;
    }
    std::array<lottery_t, 14> lotteries;
    for (const auto& entry : list.entries) {
        const info::unitinf_t record = info::find_unitinf(static_cast<std::int32_t>(entry.value));
        if (!record) continue;
        lottery_t& lottery = lotteries[static_cast<std::size_t>(item_category(record))];
        lottery.entries.push_back({entry.weight, record});
        lottery.sum += entry.weight;
    }
    for (std::size_t category = 1; category <= 13; ++category) {
        const lottery_t& lottery = lotteries[category];
        // Picks leave the lottery unchanged, so an item can come up repeatedly. A category without
        // entries lays nothing, whatever its count.
        for (std::int32_t k = 0; k < counts[category] && !lottery.entries.empty(); ++k)
            placer.place(Xorshift::pick_weighted(system.ritem, lottery.entries, lottery.sum));
    }
    return placer.laid;
}

bool BTL_AddInitialItem() {
    system_t* system = current_system();
    return system != nullptr && add_initial_items(*system, false);
}

}  // namespace vessik::battle
