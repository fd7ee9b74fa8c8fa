/*
 * Prepares a skill use for its presentation by deriving the timing record from motion key times
 * and by capturing the skill, user and focus when the order is made. The action copies the skill
 * record first, because its camera choice and its collection of living unit ids both read flags
 * from that copy. Without a system, the focus and the ids keep their defaults.
 */
#include "battle/acts/act_action.h"

#include <algorithm>
#include <cstring>

#include "battle/acts/presentation_builders.h"
#include "battle/system/log_sequence.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/registry_visits.h"
#include "battle/units/spawn_cells.h"

namespace vessik::battle::act {

std::int32_t g_warp_serial = 0;
std::int32_t g_motion_serial = 0;

namespace {

// The active player's passive that keeps the camera still for a party
// unit's skill of flag bit 49 or 50.
constexpr info::passive kStillCameraPassive = 29;
// The skill flag (byte 0x51, bit 4) that asks for the living units' ids.
constexpr unsigned kLivingUnitsFlag = 12;

}  // namespace

// With K2 = 0.5 and K3 = 0.8, after_hit is 0.8 and follow_span 0.3; with K3 = 0.4 they are 0.5 and
// 0, so the span is not negative.
times_t::times_t(double k1, double k2, double k3, double k4, std::uint64_t k5)
    : hit(k1),
      hit_end(k2),
      follow(k3),
      end(k4),
      extra(k5),
      after_hit(std::max(k3, k2)),
      motion_end(k4),
      follow_span(std::max(k3, k2) - k2) {}

action_t::action_t(system_t* system, const info::skillinf_t& skill_record, std::int32_t value,
                   std::uint8_t voice_timing, const user_t& user, bool voice_always)
    : system(system),
      log_serial(log_sequence()),
      value(value),
      voice_timing(voice_timing),
      user(user),
      area_rect(user.cell),
      voice_always(voice_always) {
    if (skill_record) std::memcpy(skill.data(), skill_record.bytes(), skill.size());
    std::shared_ptr<unit::player_unit_t> player;
    if (system != nullptr) {
        const logic::player_place_t place = logic::active_player_place(*system);
        default_focus_unit = place.id;
        default_focus_rect = place.area;
        player = active_player(*system);
    }
    const bool party_user = (user.flags & 0x0001u) != 0 || (user.flags & 0x0200u) != 0;
    // These flags are read from the copy, so this must stay below the memcpy.
    const bool still_skill = skill_flag(49) || skill_flag(50);
    if (party_user && still_skill && player && player->has_passive(kStillCameraPassive))
        camera_moves = false;
    // The collector receives this action while its constructor is still running, so it comes last,
    // when the other fields are set.
    if (system != nullptr && skill_flag(kLivingUnitsFlag))
        logic::collect_living_unit_ids(*system, *this);
}

action_t::~action_t() = default;

}  // namespace vessik::battle::act
