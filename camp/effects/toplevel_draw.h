// Camp pictures that must cover everything, the processes beneath
// included: an object of this kind is in the main window's top-level draw
// list from its construction to its destruction, which the frame draws
// after every process while no top-level menu is open.
#pragma once

#include <cstdint>

namespace vessik::camp {

class has_toplevel_draw_t {
public:
    // Every camp entry has the same priority, so the list's registration
    // order is the drawing order.
    has_toplevel_draw_t(std::uint32_t colour, double duration);
    virtual ~has_toplevel_draw_t();
    has_toplevel_draw_t(const has_toplevel_draw_t&) = delete;
    has_toplevel_draw_t& operator=(const has_toplevel_draw_t&) = delete;

    virtual void draw() = 0;

    std::uint32_t colour;
    double duration;  // seconds
    double elapsed = 0;

private:
    static void draw_entry(void* object);
};

}  // namespace vessik::camp
