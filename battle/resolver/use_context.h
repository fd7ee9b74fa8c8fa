// use_context_t: one use of a skill or an item as it passes through the
// battle logic. Its creator (the driver's timed and forced uses, the battle
// item and status interface, the turn routines, a script-triggered use, a
// follow-up attack) builds it on its stack, hands it by reference to the
// use executor or the skill resolver, and destroys it when that returns.
//
// The resolver's roles of the members it leaves open:
//   count of the use           flag_a
//   the two context values     param_a, param_b
//   forcing object             keep_a
//   target                     link
//   forced flag                caller_flag
//   announcement text id       aux0 (-1 none, 0 chosen by the skill)
//   announcer id               aux1 (0 none)
//   repeat byte                aux2
//   reaction switch            aux3
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "battle/acts/act_order.h"
#include "battle/units/stat_source.h"
#include "data/items/item.h"
#include "data/records/skill_record.h"

namespace vessik::battle::unit {
class lower_t;
}

namespace vessik::battle {

// `entry_index` of a use that does not come from the belongings.
inline constexpr std::int32_t kNoEntry = INT32_MIN;

// A heap copy of a btSkill record made during a use.
using skill_copy_t = std::array<std::uint8_t, info::skillinf_t::kRecordSize>;

struct use_context_t {
    // The skill use of a unit. `link` is copied as a weak reference; the
    // third argument is not used.
    use_context_t(const info::skillinf_t& skill, std::int32_t value, std::int32_t ignored,
                  const std::weak_ptr<void>& link, bool caller_flag);
    // A use of entry `index` of the party's belongings (stored unchanged,
    // 0 included): `item_id` is the skill record's id.
    static use_context_t for_entry(std::int32_t index, const info::skillinf_t& skill,
                                   std::int32_t value);
    // A use of the item lying on the floor as `floor_item`, which carries
    // `carried`.
    static use_context_t for_floor_item(const std::shared_ptr<unit::lower_t>& floor_item,
                                        const data::item_t& carried, const info::skillinf_t& skill,
                                        std::int32_t value);
    // The item use: the context takes its own copy of the carried item (id,
    // master and flags, then the count or owner and the extra word, and the
    // appends only when flag bit 0 is set; otherwise they stay 0) and the
    // shared state `keep` (left empty). `value` is 0.
    static use_context_t from_item(const std::shared_ptr<unit::lower_t>& floor_item,
                                   const data::item_t& carried, const info::skillinf_t& skill,
                                   const info::skillinf_t& second_skill,
                                   std::shared_ptr<void>&& keep);

    use_context_t(const use_context_t&) = delete;
    use_context_t(use_context_t&&) = default;
    use_context_t& operator=(const use_context_t&) = delete;
    use_context_t& operator=(use_context_t&&) = delete;
    // The members go in reverse order of declaration: stat_source, on_done, keep_b,
    // keep_a, link, item, item_source, then the owned copies.
    ~use_context_t() = default;

    info::skillinf_t skill;  // into the master tables; never freed
    info::skillinf_t second_skill;
    std::int32_t aux0 = 0;
    std::vector<std::unique_ptr<skill_copy_t>> owned;
    // The used record's first word: the item's id, or the skill record's id
    // for a belongings use.
    std::int32_t item_id = 0;
    std::weak_ptr<unit::lower_t> item_source;
    std::int32_t entry_index = kNoEntry;
    std::shared_ptr<data::item_t> item;
    std::int32_t script_a = 0;
    std::int32_t script_b = 0;
    bool caller_flag = false;
    std::int32_t param_a = 0;
    bool flag_a = true;
    bool started = false;  // set when the use begins
    std::int32_t aux1 = 0;
    std::weak_ptr<void> link;
    std::shared_ptr<void> keep_a;
    std::shared_ptr<void> keep_b;
    std::int32_t value = 0;
    std::int32_t aux2 = 0;
    std::int32_t aux3 = 0;
    // Called once the use's after-hooks ran, with its act order's sub-orders.
    std::function<void(const act::suborder_list_t&)> on_done;
    std::int32_t param_b = 0;
    // The values the use hits with in place of its user's stats; none for
    // an ordinary use.
    std::shared_ptr<const stat_source_t> stat_source;

private:
    use_context_t(const info::skillinf_t& skill, std::int32_t value) : skill(skill), value(value) {}
};

}  // namespace vessik::battle
