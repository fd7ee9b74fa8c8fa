// A few message lines that must reach the log one after the other, in one
// chain of interface commands, followed by a short pause: the lines a floor
// object's message produces. The batch collects the lines, turns them into
// log commands chained after a given command and then appends the pause.
// Every line of one batch carries the log stamp taken when it was made.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/driver.h"
#include "data/records/text_markup.h"

namespace vessik::battle {

class system_t;
namespace unit {
class lower_t;
}

struct batch_line_t {
    std::shared_ptr<const std::wstring> text;
    // The first line one object added.
    bool first = false;
};

// The name each line of a text ends with: none, the name of record `record`,
// or a floor object's name.
struct line_name_t {
    std::optional<std::int32_t> record;
    const unit::lower_t* object = nullptr;
};

class message_batch_t {
public:
    explicit message_batch_t(system_t& system);

    // The lines of a floor object's message, by its record's kind: one
    // line for each alternative of the kind's text, with the object's name
    // put in; empty lines are left out. Kinds outside 3 to 12 add nothing.
    void add_object_lines(const unit::lower_t& object);
    // One line for each line of text `id`, each ending in `name`; empty
    // lines are left out.
    void add_text_lines(std::int32_t id, line_name_t name = {});
    // Drops the lines from the end back to and including the last first
    // line of an object (all lines when there is none).
    void cut_back_to_object();
    void clear() { lines_.clear(); }
    // Log commands for the lines in order, each after the one before,
    // starting after `start`; the lines are emptied. Answers the chain's
    // new end (`start` when there was nothing).
    driver::node_ptr flush_into(const driver::node_ptr& start);
    // The same, a missing start meaning the interface's command container.
    driver::node_ptr flush(const driver::node_ptr& start);
    // Hands the lines over to `lines`, emptying the batch.
    void move_into(std::vector<batch_line_t>& lines);
    // After a flush: a 0.5 s pause after `end`, which the battle keeps
    // going for until it ran.
    void finish(const driver::node_ptr& end);

    const std::vector<batch_line_t>& lines() const { return lines_; }
    std::uint64_t stamp() const { return stamp_; }

private:
    // The log command of one line, stamped with the batch's stamp.
    driver::node_ptr line_node(const batch_line_t& line);

    std::vector<batch_line_t> lines_;
    system_t& system_;
    bool flushed_ = false;
    std::uint64_t stamp_;
};

// How many lines message text `id` has: its alternatives up to the last
// one that is not empty, at most 16.
std::int32_t text_line_count(std::int32_t id);

// The text of a floor object's message by its kind: 0x6E for kinds 3, 5
// and 12, 0x6F for kind 4, 0x6D for kinds 6 to 11; 0 for any other.
std::int32_t object_message_text(std::int32_t kind);

}  // namespace vessik::battle
