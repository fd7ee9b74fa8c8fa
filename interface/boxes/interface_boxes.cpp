// The interface's message boxes: opened on the battle's scene core.
#include <utility>

#include "interface/boxes/message_boxes.h"
#include "interface/commands/implement.h"
#include "interface/commands/interface.h"

namespace vessik::Interface {

// Opens message boxes on the battle's scene core and hands back weak pointers, so the caller does
// not keep a box alive. Without a core the result is an empty pointer and on_close is dropped
// uncalled, so callers must not wait for it.
std::weak_ptr<notice_msgbox_t> interface_t::notice_msgbox(const std::optional<std::string>& text,
                                                          std::function<void()> on_close,
                                                          float x_offset) {
    core::core_t* core = implement_->core();
    if (core == nullptr) return {};
    return open_notice_msgbox(*core, text, std::move(on_close), x_offset);
}

std::weak_ptr<query_msgbox_t> interface_t::query_msgbox(const std::string& question,
                                                        const std::optional<std::string>& yes_text,
                                                        std::function<void(bool)> on_close,
                                                        bool default_yes) {
    core::core_t* core = implement_->core();
    if (core == nullptr) return {};
    return open_query_msgbox(*core, question, yes_text, std::move(on_close), default_yes);
}

// Passes no text for the yes answer and hands default_yes on unchanged, so false stays false; the
// missing-core case is handled in query_msgbox.
std::weak_ptr<query_msgbox_t> interface_t::query_msgbox_default_yes(
    const std::string& question, std::function<void(bool)> on_close, bool default_yes) {
    return query_msgbox(question, std::nullopt, std::move(on_close), default_yes);
}

}  // namespace vessik::Interface
