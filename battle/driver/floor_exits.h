// Leaving the floor through an exit or a fall-through: the box that asks the
// player, the player's leaving presentation, and the end of the driver with
// the latest result (4 and the exit's destination) that the scripts read
// after the battle. The callbacks hold the driver weakly: an answer that
// comes after the battle ended does nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "battle/driver/floor_interaction.h"
#include "data/save/save_record.h"

namespace vessik::battle {

class main_t;
class system_t;
namespace unit {
class ltrap_t;
class player_unit_t;
}  // namespace unit

// Effect kinds of a floor object record (its word at offset 20) that leave
// the floor: an exit, a fall-through, a fall-through that also carries a
// skill.
inline constexpr std::int32_t kExitEffect = 2;
inline constexpr std::int32_t kFallEffect = 3;
inline constexpr std::int32_t kSkillFallEffect = 4;

// Destination codes the exit box words differently.
inline constexpr std::int32_t kReturnExit = static_cast<std::int32_t>(0x80000003u);
inline constexpr std::int32_t kReturnExitToo = static_cast<std::int32_t>(0x80000007u);
inline constexpr std::int32_t kDeepExit = static_cast<std::int32_t>(0x80000008u);
// The latest result a floor exit leaves.
inline constexpr std::int32_t kExitResult = 4;

struct exit_request_t {
    std::weak_ptr<main_t> driver;
    std::int32_t destination = 0;
    // A fall-through (the player drops out of sight as it leaves).
    bool fall = false;
    // The player's unit id; 0 for none.
    std::uint32_t player = 0;

    // Records the result (the first exit of a battle keeps its own) and
    // removes the driver; a fall first hides the player's actor for good.
    void leave(command_chain_t& container) const;
    // Hides the player's actor while `box` lives (half a second when it is
    // already gone).
    void hide_player(command_chain_t& container, std::weak_ptr<const void> box) const;
};

// The answer to the fall-through box: the player leaves whatever it is; a
// yes first shows out the log lines still held on screen (the player hidden
// and the driver waiting meanwhile).
struct exit_answer_t {
    exit_request_t request;

    void operator()(bool answer) const;
};

// Sets integer variable 22 (1 when the fall-through also carries a skill),
// opens the exit's box and keeps the driver waiting on it; a box that
// cannot open leaves at once. Answers the box, empty when none opened.
std::shared_ptr<const void> offer_floor_exit(main_t& driver, command_chain_t& container,
                                             const unit::ltrap_t& trap,
                                             const unit::player_unit_t* player,
                                             step_context_t& context);

// Opens the fall-through's yes/no box, whose answer leaves by `request`;
// while it lives the player's actor is hidden.
std::shared_ptr<const void> ask_floor_exit(main_t& driver, command_chain_t& container,
                                           const std::string& title, const std::string& body,
                                           const exit_request_t& request);

// The result the floor's first exit (effect kind 2) would leave; result -1
// when the floor has none.
data::result_record_t floor_exit_result(system_t& system);

}  // namespace vessik::battle
