// The actor motion table's rows.
#include "interface/actors/actor_motion.h"

#include <array>

namespace vessik::Interface {
namespace {

// Picks one of twelve fixed rows for a motion code and returns a reference to it, which stays
// valid because the table is static. Codes without a row of their own share one or get the
// nameless row 0.
constexpr std::uint32_t kLastDamageCode = 109;
constexpr std::uint32_t kRunCode = 110;

}  // namespace

const actor_motion_t& actor_motion(std::uint32_t code) {
    static const std::array<actor_motion_t, 12> kRows = {{
        // name, play mode
        {"", -1},       // 0
        {"STAND", 6},   // 1
        {"HUNGRY", 6},  // 2
        {"FREEZE", 1},  // 3
        {"HUG", 5},     // 4
        {"DAMAGE", 0},  // 5
        {"DEAD", 2},    // 6
        {"READY", 3},   // 7
        {"CHARGE", 3},  // 8
        {"CAST", 3},    // 9
        {"DAMAGE", 0},  // 10, also 11 to 109
        {"RUN", 5},     // 110
    }};
    if (code <= 10) return kRows[code];
    if (code <= kLastDamageCode) return kRows[10];
    // The run row sits at index 11, not at its code, so direct indexing has to stop at 10.
    if (code == kRunCode) return kRows[11];
    return kRows[0];
}

}  // namespace vessik::Interface
