// The entry of a unit's actor during a skill action: the actor is made at
// the hit's end from the unit as it stood when the action was emitted, with
// one of the entrance styles, then its footer HP and condition icons.
#include <utility>

#include "battle/acts/act_builder.h"
#include "battle/acts/act_helpers.h"
#include "battle/acts/act_suborders.h"
#include "battle/acts/hp_change_display.h"
#include "battle/acts/motion_commands.h"
#include "battle/acts/order_attach.h"
#include "battle/system/system.h"
#include "battle/units/unit_object.h"
#include "battle/units/unit_view.h"

namespace vessik::battle::act {
namespace {

// The drop-in: lifted to this height, falling back over a second.
constexpr float kDropInHeight = 10.0f;
constexpr double kDropInFall = 1.0;
constexpr std::int32_t kLandSingly = 41;
// The btSingly presentations of entries 2 and 3, and the actor's delay
// after them.
constexpr std::int32_t kEntrySingly2 = 35;
constexpr std::int32_t kEntrySingly3 = 32;
constexpr double kEntryDelay = 0.2;
// Entry 4 holds the new actor hidden this long.
constexpr double kHiddenHold = 1.0;
constexpr const char* kEntryMotion = "ENTRY";
constexpr std::int32_t kEntryMotionMode = 5;

// A moment command that releases a copy of the list when it runs.
driver::node_ptr release_objects(Interface::interface_t& ui,
                                 std::vector<std::shared_ptr<void>> objects) {
    return ui.callback([held = std::move(objects)]() mutable { held.clear(); });
}

}  // namespace

void add_actor_t::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    system_t* system = current_system();
    if (system == nullptr) return;
    with_unit_placed([&](unit::unit_t& placed) {
        const unit::area_t& area = placed.area();
        const rect_t cell{area.x0, area.y0, area.x1, area.y1};
        const gameid::UNIT_ID id = placed.id();
        const driver::node_ptr wait = suborder_timing_wait(pair.second, times.hit_end);
        const auto make_actor = [&](const driver::node_ptr& after) {
            return make_unit_actor(*system, after, placed, kPresentationView,
                                   Interface::role_t::presentation);
        };
        driver::node_ptr anchor;
        switch (entry) {
            case 1:
                anchor = make_actor(wait);
                push_subside(ui,
                             push_lift(ui, anchor, target, kDropInHeight)
                                 ->push(release_objects(ui, objects)),
                             target, kDropInFall)
                    ->push(ui.singly(kLandSingly, cell, id, cell));
                break;
            case 2:
            case 3:
                wait->push(ui.singly(entry == 2 ? kEntrySingly2 : kEntrySingly3, cell, id, cell))
                    ->push(release_objects(ui, objects));
                anchor = make_actor(push_wait(ui, wait, kEntryDelay));
                break;
            case 5:
                anchor = make_actor(wait);
                anchor->push(ui.play_actor_motion(target, kEntryMotion, kEntryMotionMode, true, 0.0,
                                                  nullptr));
                break;
            default: {
                wait->push(release_objects(ui, objects));
                anchor = make_actor(wait);
                if (entry != 4) break;
                auto token = make_token();
                attach_hide(ui, anchor, target, token, true, false, /*rank=*/-1, /*opacity=*/0.0);
                push_wait(ui, anchor, kHiddenHold)->push(release_command(ui, std::move(token)));
                break;
            }
        }
        if (!watched.expired())
            attach_hide(ui, anchor, target, watched, true, false, /*rank=*/-1, /*opacity=*/0.0);
        push_condition_icons(ui, push_actor_hp(ui, anchor, target, hp_after, hp_max, 0), target,
                             old_conditions, new_conditions);
    });
}

}  // namespace vessik::battle::act
