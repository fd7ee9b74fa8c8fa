// The point distribution menu: the player hands youkon points from the
// party's pool to a valet's three youkon values in steps of 5, first as
// pending amounts, then all at once after a yes/no question, paying money
// for every point above a value's present level. Every action of a cell or
// key waits in a queue until the menu's own input step, so that no widget
// callback changes the grid while the widget is handling input.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "camp/effects/growth_effect.h"
#include "camp/nodes/menu_node.h"
#include "core/node.h"

namespace menu2 {
class CMenu2;
}

namespace vessik::camp {

class distribute_cursor_t;

class distribute_menu_t : public menu_node_t, public inputter::node_t, public buildup_effect_t {
public:
    // What a cell stands for.
    struct datum_t {
        enum kind_t : std::int32_t { kTakeBack = 1, kAdd = 2, kConfirm = 3, kCancel = 4 };
        std::int32_t kind = 0;
        std::int32_t row = -1;  // stat row 0 to 2 for kTakeBack and kAdd
        // -1 allowed, 0 not computed yet, 1 to 5 why it is refused.
        std::int32_t reason = 0;
    };
    struct queued_t {
        datum_t datum;
        bool loud = true;  // a refusal buzzes and explains itself
    };
    enum reason_t : std::int32_t {
        kAllowed = -1,
        kPoolTooSmall = 1,
        kAtCap = 2,
        kNothingPendingStored = 3,
        kNothingPendingEmpty = 4,
        kNothingToConfirm = 5,
    };
    static constexpr std::int32_t kStep = 5;
    static constexpr std::int32_t kColumns = 9;
    static constexpr std::int32_t kConfirmRow = 3;
    static constexpr std::int32_t kCancelRow = 4;
    static constexpr std::int32_t kAddColumn = 4;
    static constexpr std::int32_t kTakeBackColumn = 7;

    distribute_menu_t(const std::shared_ptr<distribute_menu_t>& self, system_t& system,
                      const path_t& parent_path, std::int32_t valet);

    void build() override;
    // Decisions go through the queue.
    void decide(widget::menu::menu_t::item_t*, const any::CAny*, const inputter::state_t&,
                bool) override {}
    // The menu's input filter: moves the cursor onto the buttons, steps
    // the values and queues decisions (a: repeat, b: by pointer).
    std::int32_t filter_input(std::int32_t input, bool repeat, bool pointer) override;
    // The input step: applies the first allowed queued event and drops the
    // rest, or explains the refusals.
    void input(const inputter::state_t& state) override;

    // The cell's datum, or null.
    const datum_t* datum_at(std::int32_t column, std::int32_t row) const;
    // The price of the pending points.
    std::int32_t total_cost() const;
    void refresh(bool with_preview);
    void queue(const datum_t& datum, bool loud) { events.push_back({datum, loud}); }

    std::deque<queued_t> events;
    std::array<std::int32_t, 4> pending{};
    std::vector<std::shared_ptr<const void>> status_handles;
    std::vector<std::shared_ptr<const void>> preview_handles;
    bool cursor_unplaced = false;
    std::int32_t valet;

private:
    void fill(widget::menu::menu_t& widget);
    void install_callbacks(widget::menu::menu_t& widget);
    void set_reason(std::int32_t column, std::int32_t row, std::int32_t reason);
    void preview(const datum_t* datum);
    void show_previews(const std::array<std::int32_t, 4>& tentative, std::int32_t index,
                       std::int32_t change);
    void place_cursor(std::int32_t column, std::int32_t row);
    // Adds (+5) or takes back (-5) while the row's button allows it.
    void step_repeatedly(std::int32_t row, std::int32_t direction);
    void step_once(std::int32_t row, std::int32_t direction);
    void confirm();

    std::shared_ptr<distribute_cursor_t> cursor_;
};

// Asks the yes/no question 0:question (the valet's name put in); on yes
// takes a snapshot, runs `commit`, shows the valet's youkon and the growth
// report, then closes the menu (close_after) or rebuilds it when the
// report closes; on no activates (close_after) or rebuilds the menu.
void ask_commit(menu_node_t& node, std::int32_t valet, std::int32_t question,
                std::function<void()> commit, bool close_after);

// Makes the menu for the valet; null when it could not be made.
std::shared_ptr<distribute_menu_t> make_distribute_menu(menu_node_t& owner, std::int32_t valet);

}  // namespace vessik::camp
