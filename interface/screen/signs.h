// The two signs of the battle scene: the alert (a one-shot sound as it
// starts, an alarm every 12 s while on, faded out when it goes off) and the
// silence (holds the scene's sound mute while on).
#pragma once

#include <limits>
#include <memory>
#include <vector>

#include "audio_input/held_sound.h"
#include "interface/screen/override_image.h"

namespace vessik::Interface {

class alert_t final : public override_image_t {
public:
    alert_t(const std::shared_ptr<alert_t>& self, core::core_t& core);
    // Hands the alarm still playing to the fade-out list.
    ~alert_t() override;

    void start(core::core_t& core) override;
    void stop() override;
    void advance(const advance_info_t& info) override;

    const std::vector<held_sound_t>& alarm() const { return alarm_; }

private:
    double first_sound_ = std::numeric_limits<double>::max();
    double alarm_countdown_ = std::numeric_limits<double>::max();
    std::vector<held_sound_t> alarm_;
};

class anacoustic_t final : public override_image_t {
public:
    anacoustic_t(const std::shared_ptr<anacoustic_t>& self, core::core_t& core);
    ~anacoustic_t() override;

    void start(core::core_t& core) override;
    void stop() override;

    bool holds_mute() const { return token_ != nullptr; }

private:
    std::shared_ptr<int> token_;
};

std::shared_ptr<override_image_t> make_alert(core::core_t& core);
std::shared_ptr<override_image_t> make_anacoustic(core::core_t& core);

}  // namespace vessik::Interface
