// Take-along holders: payloads kept alive as long as the objects they are
// tied to. An implement node ticks its holder each step and removes itself
// once every watched object is gone.
#pragma once

#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "core/node.h"
#include "core/suicider.h"

namespace vessik::core {
class core_t;
}

namespace vessik::core::TAKE_ALONG_HOLDER {

class holder_i {
public:
    virtual ~holder_i() = default;
    virtual bool done() const = 0;
    virtual void tick() = 0;
};

// Payload: std::shared_ptr<const void> or std::tuple<std::shared_ptr<const
// void>, bool>.
template <class Payload>
class take_along_holder_t : public holder_i {
public:
    void add(std::weak_ptr<const void> watched, Payload payload) {
        entries.emplace_back(std::move(watched), std::move(payload));
    }
    bool done() const override { return entries.empty(); }
    // Drops entries from the back while their watched object is gone.
    void tick() override {
        while (!entries.empty() && entries.back().first.expired()) entries.pop_back();
    }

    std::vector<std::pair<std::weak_ptr<const void>, Payload>> entries;
};

class implement_i {
public:
    virtual ~implement_i() = default;
    // Still attached to a suicide list.
    virtual bool alive() const = 0;
};

// Made by make_take_along only.
class implement_t : public implement_i, public advancer::node_t, public suicider::node_t {
public:
    implement_t(const std::shared_ptr<implement_t>& self, std::shared_ptr<holder_i> holder);
    void advance(const advance_info_t& info) override;
    bool alive() const override { return owner() != nullptr; }

private:
    std::shared_ptr<holder_i> holder_;
};

// Registers an implement for holder in the core's advancer and suicide lists.
std::shared_ptr<implement_i> make_take_along(core_t& core, std::shared_ptr<holder_i> holder);

}  // namespace vessik::core::TAKE_ALONG_HOLDER
