// The captions of the camp's menus open over a battle: each menu posts its
// caption with an owner object and drops the owner when it closes; the
// caption shown is that of the newest menu still open.
#pragma once

#include <memory>
#include <vector>

#include "core/basic_string.h"

namespace vessik::battle {

class caption_stack_t {
public:
    using text_t = basic_string_t<char>;

    // The caption to show and the owner it shows for.
    struct shown_t {
        text_t text;
        std::weak_ptr<const void> owner;
    };

    // Clears the stack when `reset` is set, drops the dead entries from the
    // top, and pushes {text, owner} when `reset` is set or the text is not
    // empty (an entry without an owner counts as dead). Answers the caption
    // to show: the top entry's, or `text` itself when the stack is empty.
    shown_t post(const text_t& text, const std::shared_ptr<const void>& owner, bool reset);

    std::size_t size() const { return entries_.size(); }

private:
    std::vector<shown_t> entries_;
};

}  // namespace vessik::battle
