// The marker state of an actor: whether the unit's marker shows. A marker
// of type 13 always shows; a marked one shows once nothing hides it (types 1
// to 6 then settle and stay shown until reset) and meanwhile by its bit of
// the floor-highlight word; an unmarked one shows by that bit alone. While
// hides remain, a watcher refreshes the marker once they have all lapsed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/node.h"
#include "core/suicider.h"

namespace vessik::Interface {

class actor_t;
class actor_host_i;

// While set, a marked marker ignores its hide list and shows by the
// highlight word (process-wide; the marker-blind command writes it).
bool& marker_blind();

struct marker_t {
    class watcher_t;

    std::int32_t default_type = 0;
    std::int32_t type = 0;  // 0 no marker, 1 to 13
    bool shown = false;
    bool marked = false;
    bool settled = false;
    // What hides the marker while it lives; fed by the hide-marker command
    // and the fade effect.
    std::vector<std::weak_ptr<const void>> hide_list;
    // Fed by the watch command.
    std::vector<std::weak_ptr<const void>> watchers;
    std::uint32_t key = 0;  // the unit
    std::weak_ptr<actor_t> context;
    std::weak_ptr<watcher_t> watcher;

    void refresh(actor_host_i& host);
    void reset(actor_host_i& host);
    // Appends a live token to the hide list (expired entries at its back
    // go first); an expired token adds nothing.
    void add_hide(const std::weak_ptr<const void>& token);
    // Drops expired entries from the back of the hide list; true when it
    // ran empty.
    bool drop_lapsed_hides();
};

// Waits for the marker's hides to lapse, refreshes the marker once (as if
// the blind flag were clear) and removes itself; also when the actor goes.
class marker_t::watcher_t final : public suicider::node_t, public advancer::node_t {
public:
    watcher_t(std::weak_ptr<actor_t> context, marker_t& marker, actor_host_i& host)
        : context_(std::move(context)), marker_(&marker), host_(&host) {}
    void advance(const advance_info_t& info) override;

private:
    std::weak_ptr<actor_t> context_;
    marker_t* marker_;  // inside the context actor
    actor_host_i* host_;
};

}  // namespace vessik::Interface
