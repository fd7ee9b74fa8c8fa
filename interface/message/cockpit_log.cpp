// The cockpit's side of the message log: the history of every line, the
// pool that shares equal texts, the scrolling log it feeds and the
// narrow-layout token.
#include <algorithm>
#include <string_view>
#include <utility>

#include "core/pre_shared.h"
#include "interface/commands/implement.h"
#include "interface/hud/cockpit.h"
#include "interface/message/dynamic_log.h"
#include "interface/message/log_text.h"
#include "interface/message/stable_log.h"

namespace vessik::Interface {

// Hashes the characters up to the first terminator, not the buffer's address, so equal texts in
// different buffers land in the same bucket.
std::size_t cockpit_t::pooled_hash_t::operator()(const basic_string_t<char>& text) const {
    return std::hash<std::string_view>()(std::string_view(text.c_str()));
}

void cockpit_t::add_log_line(std::uint64_t stamp, const basic_string_t<char>& text,
                             std::weak_ptr<const void> watched) {
    basic_string_t<char> trimmed = trim_text(text.c_str());
    // An empty text still matters while its watched object lives: it skips the history but takes a
    // row in the scrolling log.
    if (trimmed.empty() && watched.expired()) return;
    if (!trimmed.empty()) {
        // insert() returns the element already in the pool when the text is known, so the history
        // and the log both get the pooled string.
        trimmed = *string_pool_.insert(std::move(trimmed)).first;
        history_.push_back({stamp, trimmed});
        history_changed_ = true;
    }
    std::shared_ptr<dynamic_log_t> log = dynamic_log_.lock();
    if (!log) {
        // Without a scene core the lines go to the history alone.
        core::core_t* core = implement_.core();
        if (core == nullptr) return;
        log = pre_shared::make<dynamic_log_t>(*core);
        // The log keeps just a weak pointer to its hide token, so the cockpit must hold it. A log
        // that replaces a removed one needs a token of its own.
        if (!log_switch_) hide_tokens_.push_back(log->hide_token());
        dynamic_log_ = log;
    }
    log->add_line(trimmed, std::move(watched));
}

// The token's lifetime is what counts, not its value: callers share one token, and the layout
// stays narrow until the last of them lets go. A log made later checks the token in its
// constructor.
std::shared_ptr<int> cockpit_t::narrow_log_token() {
    std::shared_ptr<int> token = narrow_layout_token().lock();
    if (!token) {
        token = std::make_shared<int>(0);
        narrow_layout_token() = token;
    }
    if (const auto log = dynamic_log_.lock()) log->narrow();
    return token;
}

const std::vector<cockpit_t::history_entry_t>& cockpit_t::sorted_history() {
    if (history_changed_) {
        history_changed_ = false;
        // Sorting waits until the history is read. Being stable, it keeps lines with equal stamps
        // in the order they were added.
        std::stable_sort(
            history_.begin(), history_.end(),
            [](const history_entry_t& a, const history_entry_t& b) { return a.stamp < b.stamp; });
    }
    return history_;
}

std::weak_ptr<stable_log_t> cockpit_t::show_log_history(std::int32_t initial_row,
                                                        std::function<void()> on_close) {
    core::core_t* core = implement_.core();
    if (core == nullptr) return {};
    return open_stable_log(*core, sorted_history(), initial_row, std::move(on_close));
}

void cockpit_t::write_log_history(std::ostream& out) {
    for (const history_entry_t& entry : sorted_history())
        out << history_line(entry.stamp, entry.text.c_str());
}

}  // namespace vessik::Interface
