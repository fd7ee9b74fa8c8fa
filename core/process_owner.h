// Process owners and bodies of the two scene kinds: a body wraps a scene core
// as a process of the global list; a statically allocated owner per kind
// creates it from a factory and ends it. The immediate owner (camp) runs its
// scene at once; the stepping owner (battle) creates it inactive and the
// scripts enter and leave it.
#pragma once

#include <functional>
#include <memory>

#include "core/process.h"
#include "core/scene_core.h"

namespace vessik::process::common {

class body_t;

class process_t {
public:
    // Owners are static objects: the list they release into at exit must be
    // built first so that it is destroyed after them.
    explicit process_t(const char* name) : name(name) { ProcessList(); }
    process_t(const process_t&) = delete;
    process_t& operator=(const process_t&) = delete;
    // Releases the body, if any.
    virtual ~process_t();
    // Ends the scene: the camp releases its body (false), the battle leaves
    // (true).
    virtual bool end() = 0;

    const char* name;
    body_t* body = nullptr;  // cleared by the body's destructor

protected:
    // Creates the body; -1 when one exists, 0 when the factory or the
    // construction threw (no body then), else 1.
    int start_body(const std::function<std::shared_ptr<core::core_t>()>& factory, bool running);
};

class body_t : public CProcess {
public:
    body_t(process_t& owner, std::shared_ptr<core::core_t> core);
    ~body_t() override;

    int Update(double dt) override;
    int Draw() override;
    int Input(win::Hwnd window, win::Uint message, win::WParam wparam, win::LParam lparam) override;

    process_t* owner;
    std::shared_ptr<core::core_t> core;
    int run_state = 1;  // 1 running, 0 not, -1 held
    bool held = false;
    core::core_t* core_ptr;
};

}  // namespace vessik::process::common

namespace vessik::process::immediate {

// Owner of a scene that runs at once and ends when its draw says so.
template <class System>
class process_t : public common::process_t {
public:
    using common::process_t::process_t;
    int start(const std::function<std::shared_ptr<System>()>& factory) {
        return start_body([&] { return std::shared_ptr<core::core_t>(factory()); },
                          /*running=*/true);
    }
    bool end() override {
        ReleaseProcess(body);
        return false;
    }
};

}  // namespace vessik::process::immediate

namespace vessik::process::stepping {

class owner_t : public common::process_t {
public:
    using common::process_t::process_t;
    bool end() override;
    // Moves the body to the top and, the first time, runs the core's enter.
    void enter();
    // Puts the "Script" processes directly under the body back above it and,
    // when entered, makes the body inactive.
    void leave();
    // The script's activation: true runs; false with hold keeps it updated
    // and drawn but still; false alone stops updating it.
    void activate(bool on, bool hold);

    bool entered = false;

protected:
    int start_stepping(const std::function<std::shared_ptr<core::stepping::core_t>()>& factory);
    core::stepping::core_t* stepping_core() const;
};

// Owner of a scene that scripts enter and leave.
template <class System>
class process_t : public owner_t {
public:
    using owner_t::owner_t;
    int start(const std::function<std::shared_ptr<System>()>& factory) {
        return start_stepping([&] { return std::shared_ptr<core::stepping::core_t>(factory()); });
    }
};

}  // namespace vessik::process::stepping
