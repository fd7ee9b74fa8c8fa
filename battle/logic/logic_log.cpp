/*
 * Builds the log-line orders for the act list. The constructors differ in which units a line names
 * and whether it waits for actors, and all of them finish through one stamping helper that sets
 * the text and the ordering numbers. The numbers are taken when a line is made, not when it is
 * appended, so lines should be made in the order they are meant to be read.
 */
#include "battle/logic/logic_log.h"

#include "battle/system/log_sequence.h"
#include "battle/units/unit_object.h"

namespace vessik::battle::logic {

namespace {

// Stamps a log order with the show-log counter: its low word is the depth,
// its high word the sequence.
void stamp(act::log_t& line, const act::text_t& text) {
    // Read once, so that both halves come from the same value: 0x0000000200000005 gives depth 5
    // and sequence 2.
    const std::uint64_t counter = log_sequence();
    line.depth = static_cast<std::int32_t>(counter & 0xffffffffu);
    line.sequence = static_cast<std::int32_t>(counter >> 32);
    line.text = text;
}

}  // namespace

std::unique_ptr<act::log_t> make_log_act(const act::text_t& text) {
    auto line = std::make_unique<act::log_t>();
    line->chain_by_unit = false;
    line->wait_for_actors = false;
    stamp(*line, text);
    return line;
}

std::shared_ptr<act::log_t> make_unit_log_act(const unit::unit_t& unit, const unit::unit_t* partner,
                                              const act::text_t& text) {
    auto line = std::make_shared<act::log_t>();
    line->chain_by_unit = false;
    // The partner decides between the id pair and the single subject; the two are not filled
    // together.
    if (partner != nullptr) {
        line->units = {unit.id(), partner->id()};
        line->wait_for_actors = false;
    } else {
        line->unit = unit.id();
        line->wait_for_actors = true;
    }
    stamp(*line, text);
    return line;
}

std::unique_ptr<act::log_t> make_log_act_for(const unit::unit_t& unit, const act::text_t& text) {
    auto line = std::make_unique<act::log_t>();
    line->unit = unit.id();
    line->chain_by_unit = false;
    line->wait_for_actors = false;
    stamp(*line, text);
    return line;
}

void append_use_log(act::act_list_t& acts, const unit::unit_t& unit, const unit::unit_t* user,
                    const act::text_t& text) {
    acts.push_back(make_log_act_for(user != nullptr ? *user : unit, text));
}

}  // namespace vessik::battle::logic
