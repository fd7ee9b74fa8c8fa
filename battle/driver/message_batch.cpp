// The battle's message batches.
#include "battle/driver/message_batch.h"

#include <iterator>
#include <utility>

#include "battle/system/log_sequence.h"
#include "battle/system/system.h"
#include "battle/units/object_names.h"
#include "battle/units/unit_object.h"
#include "core/text_conversion.h"
#include "data/records/text_table.h"
#include "interface/commands/implement.h"
#include "interface/hud/cockpit.h"

namespace vessik::battle {
namespace {

// The pause after a flushed batch.
constexpr double kBatchPause = 0.5;
// Past the last alternative of a text the table answers the empty text, as
// for an empty alternative; the object texts have far fewer than this.
constexpr std::int32_t kMaxAlternatives = 16;
// The text group of the battle's messages.
constexpr std::int32_t kMessageGroup = 2;

}  // namespace

// A result of 0 tells add_object_lines() to add nothing.
std::int32_t object_message_text(std::int32_t kind) {
    switch (kind) {
        case 3:
        case 5:
        case 12:
            return 0x6E;
        case 4:
            return 0x6F;
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
            return 0x6D;
        default:
            return 0;
    }
}

std::int32_t text_line_count(std::int32_t id) {
    data::text_table_t& texts = data::text_table();
    std::int32_t count = 0;
    // The loop runs on past empty alternatives, so a gap does not end the text: with only 0 and 2
    // filled the count is 3.
    for (std::int32_t index = 0; index < kMaxAlternatives; ++index)
        if (!texts.get_variant(kMessageGroup, id, index).empty()) count = index + 1;
    return count;
}

// The stamp is read once here, so lines flushed after the log sequence has moved on still carry
// the value from construction.
message_batch_t::message_batch_t(system_t& system) : system_(system), stamp_(log_sequence()) {}

void message_batch_t::add_object_lines(const unit::lower_t& object) {
    const std::int32_t text = object_message_text(object.current_record().kind());
    if (text == 0) return;
    // Empty lines may be skipped, so the mark goes on whichever line lands at `start`; if none was
    // added, that index lies past the end and must not be touched.
    const std::size_t start = lines_.size();
    add_text_lines(text, {std::nullopt, &object});
    if (lines_.size() > start) lines_[start].first = true;
}

void message_batch_t::add_text_lines(std::int32_t id, line_name_t name) {
    const std::int32_t count = text_line_count(id);
    for (std::int32_t index = 0; index < count; ++index) {
        data::text_builder_t builder = data::text_table().plain(id, index);
        if (name.record) builder.set_name(*name.record);
        if (name.object != nullptr) unit::append_lower_name(builder, *name.object);
        // The test comes after the name is put in, so the finished line decides, not the bare
        // alternative.
        if (builder.text().empty()) continue;
        lines_.push_back({std::make_shared<const std::wstring>(builder.text()), false});
    }
}

// With lines A1, A2, B1, B2, where A1 and B1 are marked first, this drops B2 and B1 and keeps A1
// and A2. Lines from a direct add_text_lines() call carry no mark, so they go along with the
// object before them.
void message_batch_t::cut_back_to_object() {
    while (!lines_.empty()) {
        const bool first = lines_.back().first;
        lines_.pop_back();
        if (first) return;
    }
}

// The command may run after the batch has dropped its lines, so text and stamp are copied into the
// callback. The cockpit is held by reference and must outlive the command.
driver::node_ptr message_batch_t::line_node(const batch_line_t& line) {
    Interface::cockpit_t& cockpit = system_.ui().implement().cockpit();
    const basic_string_t<char> text = string_cast_t<char, wchar_t>::work_t<>{}(
        line.text->c_str(), static_cast<std::int32_t>(line.text->size()));
    return system_.ui().callback(
        [&cockpit, stamp = stamp_, text] { cockpit.add_log_line(stamp, text, {}); });
}

// `start` must not be null when there are lines. Each command is pushed onto the one before, which
// keeps the log order; an empty batch leaves the flushed mark as it was.
driver::node_ptr message_batch_t::flush_into(const driver::node_ptr& start) {
    if (lines_.empty()) return start;
    driver::node_ptr end = start;
    for (const batch_line_t& line : lines_) end = end->push(line_node(line));
    flushed_ = true;
    lines_.clear();
    return end;
}

driver::node_ptr message_batch_t::flush(const driver::node_ptr& start) {
    if (start) return flush_into(start);
    if (lines_.empty()) return start;
    // The first line starts a chain of its own in the command container.
    driver::node_ptr end = system_.ui().driver_a().push(line_node(lines_.front()));
    // The first line is already queued and has to go before flush_into() runs, or it would be
    // logged twice.
    lines_.erase(lines_.begin());
    flushed_ = true;
    return lines_.empty() ? end : flush_into(end);
}

// Lines handed over do not count as flushed, so finish() adds no pause for them, and the batch's
// stamp does not travel with them.
void message_batch_t::move_into(std::vector<batch_line_t>& lines) {
    lines.reserve(lines.size() + lines_.size());
    std::move(lines_.begin(), lines_.end(), std::back_inserter(lines));
    lines_.clear();
}

// Resetting the mark limits each flush to one pause even if finish() is called again. `end` must
// not be null once something was flushed; pass the node the flush returned, so that the pause
// follows the last line.
void message_batch_t::finish(const driver::node_ptr& end) {
    if (!flushed_) return;
    flushed_ = false;
    const driver::node_ptr pause = end->push(system_.ui().wait_time(kBatchPause));
    system_.liveness().add(pause);
}

}  // namespace vessik::battle
