// Keep-alive holders: advancer nodes of a scene that own objects until a
// span of advancing time ran out (unsell_t) or a watched object died
// (watcher_1_t), then release them and remove themselves.
#pragma once

#include <memory>
#include <vector>

#include "core/node.h"
#include "core/suicider.h"

namespace vessik::core {
class core_t;
}

namespace vessik::general {

namespace detail {

class base_holder_t : public advancer::node_t, public suicider::node_t {
public:
    explicit base_holder_t(std::vector<std::shared_ptr<const void>> owned)
        : owned(std::move(owned)) {}

    std::vector<std::shared_ptr<const void>> owned;

protected:
    // Releases everything and leaves the core.
    void finish();
};

class holder_t : public base_holder_t {
public:
    using base_holder_t::base_holder_t;
};

}  // namespace detail

class unsell_t : public detail::holder_t {
public:
    unsell_t(double seconds, std::vector<std::shared_ptr<const void>> owned)
        : holder_t(std::move(owned)), remaining(seconds) {}
    // Counts advancing frames only.
    void advance(const advance_info_t& info) override;

    double remaining;  // seconds
};

class watcher_1_t : public detail::holder_t {
public:
    watcher_1_t(std::weak_ptr<const void> watched, std::vector<std::shared_ptr<const void>> owned)
        : holder_t(std::move(owned)), watched(std::move(watched)) {}
    void advance(const advance_info_t& info) override;

    std::weak_ptr<const void> watched;  // empty = already gone
};

// Registers a holder with the core's advancer and suicide lists.
std::shared_ptr<unsell_t> make_unsell(core::core_t& core, double seconds,
                                      std::vector<std::shared_ptr<const void>> owned);
std::shared_ptr<watcher_1_t> make_watcher(core::core_t& core, std::weak_ptr<const void> watched,
                                          std::vector<std::shared_ptr<const void>> owned);

}  // namespace vessik::general
