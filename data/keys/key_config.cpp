// The key configuration record: its defaults, overlap records, assignment
// checks, key texts and the process-wide instance.
#include "data/keys/key_config.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "data/keys/key_input.h"
#include "data/keys/reserved_keys.h"
#include "data/records/text_markup.h"
#include "platform/win/format.h"

namespace vessik::data {

namespace {

// Pad codes are a button index + 1.
constexpr std::int8_t Button(int index) {
    // The offset keeps 0 free to mean no pad code: button 0 is stored as 1.
    return static_cast<std::int8_t>(index + 1);
}

// The direction keys left, up, right, down as the first word.
constexpr std::uint32_t kArrowKeys = 0x28272625;

std::mutex g_instance_lock;
std::unique_ptr<KEYCFG> g_instance;  // destroyed at process exit
// Published copy of g_instance's pointer, which lets instance() skip the lock once the object is
// loaded.
std::atomic<KEYCFG*> g_ready{nullptr};

}  // namespace

// Builds the configuration on first use. The acquire load pairs with the release store below, so a
// thread that sees the pointer also sees the loaded contents.
KEYCFG& KEYCFG::instance() {
    if (KEYCFG* ready = g_ready.load(std::memory_order_acquire)) return *ready;
    std::lock_guard lock(g_instance_lock);
    // Checked again under the lock, because another thread may have finished building while this
    // one waited.
    if (!g_instance) {
        auto built = std::make_unique<KEYCFG>();
        // Loads before publishing, so no other thread can reach a half-loaded record, and an
        // exception leaves the instance unset for the next call to retry. load must not call
        // instance(): the mutex is already held and is not recursive.
        built->load();
        g_instance = std::move(built);
        g_ready.store(g_instance.get(), std::memory_order_release);
    }
    return *g_instance;
}

// References obtained earlier from instance() dangle after this; the next instance() call builds
// and loads a new object.
void reset_key_config_for_testing() {
    std::lock_guard lock(g_instance_lock);
    g_ready.store(nullptr, std::memory_order_release);
    g_instance.reset();
}

KEYCFG& KEYCFG::set_defaults() {
    KEYCFG defaults;
    defaults.group_a = {overlapable_t(0xA2, Button(1)),  // left Ctrl
                        overlapable_t(0x0D, Button(0)),  // Return
                        overlapable_t(0x20, Button(2)),  // Space
                        overlapable_t(),
                        overlapable_t(0xA0, Button(4)),   // left Shift
                        overlapable_t(0x09, Button(3))};  // Tab
    defaults.group_b = {overlapable_t(0x09, Button(3)),   // Tab
                        overlapable_t(0x20, Button(2)),   // Space
                        overlapable_t(0x24, 0),           // Home
                        overlapable_t(0x23, Button(5)),   // End
                        overlapable_t(0x21, Button(6)),   // Page Up
                        overlapable_t(0x22, 0),           // Page Down
                        overlapable_t(0x2D, 0),           // Insert
                        overlapable_t(0x2E, 0),           // Delete
                        overlapable_t()};
    // '1' to '9', then '0'.
    for (std::size_t k = 0; k < defaults.numbers.size(); ++k)
        defaults.numbers[k] = overlapable_t(static_cast<std::uint8_t>('0' + (k + 1) % 10), 0);
    // The zero second word leaves directions 4 to 7 without a key. check_key cannot match them by
    // accident, since it turns key 0 away first.
    defaults.direction_words = {kArrowKeys, 0};
    assign(std::move(defaults));
    // The fresh bindings carry no records, so sharing has to be worked out after the assignment.
    // Space with button 2 stands in group_a[2] and group_b[1]; unless their ids match, they get
    // one record for key 0x20 and one for pad code 3.
    rebuild_overlaps();
    return *this;
}

// Moves the overlap records along with the codes. Two bindings sharing a code hold pointers to the
// same record, so taking all groups from one source keeps those pairs intact. Keys are copied as
// stored, without being normalised again.
KEYCFG& KEYCFG::assign(KEYCFG&& source) {
    const auto take = [](overlapable_t& to, overlapable_t& from) {
        to.key = from.key;
        to.pad = from.pad;
        to.spare = from.spare;
        to.key_overlaps = std::move(from.key_overlaps);
        to.pad_overlaps = std::move(from.pad_overlaps);
    };
    for (std::size_t k = 0; k < group_a.size(); ++k) take(group_a[k], source.group_a[k]);
    for (std::size_t k = 0; k < group_b.size(); ++k) take(group_b[k], source.group_b[k]);
    for (std::size_t k = 0; k < numbers.size(); ++k) take(numbers[k], source.numbers[k]);
    direction_words = source.direction_words;
    return *this;
}

void KEYCFG::rebuild_overlaps() {
    // All bindings are cleared before any linking, because each link adds to both sides and a
    // later clear would drop it. The new records start idle, so a press that was armed before the
    // rebuild no longer fires.
    for_each_binding([](std::int32_t, overlapable_t& binding) {
        binding.key_overlaps.clear();
        binding.pad_overlaps.clear();
    });
    for (std::size_t a = 0; a < group_a.size(); ++a) {
        overlapable_t& first = group_a[a];
        for (const int device : {kKeyboardDevice, kPadDevice}) {
            const std::uint16_t code = first.code(device);
            // Unassigned bindings all have code 0 and would otherwise count as sharing it.
            if (code == 0) continue;
            const auto link = [&](std::int32_t id, overlapable_t& other) {
                // The group-B binding of the same id is the same command.
                if (id == group_a_id(a) || other.code(device) != code) return;
                auto record = std::make_shared<overlapable_t::overlap_t>();
                record->code = code;
                first.overlaps(device)->push_back(record);
                // Both bindings get the same record object, not copies, which is how firing or
                // consuming through one is seen by the other.
                other.overlaps(device)->push_back(std::move(record));
            };
            for (std::size_t b = 0; b < group_b.size(); ++b) link(group_b_id(b), group_b[b]);
            for (std::size_t n = 0; n < numbers.size(); ++n) link(number_id(n), numbers[n]);
        }
    }
}

// Appends to what the caller already put in out, then returns whether the combined list is empty.
// Code 0 would match every unassigned binding scanned, so check_key rejects key 0 before calling.
bool KEYCFG::find_conflicts(std::vector<std::int32_t>& out, int device, std::int32_t id,
                            std::uint16_t code) const {
    // Group A competes with itself, group B and the numbers with each other
    // (they share keys with group A through overlap records instead); id 6
    // with nothing, any other id (the direction keys) with every binding.
    const bool is_number = id >= kFirstNumberId && id < number_id(numbers.size());
    // Ids 1 to 5 thus scan group A only, 7 to 14 and the number ids scan group B and the numbers,
    // and 6 scans neither.
    const bool scan_a = id != 6 && !(id >= 7 && id <= 14) && !is_number;
    const bool scan_b = id != 6 && !(id >= 1 && id <= 5);
    const auto collect = [&](std::int32_t binding_id, const overlapable_t& binding) {
        if (binding.code(device) == code) out.push_back(binding_id);
    };
    if (scan_a)
        for (std::size_t k = 0; k < group_a.size(); ++k) collect(group_a_id(k), group_a[k]);
    if (scan_b) {
        for (std::size_t k = 0; k < group_b.size(); ++k) collect(group_b_id(k), group_b[k]);
        for (std::size_t k = 0; k < numbers.size(); ++k) collect(number_id(k), numbers[k]);
    }
    // Sorting is needed because unique drops only neighbouring duplicates, such as an id bound to
    // the code in both groups.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    // A binding that keeps its own code is not in conflict with itself.
    std::erase(out, id);
    return out.empty();
}

// The first value is -1 or 0 for a key that is turned away and 1 for one that can be used. A 1 may
// still come with ids: those are the other commands and directions that hold the key now.
KEYCFG::key_check_t KEYCFG::check_key(std::int32_t id, std::uint8_t key) const {
    if (key == 0x00 || key == 0xF4) return {-1, {}};
    if (is_reserved_key(key)) return {0, {}};
    std::vector<std::int32_t> ids;
    // Directions have ids 50 to 57 and are not among the bindings, so they are matched here. With
    // the default arrows, key 0x25 puts 50 in the list, and find_conflicts removes it again when
    // id is 50 itself.
    for (int k = 0; k < 8; ++k)
        if (direction_key(k) == key) ids.push_back(50 + k);
    const bool is_number = id >= kFirstNumberId && id < number_id(numbers.size());
    // The number bindings also refuse Backspace, Escape and Space; any direction ids found so far
    // are dropped.
    if (is_number && (key == 0x08 || key == 0x1B || key == 0x20)) return {0, {}};
    find_conflicts(ids, kKeyboardDevice, id, key);
    return {1, std::move(ids)};
}

// Joins the names of all bindings with this id in visiting order, so two names A and B read "A /
// B". The filter is called with 0 for each matching binding and must not be an empty function,
// which would throw.
basic_string_t<char> KEYCFG::key_text(int device, std::int32_t id,
                                      const std::function<bool(unsigned)>& filter) const {
    if (id == 0) return {};
    if (device == kKeyboardDevice && id >= 50 && id <= 57)
        return key_name_compact(direction_key(id - 50));
    std::set<std::string> seen;
    std::string text;
    for_each_binding([&](std::int32_t binding_id, const overlapable_t& binding) {
        if (binding_id != id || !filter(0)) return;
        basic_string_t<char> name;
        if (device == kKeyboardDevice)
            name = key_name_compact(binding.key);
        else if (device == kPadDevice)
            name = input_key_name(binding.pad - 1, 0);
        // Duplicates are judged by name, so a key bound to the id twice is shown once. For any
        // other device the name stays empty and nothing is added.
        if (name.empty() || !seen.insert(name.c_str()).second) return;
        text = text.empty() ? std::string(name.c_str())
                            : win::Format("%s / %s", text.c_str(), name.c_str());
    });
    return basic_string_t<char>(text.c_str(), static_cast<std::int32_t>(text.size()));
}

basic_string_t<char> KEYCFG::key_text(int device, std::int32_t id) const {
    return key_text(device, id, [](unsigned) { return true; });
}

// With flag false, every record not yet consumed goes idle instead. A shared record is visited
// once through each of its bindings, and the second visit leaves the same state. The result is
// always false.
bool KEYCFG::consume_all(bool flag) {
    const input_enable_t enable = input_enable_t::from_flag(flag);
    for_each_binding(
        [&](std::int32_t, overlapable_t& binding) { binding.consume_held_all(enable); });
    return false;
}

std::uint8_t KEYCFG::direction_key(int index) const {
    if (index < 0 || index >= 8) return 0;
    // Four keys fit in a word, lowest byte first: index 2 shifts 0x28272625 right by 16 and the
    // cast keeps 0x27.
    return static_cast<std::uint8_t>(direction_words[static_cast<std::size_t>(index / 4)] >>
                                     (8 * (index % 4)));
}

}  // namespace vessik::data
