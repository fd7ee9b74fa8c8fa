// The caption stack of the menus over a battle.
#include "battle/io/caption_stack.h"

namespace vessik::battle {

// Keeps the menus' captions as a stack that holds their owners weakly, so a closed menu's entry
// buried under an open one stays until those above it have expired.
caption_stack_t::shown_t caption_stack_t::post(const text_t& text,
                                               const std::shared_ptr<const void>& owner,
                                               bool reset) {
    if (reset) entries_.clear();
    while (!entries_.empty() && entries_.back().owner.expired()) entries_.pop_back();
    if (reset || text.length() != 0) entries_.push_back({text, owner});
    return entries_.empty() ? shown_t{text, owner} : entries_.back();
}

}  // namespace vessik::battle
