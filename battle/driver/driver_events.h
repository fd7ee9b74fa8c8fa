// The driver's loss event: the loss of the player, asked once with the loss
// message and question.
#pragma once

#include <memory>

namespace vessik::battle {

class main_t;
class system_t;

// Shows the loss message and question after every chain of the second
// command container; the answer removes the driver. With the driver's
// quiet end, or when no window could be made, the driver is removed after
// those chains without a window. Then the radar is refreshed. A token that
// lives until the answer (the driver waits on it), or empty.
std::weak_ptr<const void> show_loss(main_t& driver);

}  // namespace vessik::battle
