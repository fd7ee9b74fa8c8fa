// The darkness light that model figures draw without. The darkness of the
// scene is a negative light in one of the device's slots; a model lit by it
// would turn black, so while a model figure draws, its actor switches that
// light off and puts the scene's ambient colour into the device, and gives
// both back when the draw ends.
#pragma once

#include <cstdint>
#include <optional>

namespace vessik::Interface {

// What the interface reports: whether a darkness light is in use, its slot
// and the scene's ambient colour (ARGB). Not valid: {false, -1, 0}.
struct scene_light_t {
    bool valid = false;
    std::int32_t index = -1;
    std::uint32_t ambient = 0;
};

// The device states one model figure's draw switched, on the graphics
// layer's device (nothing without one).
class model_lighting_t {
public:
    // Before the draw: with a valid light, switches the slot off when it is
    // on and sets the ambient colour when the device's differs, remembering
    // what it changed. A second call before end() changes nothing more.
    void begin(const scene_light_t& light);
    // After the draw: gives back what begin() changed.
    void end();

    // The slot to switch on again, -1 for none.
    std::int32_t light_index() const { return light_restore_ ? light_index_ : -1; }

private:
    std::int32_t light_index_ = -1;
    bool light_restore_ = false;
    std::optional<std::uint32_t> saved_ambient_;
};

}  // namespace vessik::Interface
