// The enemy status record's saved form.
#include "battle/units/enemy_status_record.h"

#include <algorithm>

#include "data/records/unit_record.h"
#include "data/save/save_packer.h"
#include "data/save/save_record.h"
#include "vlib/doc_reader.h"

namespace vessik::battle::unit {
namespace {

// Positions in the saved root array.
constexpr std::size_t kLevel = 3;
constexpr std::size_t kBest = 4;
constexpr std::size_t kHp = 5;
// write_status puts a plain 0 here; only read_status gives the place a meaning, when no list of
// items is present.
constexpr std::size_t kLegacyItem = 6;
constexpr std::size_t kRace = 7;
constexpr std::size_t kCarried = 8;
constexpr std::size_t kReward = 9;
constexpr std::size_t kStock = 10;

bool is_equipment_kind(std::int32_t kind) {
    return kind >= 7 && kind <= 9;
}

// Appends to `carried` without clearing it, so the caller passes the deque of a default record. An
// empty array adds nothing.
void read_carried(const doc_node_t& node, std::deque<data::item_t>& carried) {
    if (node.size() == 0) return;
    // A list starts with the empty text; a single item starts with its id.
    if (!doc_is_text(node.at(0))) {
        carried.push_back(data::decode_item(node));
        return;
    }
    // Starts at 1 to step over the marking text. An entry that is not an array is skipped, so one
    // bad entry does not cost the others.
    for (std::size_t k = 1; k < node.size(); ++k) {
        const doc_node_t entry = node.at(k);
        if (entry.is_array()) carried.push_back(data::decode_item(entry));
    }
}

}  // namespace

data::item_t enemy_item_of(std::int32_t id) {
    data::item_t item;
    const info::unitinf_t record = info::find_unitinf(id);
    // Id 0 and an unknown id both give the zero item, which callers recognise by its id of 0.
    if (id == 0 || !record) return item;
    item.id = id;
    item.master = record.bytes();
    if (is_equipment_kind(record.kind())) {
        // For equipment the shared field count_or_owner means the owner and stays as it is; for a
        // stack it is the count and must be 1.
        item.flags = data::kItemEquipment;
    } else {
        item.count_or_owner = 1;
    }
    return item;
}

std::vector<std::uint8_t> write_status(const enemy_status_t& status) {
    data::packer_t out;
    // Fills the first three places of the array, which is why the level stands at position 3. The
    // order of all the puts below must match the position constants read_status uses.
    data::encode_timed_passives(status.passives, out);
    out.put_int32(status.level.level);
    out.put_int32(status.level.best);
    out.put_real(status.hp);
    // Keeps place 6 filled so the later values hold their positions; read back, id 0 makes no
    // item.
    out.put_int32(0);
    out.put_int32(status.race_override);
    if (status.carried.empty()) {
        out.put_nil();
    } else if (status.carried.size() == 1) {
        data::encode_item(status.carried.front(), out);
    } else {
        data::packer_t list(out);
        // The leading empty text tells a list from a bare item, which starts with its id. Without
        // it read_carried would decode the whole list as one item.
        list.put_string("");
        for (const data::item_t& item : status.carried) data::encode_item(item, list);
        list.close();
    }
    out.put_int32(status.reward_level);
    // A stock of 0 and a stock never set are different states: the first is written as 0, the
    // second as nil, and only a number sets stock_set again on reading.
    if (status.stock_set)
        out.put_int32(status.stock);
    else
        out.put_nil();
    return out.finish();
}

void read_status(const std::vector<std::uint8_t>& bytes, enemy_status_t& status) {
    const doc_node_t root = data::open_section_document(bytes);
    // Bytes that do not open as an array leave the record untouched.
    if (!root.is_array()) return;
    // A text where a number belongs counts as absent.
    const auto at = [&](std::size_t k) {
        const doc_node_t node = root.at(k);
        return doc_is_text(node) ? doc_node_t{} : node;
    };
    data::decode_timed_passives(at(0), at(1), at(2), status.passives);
    if (const auto value = doc_get_int(at(kLevel))) status.level.level = *value;
    if (const auto value = doc_get_int(at(kBest))) status.level.best = *value;
    if (const auto value = doc_get_double(at(kHp))) status.hp = *value;
    const std::int32_t legacy_item = doc_get_int(at(kLegacyItem)).value_or(0);
    if (const auto value = doc_get_int(at(kRace))) status.race_override = *value;
    // A list that is present wins over the old single id, even when it is empty. A nil here falls
    // through to the id, which is 0 in anything write_status made.
    if (at(kCarried).is_array()) {
        read_carried(at(kCarried), status.carried);
    } else if (const data::item_t item = enemy_item_of(legacy_item); item.id != 0) {
        status.carried.push_back(item);
    }
    if (const auto value = doc_get_int(at(kStock))) {
        status.stock = *value;
        status.stock_set = true;
    }
    // A damaged save cannot give a level the enemy could not reach.
    status.level.level = std::clamp(status.level.level, 1, kEnemyLevelCap);
    status.level.best = std::clamp(status.level.best, 1, kEnemyLevelCap);
    // Has to follow the clamping, because the experience band belongs to the corrected level.
    status.level.fix_exp(0);
    // Read last so that the default is the clamped level: a saved level of 40000 with no reward
    // value gives 32767. A reward level that is present is taken without a clamp.
    status.reward_level = doc_get_int(at(kReward)).value_or(status.level.level);
}

}  // namespace vessik::battle::unit
