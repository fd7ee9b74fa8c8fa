// A unit's last moments on screen: the "DEAD" motion, the "kill" or "seize"
// event of the battle's script, the wait for the motion and the actor's
// leaving. The defeat orders and the skill action timeline share them.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/acts/act_orders.h"
#include "battle/acts/order_attach.h"

namespace vessik::battle::act {

// From the unit's btUnit record (both false without one): the defeat
// waits for the "DEAD" motion (byte 0x46 bit 0x04), and only for its
// length without the extra half second (byte 0x45 bit 0x20).
struct defeat_waits_t {
    bool wait_motion = false;
    bool short_wait = false;
};
defeat_waits_t defeat_waits(std::int32_t kind);

// The script label a defeat raises ("kill" for a reason of 0 or less,
// "seize" otherwise) and the "BtlResult" it reports: `event_result` for a
// kill; 1 for seizures 1 and 4; 0 for the others.
struct defeat_event_t {
    const char* label = "kill";
    std::int32_t result = 0;
};
defeat_event_t defeat_event(dead_reason reason, bool event_result);

// After `node`: unless `quick`, the "DEAD" motion (not for reason 3) held
// while `token` lives, the script event (unless `no_event`) and the wait
// for the event queue, and the motion wait; btSingly 31 for reasons 4 and
// 5; the actor's leaving, then the release of `token`. Returns the release.
driver::node_ptr play_unit_kill(Interface::interface_t& ui, const body_place_t& node,
                                gameid::UNIT_ID unit, std::int32_t kind, const rect_t& rect,
                                bool no_event, bool event_result, bool quick,
                                std::shared_ptr<int> token, dead_reason reason, bool wait_motion,
                                bool short_wait);
// The same without motion, event or btSingly: the motion wait (unless
// `quick`), the leaving and the release.
driver::node_ptr play_unit_vanish(Interface::interface_t& ui, const body_place_t& node,
                                  gameid::UNIT_ID unit, bool quick, std::shared_ptr<int> token,
                                  bool wait_motion, bool short_wait);

}  // namespace vessik::battle::act
