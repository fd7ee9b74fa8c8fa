// One binding of the key configuration: a keyboard key and a pad code with
// the overlap records it shares with other bindings, and the tests the battle
// step runs on it. A binding whose code no other binding shares fires on the
// step the code goes down. A code that a group-A binding shares with a
// group-B or number binding fires through the shared record instead: a step
// with the code down arms the record, and the first binding polled on the
// step the code is released fires (and idles the record, so the other one
// does not). A test that finds the code held while its own binding is not
// active consumes the record, and a consumed record fires nothing when the
// code goes up. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace vessik::data {

// Which devices a test may read: built from one flag, the pad only while the
// pointer captures nothing.
struct input_enable_t {
    bool keyboard = false;
    bool pad = false;

    static input_enable_t from_flag(bool flag);
    // The flag of kKeyboardDevice or kPadDevice; false for any other device.
    bool of(int device) const;
};

// What a poll found: whether the binding fired, and whether it fired (or
// would have) through a shared record.
struct press_result_t {
    bool fired = false;
    bool overlapped = false;
    bool operator==(const press_result_t&) const = default;
};

class overlapable_t {
public:
    // A code that exactly two bindings share on one device.
    struct overlap_t {
        std::uint16_t code = 0;  // a key code, or a pad code sign-extended
        std::uint16_t state = 0;
    };
    static constexpr std::uint16_t kIdle = 0;
    static constexpr std::uint16_t kArmed = 1;
    static constexpr std::uint16_t kConsumed = 2;
    using overlaps_t = std::vector<std::shared_ptr<overlap_t>>;

    overlapable_t() = default;
    // The key is stored with a right-hand modifier replaced by its left one.
    overlapable_t(std::uint8_t key, std::int8_t pad);
    // From the key word: the key in bits 0-7, the pad code in bits 8-15.
    static overlapable_t from_word(std::uint32_t word);
    std::uint32_t word() const;

    // The binding's code on a device as overlap records hold it (the key
    // zero-extended, the pad code sign-extended); 0 for any other device.
    std::uint16_t code(int device) const;
    // The records of kKeyboardDevice or kPadDevice; null for any other.
    overlaps_t* overlaps(int device);

    // One device: fired on the press edge when nothing is shared, else only
    // the first record decides (fired when armed and its code was released).
    press_result_t test_press(int device, bool enabled);
    // Both devices (the pad only when enabled), then the records follow the
    // step: all idle when it fired, else armed while their code is held.
    // Force fires whatever the input.
    press_result_t poll(input_enable_t enable, bool force);
    // Every record of kKeyboardDevice, kPadDevice or kBothDevices.
    void set_overlap_state(int device, std::uint16_t state);
    // The records of one device follow the input without a test: idle or
    // armed (consumed stays while held); reset idles them all.
    void track_overlaps(int device, bool enabled, bool reset);
    // The press edge of the key or the pad code; without one, every record
    // whose code is held is consumed.
    bool press_plain(input_enable_t enable);
    // The binding's own code held on one device (kBothDevices: held_any), or
    // force; when not, the device's held records are consumed.
    bool held(int device, input_enable_t enable, bool force);
    bool held_any(input_enable_t enable, bool force);
    // Unless active, every record of the device whose code is held is
    // consumed.
    void consume_overlaps(int device, bool active);
    // Every record of the device not yet consumed: consumed while its code
    // is held and the device enabled, else idle.
    void consume_held(int device, input_enable_t enable);
    void consume_held_all(input_enable_t enable);

    std::uint8_t key = 0;  // a virtual-key code; 0 none
    std::int8_t pad = 0;   // a pad button index + 1; 0 none
    std::uint16_t spare = 0;
    overlaps_t key_overlaps;
    overlaps_t pad_overlaps;
};

}  // namespace vessik::data
