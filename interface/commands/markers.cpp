// Refreshing every actor's marker, and the marks a floor starts with.
#include "interface/actors/actor.h"
#include "interface/commands/implement.h"
#include "interface/commands/interface.h"

namespace vessik::Interface {

void implement_t::refresh_markers(bool&) {
    for (const auto& [unit, actor] : actors_.actor_map())
        if (actor) actor->marker().refresh(*this);
}

void interface_t::replace_marks(const std::set<std::uint32_t>& units, bool& flag) {
    implement_->marked().replace({});
    for (const auto& [unit, actor] : implement_->actors().actor_map()) {
        if (!actor) continue;
        actor->marker().marked = units.contains(unit);
        actor->marker().refresh(*implement_);
    }
    implement_->refresh_markers(flag);
}

}  // namespace vessik::Interface
