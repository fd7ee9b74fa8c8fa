// The actor motion table: the motion name and play mode behind each motion
// code that the battle asks of an actor.
#pragma once

#include <cstdint>
#include <string>

namespace vessik::Interface {

struct actor_motion_t {
    std::string name;  // empty: no motion
    std::int32_t mode = -1;
};

// Codes 11 to 109 give the entry of 10 ("DAMAGE"); 111 and above, and 0, no
// motion.
const actor_motion_t& actor_motion(std::uint32_t code);

}  // namespace vessik::Interface
