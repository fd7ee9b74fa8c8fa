// The floor change and the floor load of the battle system.
#include "battle/system/floor_change.h"

#include <algorithm>
#include <string>

#include "battle/system/system.h"
#include "data/records/master_tables.h"
#include "data/rules/config.h"
#include "data/rules/game_style.h"
#include "data/rules/random_picks.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace vessik::battle {
namespace {

// The dungeon record's fields the floor change writes.
void reset_floor_summons(data::dungeon_t& record) {
    // _BTL_NextFloor runs this before it looks at the floor word, so the counts restart even when
    // the change then fails or only alters the floor's type.
    record.valets_summoned = 0;
    record.summons = 0;
}
void store_monster_origin(data::dungeon_t& record, std::int32_t serial) {
    // Keeps the serial of the floor the monster floor was drawn on; the serial progress value
    // itself is not moved by that change.
    record.value2 = static_cast<std::uint32_t>(serial);
}

// Progress values are signed, so the word is stored by its bit pattern and cast back to unsigned
// wherever it is read.
void store_word(std::uint32_t word) {
    data::set_ivalue(kFloorWordVar, static_cast<std::int32_t>(word));
}

// On a normal floor with the second flag: the monster request, or the
// chance of configuration 84 drawn from the dungeon record's engine.
bool monster_floor_follows() {
    // A pending request decides without a draw, which leaves the dungeon record's engine where it
    // was. The same holds below for a chance of 1 or more and of 0 or less.
    if (data::ivalue_at(kMonsterRequestVar) != 0) return true;
    const double p = battle_config().get_real(84, 0.5);
    if (p >= 1.0) return true;
    if (p <= 0.0) return false;
    // With the default 0.5, a draw of 0.3 gives a monster floor and a draw of 0.5 does not.
    return p > Xorshift::canonical(data::dungeon_instance().change().stream(1));
}

}  // namespace

bool enter_floor_record(const info::floorinf_t& record) {
    std::uint32_t word = record.floor_word();
    // The two rewrites run in this order on purpose of the result: in a run with a maze rank above
    // 0, a boss floor that allows rest turns into a rest floor with kPreBoss here and straight
    // back into a boss floor without it below. Otherwise the rest floor stands, and _BTL_NextFloor
    // later turns it into the boss floor under the same serial.
    if (floor_type(word) == kBossFloor && (word & kNoRest) == 0)
        word = with_floor_type(word, kRestFloor) | kPreBoss;
    if (floor_type(word) == kRestFloor && data::game_style().maze_rank > 0)
        word = with_floor_type(word, kBossFloor) & ~kPreBoss;
    data::set_ivalue(kFloorLevelVar, record.level());
    data::set_ivalue(kFloorSerialVar, record.id());
    store_word(word);
    // A request outlives the entry only when the record itself is a monster floor.
    if (floor_type(word) != kMonsterFloor) data::set_ivalue(kMonsterRequestVar, 0);
    return true;
}

// The cases are tried in order: event floor, monster or staying boss floor, rest to boss, event to
// normal, then the next record. Until that last step only the type within the word changes, while
// serial and level stay.
bool _BTL_NextFloor(bool first, bool second, bool third) {
    const std::int32_t serial = data::ivalue_at(kFloorSerialVar);
    std::uint32_t word = static_cast<std::uint32_t>(data::ivalue_at(kFloorWordVar));
    const std::int32_t continuation = data::ivalue_at(kContinuationVar);
    // The continuation is used up by this call whichever case applies, so it is read first and
    // cleared before the early returns.
    data::set_ivalue(kContinuationVar, 0);
    reset_floor_summons(data::dungeon_instance().change());
    if (word == 0) return false;
    if (third) {
        store_word(with_floor_type(word, kEventFloor));
        return true;
    }
    if (second) {
        // When the lottery fails, a normal floor falls through to the search for the next record;
        // types other than normal and boss ignore the second flag.
        if (floor_type(word) == kNormalFloor) {
            if (monster_floor_follows()) {
                store_word(with_floor_type(word, kMonsterFloor));
                store_monster_origin(data::dungeon_instance().change(), serial);
                return true;
            }
        } else if (floor_type(word) == kBossFloor) {
            data::set_ivalue(kMonsterRequestVar, 0);
            return true;
        }
    }
    // The boss floor shares its record with the rest floor before it, so only the word changes.
    // With the first flag set, the rest floor falls through and the whole record is left behind.
    if (floor_type(word) == kRestFloor && !first) {
        store_word(with_floor_type(word, kBossFloor) & ~kPreBoss);
        data::set_ivalue(kMonsterRequestVar, 0);
        return true;
    }
    if (floor_type(word) == kEventFloor) {
        store_word(with_floor_type(word, kNormalFloor));
        data::set_ivalue(kMonsterRequestVar, 0);
        return true;
    }
    // The continuation is stored one higher so that 0 can mean none: 8 gives key 7 and the search
    // takes the first id above 7. Without one, serial 12 leads to the first id above 12.
    const std::int32_t key = continuation != 0 ? continuation - 1 : serial;
    info::floorinf_t next;
    // The first match is the nearest following floor only while the table is ordered by ascending
    // id.
    for (const info::floorinf_t record : info::floor_table().records()) {
        if (record.id() > key) {
            next = record;
            break;
        }
    }
    if (!next) return false;
    // Cleared here because enter_floor_record leaves the request alone when the new record is a
    // monster floor.
    data::set_ivalue(kMonsterRequestVar, 0);
    return enter_floor_record(next);
}

// ---- the floor load

bool system_t::load_stratum(bool flag) {
    floor_desc.word = static_cast<std::uint32_t>(data::ivalue_at(kFloorWordVar));
    floor_desc.serial = data::ivalue_at(kFloorSerialVar);
    floor_desc.level = data::ivalue_at(kFloorLevelVar);
    floor_desc.record = info::floorinf_by_id(floor_desc.serial);
    // A floor whose word carries kFixedSizeLayout does not have its races marked as due.
    renew_enemies = (floor_desc.word & kFixedSizeLayout) == 0 ? 1 : 0;
    floor_effect = draw_floor_effect(floor_desc);
    floor_lookups_resolved.fill(false);
    if (renemy) {
        // Emptied in place, so nothing weighed for the previous floor carries over to this one.
        renemy->entries.clear();
        renemy->normalise();
    }
    const info::floorinf_t record = floor_desc.record;
    // By now the description, floor effect and lookups already belong to the new floor, even
    // though the load fails.
    if (!record) return false;
    const std::string_view stage = record.stage_name();
    const basic_string_t<char> name(stage.data(), static_cast<std::int32_t>(stage.size()));
    constexpr std::int32_t kVersion = 2;
    auto& config = battle_config();
    // The type comes from the progress word, not from the record, since a floor change may have
    // made the same record a rest, monster or event floor.
    switch (floor_type(floor_desc.word)) {
        case kMonsterFloor:
        case kEventFloor:
            return load_stratum_by_rank(2, record.layout(), name, kVersion, flag);
        case kRestFloor: {
            const std::int32_t z = config.get_int(91, 5);
            const std::int32_t x = config.get_int(90, 5);
            return load_stratum_by_size(x, z, name, kVersion, flag);
        }
        case kRescueFloor: {
            const std::int32_t z = config.get_int(93, 9);
            const std::int32_t x = config.get_int(92, 9);
            return load_stratum_by_size(x, z, name, kVersion, flag);
        }
        case kBossFloor:
            if (record.layout_z() != 0)
                return load_stratum_by_size(record.layout_x(), record.layout_z(), name, kVersion,
                                            flag);
            return load_stratum_by_rank(1, record.layout(), name, kVersion, flag);
        default:
            // The fixed size needs both the record's flag and a depth other than 0; otherwise
            // layout() serves as the rank.
            if ((record.floor_word() & kFixedSizeLayout) != 0 && record.layout_z() != 0)
                return load_stratum_by_size(record.layout_x(), record.layout_z(), name, kVersion,
                                            flag);
            return load_stratum_by_rank(0, record.layout(), name, kVersion, flag);
    }
}

bool system_t::load_stratum_by_rank(std::int32_t kind, std::int32_t rank,
                                    const basic_string_t<char>& name, std::int32_t ver, bool flag) {
    // The size is unknown until the creation reports it, so the description holds 0 by 0
    // meanwhile, unlike the load by size, which knows it beforehand.
    floor_desc.width = 0;
    floor_desc.height = 0;
    auto source = std::make_unique<stratum_source_t>();
    source->type = 1;
    source->ver = ver;
    source->rank = rank;
    source->name = name;
    // The record describes the layout the battle holds: a failed creation
    // keeps the old one, so the old record stays too.
    std::unique_ptr<stratum_source_t> old = std::exchange(stratum_source, std::move(source));
    stratum::room_size_t size;
    if (!floor_holder_.create_from_rank(&seed, &draw_tree(), &advancers(), kind, rank, &size)) {
        stratum_source = std::move(old);
        return false;
    }
    floor_desc.width = size.x;
    floor_desc.height = size.z;
    return load_stage_field(name, ver, flag);
}

bool system_t::load_stratum_by_size(std::int32_t x, std::int32_t z,
                                    const basic_string_t<char>& name, std::int32_t ver, bool flag) {
    floor_desc.width = x;
    floor_desc.height = z;
    auto source = std::make_unique<stratum_source_t>();
    source->type = 2;
    source->ver = ver;
    // The source record keeps the sizes in 16 bits, so they must not exceed 32767.
    source->x = static_cast<std::int16_t>(x);
    source->z = static_cast<std::int16_t>(z);
    source->name = name;
    std::unique_ptr<stratum_source_t> old = std::exchange(stratum_source, std::move(source));
    if (!floor_holder_.create(&seed, &draw_tree(), &advancers(),
                              stratum::fixed_room_builder{x, z})) {
        stratum_source = std::move(old);
        return false;
    }
    return load_stage_field(name, ver, flag);
}

// Builds only the layout, with the same seed, draw tree and advancers as the loads; the source
// record, the floor description and the stage field stay as they are.
bool system_t::create_layout(const stratum::layout_builder_t& builder) {
    return floor_holder_.create(&seed, &draw_tree(), &advancers(), builder);
}

}  // namespace vessik::battle
