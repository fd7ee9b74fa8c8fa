// Fuzz target: reads any bytes as a key file. Whatever reads must write a
// file that reads back to the same configuration, and its overlap records
// must each link one group-A binding with one other binding on the same code.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "data/keys/key_config.h"
#include "data/keys/key_config_file.h"
#include "data/keys/key_input.h"
#include "tests/support/fuzz_quiet_output.h"

using namespace vessik::data;

namespace {

// Each record sits in the list of the same device of exactly two bindings,
// one of group A, and holds their code.
void CheckRecords(const KEYCFG& config) {
    std::map<const overlapable_t::overlap_t*, int> group_a_lists, other_lists;
    const auto count = [&](const overlapable_t& binding, bool group_a) {
        for (const int device : {kKeyboardDevice, kPadDevice}) {
            const auto& records =
                device == kKeyboardDevice ? binding.key_overlaps : binding.pad_overlaps;
            for (const auto& record : records) {
                if (record->code != binding.code(device) || record->state != 0) __builtin_trap();
                ++(group_a ? group_a_lists : other_lists)[record.get()];
            }
        }
    };
    for (const overlapable_t& binding : config.group_a) count(binding, true);
    for (const overlapable_t& binding : config.group_b) count(binding, false);
    for (const overlapable_t& binding : config.numbers) count(binding, false);
    if (group_a_lists.size() != other_lists.size()) __builtin_trap();
    for (const auto& [record, lists] : group_a_lists)
        if (lists != 1 || other_lists[record] != 1) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    solvenk::testing::SilenceDebugOutput();
    KEYCFG config;
    if (!read_key_file(data, data + size, config)) return 0;
    CheckRecords(config);
    const std::vector<std::uint8_t> written = key_file_bytes(config);
    KEYCFG again;
    if (!read_key_file(written.data(), written.data() + written.size(), again)) __builtin_trap();
    if (key_file_bytes(again) != written) __builtin_trap();
    return 0;
}
