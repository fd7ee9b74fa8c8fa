// The binding tests and the states of the shared records.
#include "data/keys/key_binding.h"

#include "core/key_assignment.h"
#include "core/skip_input.h"
#include "data/keys/key_input.h"

namespace vessik::data {

// Decides whether a binding fires from the polled keyboard and pad input and from the state of the
// records it shares with other bindings. poll tests both devices first and only then moves the
// records on, while press_plain and held read the input directly and consume records when they
// find nothing. Both sides of a shared code point to the same record, so whatever one binding does
// to its state is what the other one sees next.
input_enable_t input_enable_t::from_flag(bool flag) {
    return {flag, flag && mouse_capture_flags() == 0};
}

bool input_enable_t::of(int device) const {
    if (device == kKeyboardDevice) return keyboard;
    if (device == kPadDevice) return pad;
    return false;
}

// Only this constructor normalises the key; a direct write to the field bypasses it.
overlapable_t::overlapable_t(std::uint8_t key, std::int8_t pad)
    : key(static_cast<std::uint8_t>(core::normalise_key_code(key))), pad(pad) {}

overlapable_t overlapable_t::from_word(std::uint32_t word) {
    return overlapable_t(static_cast<std::uint8_t>(word), static_cast<std::int8_t>(word >> 8));
}

// The pad code goes through an unsigned byte so that a negative one cannot spread into the bits
// above: key 0x20 with pad 3 gives 0x0320, and pad -1 fills only bits 8 to 15.
std::uint32_t overlapable_t::word() const {
    return std::uint32_t{key} | std::uint32_t{static_cast<std::uint8_t>(pad)} << 8 |
           std::uint32_t{spare} << 16;
}

std::uint16_t overlapable_t::code(int device) const {
    if (device == kKeyboardDevice) return key;
    if (device == kPadDevice) return static_cast<std::uint16_t>(static_cast<std::int16_t>(pad));
    return 0;
}

overlapable_t::overlaps_t* overlapable_t::overlaps(int device) {
    if (device == kKeyboardDevice) return &key_overlaps;
    if (device == kPadDevice) return &pad_overlaps;
    return nullptr;
}

namespace {

bool pressed(int device, const overlapable_t& binding) {
    if (device == kKeyboardDevice) return key_pressed(binding.key);
    if (device == kPadDevice) return pad_pressed(binding.pad);
    return false;
}

// The shared code went up at the last poll: on the keyboard either side of a
// modifier pair counts.
bool released(int device, std::uint16_t code) {
    // Narrowing undoes the sign extension made by code(): 0xFFFF becomes -1 again.
    if (device == kPadDevice) return pad_released(static_cast<std::int8_t>(code));
    if (code == 0) return false;
    if (key_released(code)) return true;
    const int twin = core::paired_side_key(code);
    return twin != 0 && key_released(twin);
}

// Idle while the code is up or the device disabled; armed from idle while it
// is held (armed and consumed records stay as they are).
void follow_input(overlapable_t::overlaps_t& records, int device, bool enabled) {
    for (const auto& record : records) {
        if (enabled && record->code != 0 && code_down(device, record->code)) {
            // Only an idle record is armed, so a consumed one stays blocked until its code has
            // been seen up, or the device disabled, and it has gone back to idle.
            if (record->state == overlapable_t::kIdle) record->state = overlapable_t::kArmed;
        } else {
            record->state = overlapable_t::kIdle;
        }
    }
}

void set_all(overlapable_t::overlaps_t& records, std::uint16_t state) {
    for (const auto& record : records) record->state = state;
}

}  // namespace

press_result_t overlapable_t::test_press(int device, bool enabled) {
    const overlaps_t* records = overlaps(device);
    if (!enabled || records == nullptr) return {};
    if (records->empty()) return {pressed(device, *this), false};
    const overlap_t& first = *records->front();
    // Being armed is not enough: while the code is still down the test reports an overlap without
    // firing.
    if (first.state != kArmed || code_down(device, first.code)) return {false, true};
    return {released(device, first.code), true};
}

press_result_t overlapable_t::poll(input_enable_t enable, bool force) {
    press_result_t result;
    if (force) {
        result.fired = true;
    } else {
        // The tests must run before follow_input, which idles a record as soon as its code is up
        // and would lose the release they look for.
        for (const int device : {kKeyboardDevice, kPadDevice}) {
            const press_result_t test = test_press(device, enable.of(device));
            if (test.fired) {
                result.fired = true;
                // Only a test that fired passes its overlap on, so a poll that does not fire
                // reports false for both fields.
                result.overlapped = result.overlapped || test.overlapped;
            }
        }
    }
    if (result.fired) {
        // Idling the shared records here keeps the other binding from firing on the same release
        // when it is polled later in the step.
        set_all(key_overlaps, kIdle);
        set_all(pad_overlaps, kIdle);
    } else {
        follow_input(key_overlaps, kKeyboardDevice, enable.keyboard);
        follow_input(pad_overlaps, kPadDevice, enable.pad);
    }
    return result;
}

void overlapable_t::set_overlap_state(int device, std::uint16_t state) {
    if (device == kBothDevices) {
        set_all(key_overlaps, state);
        set_all(pad_overlaps, state);
    } else if (overlaps_t* records = overlaps(device)) {
        set_all(*records, state);
    }
}

void overlapable_t::track_overlaps(int device, bool enabled, bool reset) {
    if (reset) {
        set_overlap_state(device, kIdle);
    } else if (overlaps_t* records = overlaps(device)) {
        follow_input(*records, device, enabled);
    }
}

// Fires on the press edge even when the code is shared. If the code is still down at the next call
// there is no edge any more, so its record is consumed and the other binding stays silent on
// release.
bool overlapable_t::press_plain(input_enable_t enable) {
    if ((enable.keyboard && key_pressed(key)) || (enable.pad && pad_pressed(pad))) return true;
    consume_overlaps(kKeyboardDevice, false);
    consume_overlaps(kPadDevice, false);
    return false;
}

bool overlapable_t::held(int device, input_enable_t enable, bool force) {
    if (device == kBothDevices) return held_any(enable, force);
    // A disabled device counts as not held, so a code that is physically down still gets its
    // record consumed below.
    const bool result = force || (enable.of(device) && code_down(device, code(device)));
    consume_overlaps(device, result);
    return result;
}

bool overlapable_t::held_any(input_enable_t enable, bool force) {
    // One held device is enough, and the records of both devices are then left untouched.
    if (force || (enable.keyboard && key_down(key)) || (enable.pad && pad_down(pad))) return true;
    consume_overlaps(kKeyboardDevice, false);
    consume_overlaps(kPadDevice, false);
    return false;
}

void overlapable_t::consume_overlaps(int device, bool active) {
    overlaps_t* records = overlaps(device);
    if (active || records == nullptr) return;
    // Records whose code is up are skipped, so an armed one can still fire for another binding on
    // this step's release.
    for (const auto& record : *records)
        if (record->state != kConsumed && code_down(device, record->code))
            record->state = kConsumed;
}

void overlapable_t::consume_held(int device, input_enable_t enable) {
    overlaps_t* records = overlaps(device);
    if (records == nullptr) return;
    const bool enabled = enable.of(device);
    for (const auto& record : *records) {
        // A consumed record is left alone even when its code is up; follow_input or
        // set_overlap_state brings it back to idle.
        if (record->state == kConsumed) continue;
        record->state = enabled && code_down(device, record->code) ? kConsumed : kIdle;
    }
}

void overlapable_t::consume_held_all(input_enable_t enable) {
    consume_held(kKeyboardDevice, enable);
    consume_held(kPadDevice, enable);
}

}  // namespace vessik::data
