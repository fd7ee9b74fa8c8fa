// The alert's sounds and the silence's mute.
#include "interface/screen/signs.h"

#include "audio_input/sound_by_name.h"
#include "core/pre_shared.h"
#include "interface/screen/sound_fade_out.h"
#include "interface/screen/sound_mute.h"

namespace vessik::Interface {
namespace {

// Adds sound to two blinking signs. The alert's start arms two countdowns, which its advance runs
// down after the base class's blink step: one plays a single sound, the other a repeating alarm
// whose held sounds go to the fade-out list on stop or destruction. The silence keeps a token from
// sound_mute between start and stop.
constexpr std::int32_t kAlertImage = 1300;
constexpr int kAlertPriority = 4;
constexpr std::int32_t kSilenceImage = 1302;
constexpr int kSilencePriority = 5;

constexpr double kFirstSoundDelay = 0.1;
constexpr double kFirstAlarmDelay = 2.0;
constexpr double kAlarmPeriod = 12.0;
constexpr char kFirstSound[] = "ef026";
constexpr char kAlarmSound[] = "sc700";

}  // namespace

alert_t::alert_t(const std::shared_ptr<alert_t>& self, core::core_t& core)
    : override_image_t(self, core, kAlertImage, kAlertPriority) {}

alert_t::~alert_t() {
    // Catches an alarm still held when the sign goes without a stop; an alarm_ already emptied
    // makes this a no-op.
    fade_out_sounds(alarm_);
}

void alert_t::start(core::core_t&) {
    first_sound_ = kFirstSoundDelay;
    alarm_countdown_ = kFirstAlarmDelay;
}

void alert_t::stop() {
    fade_out_sounds(alarm_);
}

void alert_t::advance(const advance_info_t& info) {
    override_image_t::advance(info);
    if (!info.advancing) return;
    first_sound_ -= info.dt;
    if (first_sound_ <= 0.0) {
        // Taking a frame's dt from the largest double leaves it unchanged, so the sound plays once
        // for each start.
        first_sound_ = std::numeric_limits<double>::max();
        PlaySoundByName(kFirstSound);
    }
    alarm_countdown_ -= info.dt;
    // `on` is tested as well because the sign goes on advancing while it finishes its last blink,
    // and no new alarm may begin then.
    if (alarm_countdown_ <= 0.0 && on) {
        alarm_countdown_ = kAlarmPeriod;
        sound::sound_list played;
        PlaySoundByName(kAlarmSound, 1.0f, 0.0f, &played);
        std::vector<held_sound_t> next;
        for (DSSound* sound : played) next.push_back(held_sound_t::Hold(sound));
        for (held_sound_t& old : alarm_) old.Drop();
        alarm_ = std::move(next);
    }
}

anacoustic_t::anacoustic_t(const std::shared_ptr<anacoustic_t>& self, core::core_t& core)
    : override_image_t(self, core, kSilenceImage, kSilencePriority) {}

anacoustic_t::~anacoustic_t() = default;

void anacoustic_t::start(core::core_t& core) {
    // A repeated start keeps the token already held.
    if (!token_) token_ = sound_mute(core);
}

void anacoustic_t::stop() {
    token_.reset();
}

std::shared_ptr<override_image_t> make_alert(core::core_t& core) {
    return pre_shared::make<alert_t>(core);
}

std::shared_ptr<override_image_t> make_anacoustic(core::core_t& core) {
    return pre_shared::make<anacoustic_t>(core);
}

}  // namespace vessik::Interface
