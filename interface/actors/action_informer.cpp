// The residuum: a copy of what the actor answered last.
#include "interface/actors/action_informer.h"

#include <utility>

namespace vessik::Interface {

residuum_t::residuum_t(const action_informer_t& actor, std::shared_ptr<const void> table)
    : table_(std::move(table)),
      record_(actor.record()),
      draw_position_(actor.position()),
      base_position_(actor.base_position()),
      figure_scale_{actor.figure_scale()[0], actor.figure_scale()[1]},
      width_(actor.width()),
      height_(actor.height()),
      base_scale_(actor.base_scale()),
      ground_level_(actor.ground_level()) {}

}  // namespace vessik::Interface
