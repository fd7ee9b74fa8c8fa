// The history view of the message log: a menu listing every line the
// cockpit's history holds, by stamp, under a heading that counts them. It
// lives in its owner core's draw and input lists, owned by the core's
// suicide list until a cancel (or the close button) closes it with "se002";
// then the caller's on-close function runs, except when the core is torn
// down. Up and down move the cursor one row without wrapping; a decide does
// nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/suicider.h"
#include "interface/boxes/has_menu.h"
#include "interface/hud/cockpit.h"

namespace vessik::core {
class core_t;
}

namespace vessik::Interface {

inline constexpr int kStableLogDrawOrder = 0x7fff800f;
inline constexpr int kStableLogInputPriority = static_cast<int>(0x80000005u);

class stable_log_t final : public suicider::node_t,
                           public has_menu_t,
                           public suicider::has_on_suicide {
public:
    // Use open_stable_log.
    explicit stable_log_t(std::function<void()> on_close);
    void on_suicide(bool by_teardown) override;

private:
    friend std::weak_ptr<stable_log_t> open_stable_log(
        core::core_t&, const std::vector<cockpit_t::history_entry_t>&, std::int32_t,
        std::function<void()>);
    std::function<void()> on_close_;
};

// Opens the view of `entries` (in the order given) on `owner`. The cursor
// starts on the first entry when `initial_row` > 0, on the last otherwise.
// No entries: nothing opens and the result is empty.
std::weak_ptr<stable_log_t> open_stable_log(core::core_t& owner,
                                            const std::vector<cockpit_t::history_entry_t>& entries,
                                            std::int32_t initial_row,
                                            std::function<void()> on_close);

}  // namespace vessik::Interface
