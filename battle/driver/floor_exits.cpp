// Floor exits and fall-throughs.
#include "battle/driver/floor_exits.h"

#include <utility>

#include "audio_input/sound_by_name.h"
#include "battle/driver/battle_main.h"
#include "battle/driver/name_format.h"
#include "battle/system/driver_requests.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/unit_object.h"
#include "core/scene_core.h"
#include "data/records/text_table.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "interface/message/pending_log.h"

namespace vessik::battle {
namespace {

// Integer variable: the last exit offered was a fall-through with a skill.
constexpr std::uint32_t kSkillFallVariable = 22;
// The motion of an actor dropping out of sight.
constexpr std::uint32_t kFallMotion = 10;
// How long a hidden player stays hidden when its box is already gone.
constexpr double kHideWithoutBox = 0.5;
// Box texts (group 0) and message texts (group 2).
constexpr std::int32_t kBoxGroup = 0;
constexpr std::int32_t kFallTitleText = 28;
constexpr std::int32_t kFallBodyText = 29;
// Stands in for an ordinary exit's body when that exit's own text is empty; the fall-through box
// does not use it.
constexpr std::int32_t kFallbackBodyText = 1;

struct exit_texts_t {
    std::int32_t title;
    std::int32_t body;
    std::int32_t message;
};

// Two return codes share one set of texts and the deep code has its own. Any other destination,
// such as 5, gets title 20, body 21 and message 134.
exit_texts_t exit_texts(std::int32_t destination) {
    if (destination == kReturnExit || destination == kReturnExitToo) return {22, 23, 135};
    if (destination == kDeepExit) return {24, 25, 166};
    return {20, 21, 134};
}

// An entry without text comes back as an empty string, which offer_floor_exit tests for to pick
// the fallback body.
std::string box_text(std::int32_t id) {
    return data::text_table().get(kBoxGroup, id).c_str();
}

std::string question(const std::string& title, const std::string& body) {
    return title + "\n" + body;
}

// Keeps a live box or wait open in the driver (input waits while it lives)
// with "se001"; false for a dead one.
bool hold_open(main_t& driver, const std::shared_ptr<const void>& node) {
    if (!node) return false;
    core::weak_queue_push(node);
    driver.open_window_quiet(node);
    PlaySoundByName("se001", 1.0f, 0.0f);
    return true;
}

}  // namespace

void exit_request_t::leave(command_chain_t& container) const {
    const auto living = driver.lock();
    if (!living) return;
    system_t& system = living->system();
    if (fall && player != 0) {
        auto token = std::make_shared<int>(0);
        container.push(container.ui().dead_actor(player, kFallMotion, token, nullptr, false));
        container.push(container.ui().release(token));
        // The chain gives up its own hold on the token at the release above, but this one stays
        // with the system, so the actor does not come back when the chain ends. hide_player keeps
        // no such hold, so there the release ends the hiding.
        driver_requests(system).kept_objects.push_back(std::move(token));
    }
    data::result_record_t& result = data::sections().result.change();
    // A result of -1 means nothing is recorded yet. If a first exit stored 4 and destination 5, a
    // later one to 7 leaves both values alone but still removes the driver below.
    if (result.result == -1) {
        result.result = kExitResult;
        result.value = destination;
    }
    // Comes after the result is written, because the scripts read it once the battle has ended.
    // `living` holds the driver until this function returns.
    node_suicide(living.get());
}

void exit_request_t::hide_player(command_chain_t& container, std::weak_ptr<const void> box) const {
    if (player == 0) return;
    Interface::interface_t& ui = container.ui();
    auto token = std::make_shared<int>(0);
    container.push(ui.dead_actor(player, kFallMotion, token, nullptr, false));
    // The hiding starts in the caller's chain, while the wait and the release go on a follow-up
    // chain of their own, so the caller's chain does not grow by the time the box stays open.
    const auto after = chain_after_all(ui, Interface::role_t::follow_up);
    // Whether the box still lives is checked once, as the chain is built. The watch takes the weak
    // pointer, so waiting on the box does not keep it alive.
    after->push(box.expired() ? ui.wait_time(kHideWithoutBox) : ui.wait_watch(std::move(box)));
    after->push(ui.release(std::move(token)));
}

void exit_answer_t::operator()(bool answer) const {
    const auto living = request.driver.lock();
    if (!living) return;
    Interface::interface_t& ui = living->system().ui();
    // The request is copied because the queued callback can run after this answer object is gone.
    auto leave = [request = request, &ui] {
        command_chain_t main(ui, Interface::role_t::command);
        request.leave(main);
    };
    // A yes first shows out the log lines still held, the player hidden
    // meanwhile; the player leaves whatever the answer.
    if (answer) {
        // Leaving at once would remove the driver while the held lines are still to be shown, so
        // the leave is queued behind the node that shows them. With no lines held the flush gives
        // null, and a yes then goes to the direct call below, just as a no does.
        if (const driver::node_ptr shown = Interface::flush_pending_log(ui)) {
            ui.push(Interface::role_t::command, Interface::callback_command(leave), shown);
            request.hide_player(*chain_after_all(ui, Interface::role_t::follow_up), shown);
            hold_open(*living, shown);
            return;
        }
    }
    leave();
}

std::shared_ptr<const void> ask_floor_exit(main_t& driver, command_chain_t& container,
                                           const std::string& title, const std::string& body,
                                           const exit_request_t& request) {
    const exit_answer_t answer{request};
    const std::shared_ptr<const void> box =
        driver.system().ui().query_msgbox(question(title, body), std::nullopt, answer, true).lock();
    if (box) PlaySoundByName("se001", 1.0f, 0.0f);
    core::weak_queue_push(box);
    // Without a box there is nothing to time the hiding by. offer_floor_exit then leaves at once,
    // and that leave hides the player itself.
    if (box) request.hide_player(container, box);
    return box;
}

std::shared_ptr<const void> offer_floor_exit(main_t& driver, command_chain_t& container,
                                             const unit::ltrap_t& trap,
                                             const unit::player_unit_t* player,
                                             step_context_t& context) {
    const std::int32_t effect = trap.current_record().subtype();
    const bool fall = effect == kFallEffect || effect == kSkillFallEffect;
    // Written for every offer, not just for falls, so that an ordinary exit clears the 1 an
    // earlier skill fall left behind.
    data::set_ivalue(kSkillFallVariable, effect == kSkillFallEffect ? 1 : 0);
    // Holds the driver weakly and the player as a plain id, so the request can wait inside a box's
    // callback without keeping the battle alive or pointing at a unit that is gone.
    const exit_request_t request{driver.weak_from_this(), trap.no, fall,
                                 player != nullptr ? player->id() : 0u};
    std::shared_ptr<const void> box;
    if (fall) {
        const std::string title = format_name(box_text(kFallTitleText), trap.display_name());
        box = ask_floor_exit(driver, container, title, box_text(kFallBodyText), request);
    } else {
        const exit_texts_t texts = exit_texts(request.destination);
        std::string body = box_text(texts.body);
        if (body.empty()) body = box_text(kFallbackBodyText);
        // Unlike the answer to a fall-through, a no here keeps the player on the floor and records
        // nothing. `fall` is false on this path, so leave pushes no commands on the chain it is
        // given.
        const auto on_answer = [request](bool yes) {
            const auto living = request.driver.lock();
            if (!yes || !living) return;
            request.leave(*chain_after_all(living->system().ui(), Interface::role_t::follow_up));
        };
        box =
            driver.system()
                .ui()
                .query_msgbox(question(box_text(texts.title), body), std::nullopt, on_answer, false)
                .lock();
        if (box) context.add_lines(texts.message);
    }
    if (!box) {
        request.leave(container);
        return nullptr;
    }
    hold_open(driver, box);
    return box;
}

data::result_record_t floor_exit_result(system_t& system) {
    data::result_record_t result;
    // Takes the first match in the order of `lowers`. With a fall-through (3) before an exit (2)
    // numbered 5, the fall-through is passed over and the answer is 4 and 5. The saved result is
    // not touched.
    for (const auto& [cell, object] : system.lowers) {
        const auto* trap = dynamic_cast<const unit::ltrap_t*>(object.get());
        if (trap == nullptr || trap->current_record().subtype() != kExitEffect) continue;
        result.result = kExitResult;
        result.value = trap->no;
        return result;
    }
    return result;
}

}  // namespace vessik::battle
