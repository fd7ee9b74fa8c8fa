// The frame record that every advancer node and input receiver of a scene gets
// for one step, and the input state built from it.
#pragma once

#include <memory>

#include "core/input_info.h"

namespace vessik {

namespace inputter {
class container_t;
}

struct advance_info_t {
    double dt = 0.0;          // scaled time of this step, seconds
    double advance_dt = 0.0;  // dt while running and not held, else 0.0
    bool focus = false;       // main window active and focus not lost
    bool is_top = false;      // the advancing body is the top process
    bool running = false;
    bool advancing = false;  // running, not held and on top
    bool held = false;
    bool boosted = false;  // this frame runs at the fast-forward factor
    inputter::container_t* inputters = nullptr;
    input_info::input_inf_t::cursor_t* cursor = nullptr;
    bool accept_input = false;
    int word1 = 0;
    int word2 = 0;
};

namespace inputter {

class node_t;

// What an input receiver gets each step.
struct state_t {
    const advance_info_t* info = nullptr;
    input_info::input_inf_t::cursor_t* cursor = nullptr;  // the core's pointer record
    bool accept_input = false;
    double dt = 0.0;
    // The core's input record, updated after this step's poll.
    input_info::input_inf_t* input = nullptr;
    // The receiver being called by the dispatch; empty outside it.
    std::weak_ptr<node_t> current;
    // Set by a receiver that used this step's input, so that the receivers
    // after it leave the input alone. Receivers get the state as const, and
    // marking it is the one change they may make.
    mutable bool consumed = false;

    void consume() const { consumed = true; }
    // Input may still be acted on: accepted this step and not consumed.
    bool available() const { return accept_input && !consumed; }
};

}  // namespace inputter

}  // namespace vessik
