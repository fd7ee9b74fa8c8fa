// Cremation (kind 18): burning pieces of the burnable items (master group
// 0x21000062) that the party or enemies carry. The draws come from a copy
// of the dungeon record's cremation stream, which itself moves on by one
// step per use, so that a reloaded save burns the same pieces. Game thread
// only.
#pragma once

#include <cstdint>
#include <map>

#include "battle/resolver/logic_action.h"
#include "core/random_engine.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// The master group of the items that burn.
inline constexpr std::uint32_t kBurnableGroup = 0x21000062;
inline constexpr std::size_t kCremationStream = 28;

// Item id -> pieces burnt.
using burnt_map_t = std::map<std::int32_t, std::int32_t>;

// p0 0: the targets' items burn (a party target's belongings, an enemy
// target's carried objects; f0 the chance, f1 and f2 the weights of a
// second and third piece); else only the user's, at most one piece.
class cremation_t final : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    // Always true.
    bool global_before_compute(target_list_t& targets) override;
    // How many pieces one owner loses (0 to 3), drawn from `engine`.
    std::int32_t burn_count(Xorshift::xorshift_t<32>& engine) const;
    // Text 86 per burnt id, in id order, then the pop-up of each id at the
    // owner's cell.
    void emit_burns(const burnt_map_t& burnt, const unit::unit_t& owner);

private:
    void burn_party(Xorshift::xorshift_t<32>& engine, std::int32_t count, burnt_map_t& burnt);
};

}  // namespace vessik::battle::logic
