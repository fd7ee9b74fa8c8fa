// The drains of the floor state's youkon, kotodama and capture queues.
#include "battle/driver/script_events.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "battle/driver/battle_main.h"
#include "battle/system/driver_requests.h"
#include "battle/system/log_sequence.h"
#include "battle/system/system.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "data/save/data_store.h"
#include "interface/commands/scene_commands.h"
#include "script/script_variables.h"

namespace vessik::battle {
namespace {

using Interface::command_kind_t;
using Interface::role_t;

constexpr std::int32_t kKotodamaText = 206;
constexpr std::int32_t kYoukonText = 207;
constexpr std::int32_t kYoukonCountText = 208;
// A line shows a moment after its pop-up starts.
constexpr double kLineDelay = 0.25;

using batch_token_t = std::shared_ptr<const int>;
using id_cell_t = std::pair<std::int32_t, std::int32_t>;

// A log line pushed behind a 0.25 s wait, and a pop-up that starts at once.
void line_and_pop(system_t& system, std::string line, command_kind_t pop_kind, std::int32_t value,
                  std::int32_t cell) {
    Interface::interface_t& ui = system.ui();
    const driver::node_ptr wait = ui.push(role_t::command, Interface::wait_command(kLineDelay));
    Interface::command_t log;
    log.kind = command_kind_t::log;
    log.text = std::move(line);
    // The line hangs on the wait node, while the pop-up below is pushed without a parent, so the
    // pop-up does not wait for the line.
    ui.push(role_t::command, std::move(log), wait);
    const stratum::point_t at = event_cell_position(cell);
    Interface::command_t pop;
    pop.kind = pop_kind;
    pop.ints = {value};
    pop.reals = {static_cast<double>(at.x), static_cast<double>(at.y)};
    ui.push(role_t::command, std::move(pop));
}

// Runs when the chain reaches the event, long after the queue was drained, so it works from the
// cell and count stored at posting. The count is at least 1: one pick-up shows the plain text, and
// three show the count text followed by a coloured 3.
void run_youkon(system_t& system, std::int32_t cell, std::int32_t count) {
    data::text_table_t& texts = data::text_table();
    std::string line;
    if (count == 1) {
        line = texts.plain(kYoukonText).to_text().c_str();
    } else {
        data::text_builder_t builder(texts.plain(kYoukonCountText).text() + data::kColourItem +
                                     std::to_wstring(static_cast<std::uint32_t>(count)) +
                                     data::kColourEnd);
        line = builder.to_text().c_str();
    }
    line_and_pop(system, std::move(line), command_kind_t::pop_any_at, 0, cell);
    // Just "BtlArg1" is set here; "BtlArg0" keeps the value it had before this event.
    SetScriptVar("BtlArg1", count);
}

void run_kotodama(system_t& system, std::int32_t id, std::int32_t cell) {
    std::string line = data::text_table().plain(kKotodamaText).set_name(id).to_text().c_str();
    line_and_pop(system, std::move(line), command_kind_t::pop_any, id, cell);
    // The id packs two script arguments: its low 16 bits and the four bits from bit 20 up. For
    // 0x00370012 "BtlArg0" becomes 0x12 and "BtlArg1" 3, while bits 16 to 19 are left out. Going
    // through unsigned keeps the shift free of sign bits.
    const auto bits = static_cast<std::uint32_t>(id);
    SetScriptVar("BtlArg0", static_cast<std::int32_t>(bits & 0xFFFF));
    SetScriptVar("BtlArg1", static_cast<std::int32_t>((bits >> 20) & 0xF));
}

// The capture's presentation is the captured id's pop-up at the cell.
void run_capture(system_t& system, std::int32_t id, std::int32_t cell) {
    const stratum::point_t at = event_cell_position(cell);
    Interface::command_t pop;
    pop.kind = command_kind_t::pop_any;
    pop.ints = {id};
    pop.reals = {static_cast<double>(at.x), static_cast<double>(at.y)};
    system.ui().push(role_t::command, std::move(pop));
    // The id goes to the script whole, not split into two arguments as a kotodama id is.
    SetScriptVar("BtlArg0", id);
}

// The head of a drain's chain: a wait of no time in the command container.
driver::node_ptr start_chain(system_t& system) {
    // The wait takes no time; it gives the drain a first node, and the events are then pushed one
    // behind the other on it, so they run in posting order.
    return system.ui().push(role_t::command, Interface::wait_command(0.0));
}

// A live driver waits on the batch until its last event ran.
void hand_batch_to_driver(system_t& system, const batch_token_t& token) {
    // The system does not keep the driver alive. When the lock fails the events stay in the chain
    // and run without anyone waiting on the batch.
    if (const auto driver = system.driver.lock()) driver->keep_event_batch(token);
}

// Takes the front pair and every later pair equal to it.
id_cell_t take_front_pair(std::vector<id_cell_t>& list) {
    // The front pair is copied before the erase, since std::remove moves later elements over it.
    // From (5,2), (7,2), (5,2) this returns (5,2) and leaves (7,2); a pair with the same id but
    // another cell is kept as an event of its own.
    const id_cell_t front = list.front();
    list.erase(std::remove(list.begin(), list.end(), front), list.end());
    return front;
}

}  // namespace

driver::node_ptr make_script_event(system_t& system, std::string name,
                                   std::function<void()> before) {
    return Interface::adv_event(system.ui(), std::move(name), std::move(before), {});
}

stratum::point_t event_cell_position(std::int32_t cell) {
    constexpr std::int32_t kNone = static_cast<std::int32_t>(0x80000000u);
    // The negative test comes first so that the cast to unsigned compares a real index, and the
    // width test keeps the division below from dividing by zero.
    if (cell < 0 || static_cast<std::uint32_t>(cell) >= stratum::grid_count ||
        stratum::grid_width == 0)
        return {kNone, kNone};
    const auto width = static_cast<std::int32_t>(stratum::grid_width);
    // Cells are numbered row by row: on a floor 10 wide, cell 25 is x 5, y 2.
    return {cell % width, cell / width};
}

bool post_youkon_events(system_t& system) {
    std::vector<std::int32_t>& queue = data::dung2_instance().queue;
    if (queue.empty()) return false;
    // The token's value is not used here; its lifetime is what counts. The event closures below
    // hold copies, so it lives at least as long as one of them does.
    const auto token = std::make_shared<const int>(0);
    driver::node_ptr tail = start_chain(system);
    while (!queue.empty()) {
        const std::int32_t cell = queue.front();
        const std::size_t before = queue.size();
        // Removing every repeat at once makes the drop in size the count: 12, 30, 12 gives cell 12
        // with count 2, then cell 30 with count 1. The loop ends because the front cell itself is
        // among those removed.
        queue.erase(std::remove(queue.begin(), queue.end(), cell), queue.end());
        const auto count = static_cast<std::int32_t>(before - queue.size());
        advance_log_sequence();
        // Pushing on the tail and keeping the new node strings the events in a row. The closure
        // takes cell and count by value but the system by reference, so the system must outlive
        // the chain.
        tail = tail->push(make_script_event(
            system, "youkon", [&system, cell, count, token] { run_youkon(system, cell, count); }));
    }
    hand_batch_to_driver(system, token);
    return true;
}

bool post_kotodama_events(system_t& system) {
    std::vector<id_cell_t>& list = data::dung2_instance().pairs;
    if (list.empty()) return false;
    const auto token = std::make_shared<const int>(0);
    driver::node_ptr tail = start_chain(system);
    while (!list.empty()) {
        // The pair is taken out of the floor state before its event is posted, so a later drain
        // does not post the same word again.
        const auto [id, cell] = take_front_pair(list);
        advance_log_sequence();
        tail = tail->push(make_script_event(
            system, "kotodama", [&system, id, cell, token] { run_kotodama(system, id, cell); }));
    }
    hand_batch_to_driver(system, token);
    return true;
}

bool post_capture_events(system_t& system) {
    // Captures wait in the battle's driver requests, not in the floor state the other two drains
    // read.
    std::vector<id_cell_t>& list = driver_requests(system).captures;
    if (list.empty()) return false;
    const auto token = std::make_shared<const int>(0);
    driver::node_ptr tail = start_chain(system);
    while (!list.empty()) {
        const auto [id, cell] = take_front_pair(list);
        advance_log_sequence();
        // Here an event gets a zero-time wait node in front of it, which the other two drains do
        // not add.
        tail = tail->push(system.ui().wait_time(0.0));
        tail = tail->push(make_script_event(
            system, "capture", [&system, id, cell, token] { run_capture(system, id, cell); }));
    }
    hand_batch_to_driver(system, token);
    return true;
}

}  // namespace vessik::battle
