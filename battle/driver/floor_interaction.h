// What the driver's handling of one floor object (an item picked up, a trap
// sprung, an exit offered) leaves behind: the run of commands it pushed, the
// box it opened and whether the player moved; and the step context that
// gathers the handling's message lines and shows them after its commands.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/driver/message_batch.h"
#include "core/driver.h"
#include "data/records/text_markup.h"
#include "interface/commands/interface.h"

namespace vessik::battle {

class system_t;
namespace unit {
class lower_t;
}

// Commands that play one after another: the first starts in the container
// of `role` (or after `tail` when one is given), each next one after the
// one before.
class command_chain_t {
public:
    command_chain_t(Interface::interface_t& ui, Interface::role_t role,
                    driver::node_ptr tail = nullptr)
        : ui_(ui), role_(role), tail_(std::move(tail)) {}

    // A command built by one of the interface's builders.
    driver::node_ptr push(driver::node_ptr node);
    // A plain command, through the interface's push.
    driver::node_ptr push(Interface::command_t command);
    // The named sound at volume 1.0.
    driver::node_ptr sound(const char* name);

    const driver::node_ptr& tail() const { return tail_; }
    Interface::interface_t& ui() { return ui_; }

private:
    Interface::interface_t& ui_;
    Interface::role_t role_;
    driver::node_ptr tail_;
};

// A new chain in the interface's container for `role` that starts once
// every chain running there has ended.
std::shared_ptr<command_chain_t> chain_after_all(Interface::interface_t& ui,
                                                 Interface::role_t role);

struct floor_interaction_t {
    // The object only made itself noticed (a trap during a suspension).
    bool noticed_only = false;
    // The handling moved the player: the floor objects are collected anew.
    bool restart = false;
    // Where a picked item went in the belongings; -1 otherwise.
    std::int32_t index = -1;
    // The box the handling opened (an exit's question), or empty.
    std::shared_ptr<const void> follow_up;
    // The commands the handling pushed; empty when it pushed none.
    std::shared_ptr<command_chain_t> container;
};

// One handled floor object's messages: the object's header lines first
// (flagged), then what the handling adds; shown after the handling's
// commands, with a half-second pause.
class step_context_t {
public:
    explicit step_context_t(system_t& system) : system_(system), batch_(system) {}

    // The header lines of the object being handled.
    void set_object(const unit::lower_t& object) { batch_.add_object_lines(object); }
    // One line per line of text `id`, each ending in `name`.
    void add_lines(std::int32_t id, line_name_t name = {}) { batch_.add_text_lines(id, name); }
    // Drops the lines from the end back to and including the last header
    // line (all of them when there is none).
    void cut_back();
    void clear() { batch_.clear(); }
    const std::vector<batch_line_t>& lines() const { return batch_.lines(); }

    // Shows the lines gathered so far in the interface's command container
    // before the orders that come next.
    void flush_messages();
    // Shows the lines after the result's commands (the command container
    // when it pushed none) and pauses half a second after them.
    void finish(const floor_interaction_t& result);

private:
    system_t& system_;
    message_batch_t batch_;
};

}  // namespace vessik::battle
