// A reaction a skill use provoked: the resolver queues it on the battle
// system and the unit turn runs it after the command or in a phase pass.
#pragma once

#include <cstdint>
#include <memory>

#include "data/records/skill_record.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

struct reaction_t {
    std::weak_ptr<unit::unit_t> user;
    std::weak_ptr<unit::unit_t> target;
    // Non-zero skips the user's own ability and usability tests of the aim.
    std::int32_t forced = 0;
    // Null: the user's basic attack.
    info::skillinf_t skill;
    // Copied into the reaction's use context.
    std::int32_t value = 0;
};

}  // namespace vessik::battle::logic
