// Process bodies and owners of the scene kinds.
#include "core/process_owner.h"

#include <cstring>
#include <vector>

namespace vessik::process::common {

process_t::~process_t() {
    // The body's destructor writes to this owner's body field, which is still valid here.
    if (body != nullptr) ReleaseProcess(body);
}

int process_t::start_body(const std::function<std::shared_ptr<core::core_t>()>& factory,
                          bool running) {
    if (body != nullptr) return -1;
    std::unique_ptr<body_t> made;
    try {
        // If the factory or the constructor throws, no body stays behind: the base destructor
        // takes a half-built one out of the process list again.
        std::shared_ptr<core::core_t> core = factory();
        made = std::make_unique<body_t>(*this, std::move(core));
    } catch (...) {
        return 0;
    }
    body_t* created = made.release();  // owned by the release rule from here
    created->active = running;
    created->visible = running;
    created->run_state = running ? 1 : 0;
    created->held = false;
    return 1;
}

// core_ptr reads the member through this->core, because the parameter of the same name has already
// been moved from. This relies on core being declared before core_ptr.
body_t::body_t(process_t& owner, std::shared_ptr<core::core_t> core)
    : CProcess(owner.name), owner(&owner), core(std::move(core)), core_ptr(this->core.get()) {
    owner.body = this;
}

body_t::~body_t() {
    if (owner->body == this) owner->body = nullptr;
    // Destroys the core here, unless it is shared elsewhere, while the process is still listed;
    // the base destructor removes the entry afterwards.
    core.reset();
}

int body_t::Update(double dt) {
    if (core_ptr != nullptr) core_ptr->advance(this, held, dt);
    return 1;
}

int body_t::Draw() {
    if (core_ptr == nullptr || core_ptr->draw(this)) return 1;
    // end() may delete this body, as the immediate owner does, so no member may be touched after
    // the call.
    return owner->end() ? 1 : 0;
}

int body_t::Input(win::Hwnd window, win::Uint message, win::WParam wparam, win::LParam lparam) {
    if (core_ptr == nullptr) return 1;
    // Only the low byte is passed on, so a result whose low byte is 0 consumes the message.
    return core_ptr->on_message(window, message, wparam, lparam) & 0xff;
}

}  // namespace vessik::process::common

namespace vessik::process::stepping {

int owner_t::start_stepping(
    const std::function<std::shared_ptr<core::stepping::core_t>()>& factory) {
    const int result =
        start_body([&] { return std::shared_ptr<core::core_t>(factory()); }, /*running=*/false);
    // The new body was appended as the top; leave() lifts the scripts directly below it back above
    // it.
    if (result == 1) leave();
    return result;
}

core::stepping::core_t* owner_t::stepping_core() const {
    return body != nullptr ? dynamic_cast<core::stepping::core_t*>(body->core_ptr) : nullptr;
}

bool owner_t::end() {
    leave();
    return true;
}

void owner_t::enter() {
    if (body == nullptr) return;
    auto& list = ProcessList();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == body) {
            MoveProcessToTop(i);
            break;
        }
    }
    // A repeated enter only raises the body, keeping its run state and not calling on_enter again
    // until leave() clears the flag.
    if (entered) return;
    entered = true;
    body->run_state = 1;
    body->held = false;
    body->active = true;
    if (auto* core = stepping_core()) core->on_enter();
}

void owner_t::leave() {
    if (body == nullptr) return;
    auto& list = ProcessList();
    if (!list.empty() && list.back() == body && list.size() >= 2) {
        std::vector<CProcess*> scripts;  // nearest first
        for (std::size_t i = list.size() - 1; i > 0; --i) {
            CProcess* process = list[i - 1];
            if (process == nullptr) continue;
            if (std::strcmp(process->Name(), "Script") != 0) break;
            scripts.push_back(process);
        }
        // Moving the farthest script first keeps their order: World, A, B, body becomes World, B,
        // body, A and then World, body, A, B. Each move shifts positions, so every script is
        // searched for anew.
        for (auto it = scripts.rbegin(); it != scripts.rend(); ++it) {
            for (std::size_t i = list.size(); i > 0; --i) {
                if (list[i - 1] == *it) {
                    MoveProcessToTop(i - 1);
                    break;
                }
            }
        }
    }
    if (entered) {
        // Cleared before on_leave, so a nested leave() does not run the hook twice.
        entered = false;
        body->run_state = 0;
        body->held = false;
        body->active = false;
        if (auto* core = stepping_core()) core->on_leave();
    }
}

// Sets only the body's flags; the list order, entered and the core's hooks are untouched. hold has
// no effect when on is true.
void owner_t::activate(bool on, bool hold) {
    if (body == nullptr) return;
    if (on) {
        body->run_state = 1;
        body->held = false;
        body->active = true;
    } else if (hold) {
        // active stays true so that Update still reaches the core, which is told of the hold
        // through its held argument.
        body->run_state = -1;
        body->held = true;
        body->active = true;
    } else {
        body->run_state = 0;
        body->held = false;
        body->active = false;
    }
}

}  // namespace vessik::process::stepping
