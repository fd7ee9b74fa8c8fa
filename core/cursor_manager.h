// The one cursor manager all scene cores register with: a stack of cores
// (the top one's pointer record answers the pointer position) and the cursor
// requests that decide the mouse-cursor state each step.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/advance_info.h"
#include "core/input_device.h"

namespace vessik::core {

class core_t;

class cursor_manager_t {
public:
    // Moves core to the top of the stack; false when it is not there.
    bool raise(const core_t* core);
    // Raises core, or pushes it when absent.
    void raise_or_push(const std::weak_ptr<core_t>& core);
    // Drops expired requests from the newest end; records the pointer position
    // when no request is left. Creates the registry when absent.
    void refresh();
    pointer_position_t position();
    std::shared_ptr<int> push_cursor(int shape);
    // Applies the cursor state for a step of the top process.
    void update(const advance_info_t& info);

    // Key mode, while the keys drive the game: entering records the pointer
    // position, and the cursor hides until the pointer moves 4 pixels away
    // from it (update) or key mode is left. Leaving unsets the position; the
    // registry then goes at the next update once no request lives.
    void enter_key_mode();
    void leave_key_mode();
    // False in key mode: the pointer rests where it was recorded.
    bool pointer_in_use() const { return !registry_ || !registry_->recorded(); }

    bool has_registry() const { return registry_.has_value(); }
    int applied_state() const { return applied_; }

private:
    struct registry_t {
        std::vector<std::weak_ptr<int>> requests;
        float x;
        float y;
        bool recorded() const { return x == x; }  // NaN = unset
    };

    void apply(int state);
    void apply_0();
    void apply_1();
    // A set recorded position follows the pointer.
    void follow_pointer();

    std::vector<std::weak_ptr<core_t>> stack_;
    std::optional<registry_t> registry_;
    int applied_ = -1;
    bool shaped_ = false;
};

cursor_manager_t& cursor_manager();
void reset_cursor_manager_for_testing();

}  // namespace vessik::core
