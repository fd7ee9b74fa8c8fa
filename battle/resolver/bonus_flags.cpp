// The bonus flags of a use and the misdirected facing.
#include "battle/resolver/bonus_flags.h"

#include "battle/ai/ai_traits.h"
#include "battle/logic/logic_random.h"
#include "battle/resolver/use_context.h"
#include "battle/units/unit_object.h"
#include "data/rules/config.h"
#include "data/save/data_store.h"

namespace vessik::battle::logic {
namespace {

constexpr info::passive kMisdirectPassive = 26;
constexpr info::passive kUnhinderedPassive = 132;

// Bit 7 of byte 84 or bit 6 of byte 80: a use a party unit may be
// misdirected in.
bool party_may_get_bonus(const use_context_t& use) {
    if (!use.skill || use.second_skill) return false;
    return skill_bit(use.skill, 0x54, 7) || skill_bit(use.skill, 0x50, 6);
}

bool misdirect_roll() {
    const double chance =
        ::battle_config().get_real(kMisdirectChanceConfig, kMisdirectChanceDefault);
    if (chance >= 1.0) return true;
    // Written as a negated comparison so that a NaN chance also ends here, without a draw.
    if (!(chance > 0.0)) return false;
    auto& engine = data::dungeon_instance().change().stream(kMisdirectStream);
    // With a chance of 0.5, a draw of 0.49 misdirects and a draw of 0.5 does not.
    return chance > Xorshift::canonical(engine);
}

}  // namespace

bonus_flags_t compute_bonus_flags(const unit::unit_t& user, const use_context_t& use) {
    bonus_flags_t flags;
    if (is_player_unit(user) && !party_may_get_bonus(use)) return flags;
    // The roll is made just for a holder of the passive, so other users leave the stream
    // untouched. Both flags can be set in one use.
    if (user.has_passive(kMisdirectPassive)) flags.second = misdirect_roll();
    if (user.has_passive(kUnhinderedPassive)) flags.first = true;
    return flags;
}

std::int32_t misdirected_direction(Xorshift::xorshift_t<32>& engine, std::int32_t current) {
    const auto d = static_cast<std::int32_t>(uniform_below(engine, 7));
    // With a current facing of 3, a draw of 3 becomes 7 and the other six stand, so the seven
    // other directions stay equally likely. A current facing of 7 can never be drawn.
    return d == current ? 7 : d;
}

}  // namespace vessik::battle::logic
