// The key configuration: the keyboard key and pad button of every command of
// the battle and of the camp's menus, and eight direction keys, in one
// process-wide record. It is read from its file when first used, edited by the
// camp's key menus, polled every battle step through its bindings, and asked
// for the display text of a command's keys.
//
// Every entry has an id, which the file, the checks and the texts use:
// group A holds ids 1 to 6, group B ids 6 to 14 (two separate bindings share
// id 6), the numbers ids 100 to 109, and the direction keys ids 50 to 57 (-1
// and -2 in the file for their two words). A key or pad code that a group-A
// binding shares with a group-B or number binding links the two through an
// overlap record, so one key can serve two commands (see key_binding.h).
// Main thread only, apart from the first construction.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/basic_string.h"
#include "data/keys/key_binding.h"

namespace vessik::data {

class KEYCFG {
public:
    using overlapable_t = data::overlapable_t;

    static constexpr std::int32_t kFirstNumberId = 100;

    // What the key menu may do with a key: -1 never assignable, 0 refused (a
    // notice), 1 assignable after clearing the listed ids.
    struct key_check_t {
        std::int32_t status = 0;
        std::vector<std::int32_t> ids;
        bool operator==(const key_check_t&) const = default;
    };

    // The empty configuration: no key, no pad code, no direction key.
    KEYCFG() = default;

    // The process-wide configuration, built and loaded from its file on the
    // first call (thread-safe).
    static KEYCFG& instance();

    // Replaces the content by the defaults, with their overlap records.
    KEYCFG& set_defaults();
    // Takes every key word and both direction words of `source` and its
    // overlap records (the old ones are released).
    KEYCFG& assign(KEYCFG&& source);
    // Fresh idle overlap records for every code a group-A binding shares
    // with a group-B or number binding, one record per pair.
    void rebuild_overlaps();

    // Appends the ids of the bindings that the asking id competes with whose
    // code on `device` is `code`, then sorts `out`, drops duplicates and the
    // asking id. True when `out` ends empty.
    bool find_conflicts(std::vector<std::int32_t>& out, int device, std::int32_t id,
                        std::uint16_t code) const;
    // Whether the keyboard key may be given to the id, and which ids use it.
    key_check_t check_key(std::int32_t id, std::uint8_t key) const;

    // The display names of the id's keys on a device ("%s / %s" for several,
    // each name once), over the bindings the filter accepts (it is called
    // with 0); the empty text when there is none.
    basic_string_t<char> key_text(int device, std::int32_t id,
                                  const std::function<bool(unsigned)>& filter) const;
    basic_string_t<char> key_text(int device, std::int32_t id) const;

    // Consumes or idles every binding's records as the step's input says.
    // Always false.
    bool consume_all(bool flag);

    // The key file, "save\save910.dat" in the user folder (the empty text
    // when the path tables give none).
    static basic_string_t<wchar_t> file_path();
    // Writes the configuration to the key file through a temporary file;
    // false, with the previous file left, when it could not be written.
    bool save() const;
    // Replaces the content by the key file's; without a readable file, the
    // defaults (false). Never writes the file.
    bool load();

    // Direction key `index` 0 to 7 (ids 50 to 57): the bytes of the first
    // word, then those of the second.
    std::uint8_t direction_key(int index) const;

    // Calls visit(id, binding) for group A, group B, then the numbers.
    template <class Visit>
    void for_each_binding(Visit&& visit) {
        visit_bindings(*this, visit);
    }
    template <class Visit>
    void for_each_binding(Visit&& visit) const {
        visit_bindings(*this, visit);
    }

    static std::int32_t group_a_id(std::size_t index) {
        return static_cast<std::int32_t>(index) + 1;
    }
    static std::int32_t group_b_id(std::size_t index) {
        return static_cast<std::int32_t>(index) + 6;
    }
    static std::int32_t number_id(std::size_t index) {
        return static_cast<std::int32_t>(index) + kFirstNumberId;
    }

    std::array<overlapable_t, 6> group_a;   // ids 1 to 6
    std::array<overlapable_t, 9> group_b;   // ids 6 to 14
    std::array<overlapable_t, 10> numbers;  // ids 100 to 109
    // Four direction keys each, in byte order: ids 50 to 53 and 54 to 57.
    std::array<std::uint32_t, 2> direction_words{};
    // One switch byte each for the keyboard and the pad: while set, the key
    // texts of the operation table name the combined commands the switched
    // way. Neither the key file nor the key menus set them yet: both stay 0.
    std::array<std::uint8_t, 2> device_switches{};

private:
    template <class Self, class Visit>
    static void visit_bindings(Self& self, Visit& visit) {
        for (std::size_t k = 0; k < self.group_a.size(); ++k) visit(group_a_id(k), self.group_a[k]);
        for (std::size_t k = 0; k < self.group_b.size(); ++k) visit(group_b_id(k), self.group_b[k]);
        for (std::size_t k = 0; k < self.numbers.size(); ++k) visit(number_id(k), self.numbers[k]);
    }
};

// Forgets the process-wide configuration: the next instance() builds and
// loads it afresh, as a fresh process would.
void reset_key_config_for_testing();

}  // namespace vessik::data
