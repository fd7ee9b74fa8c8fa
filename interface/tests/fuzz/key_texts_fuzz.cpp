// Fuzz target: fills the key configuration (keys, pad codes, direction keys
// and device switches) from any bytes, then makes every cell of the operation
// table in every mode, and renames the pad buttons of the input read as text.
// A crash or a sanitizer report is the finding: without the game's text table
// the cells' texts themselves may be empty.
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/keys/key_config.h"
#include "interface/boxes/key_binding_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace Interface = vessik::Interface;
    using vessik::data::KEYCFG;
    std::size_t at = 0;
    const auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    KEYCFG& config = KEYCFG::instance();
    config.for_each_binding([&](std::int32_t, KEYCFG::overlapable_t& binding) {
        binding.key = next();
        binding.pad = static_cast<std::int8_t>(next());
    });
    for (std::uint32_t& word : config.direction_words)
        word = next() | next() << 8 | next() << 16 | static_cast<std::uint32_t>(next()) << 24;
    for (std::uint8_t& flag : config.device_switches) flag = next() & 1;
    config.rebuild_overlaps();
    for (std::int32_t operation = Interface::kFirstOperation - 1;
         operation <= Interface::kLastOperation + 1; ++operation)
        for (std::int32_t column = 0; column < 4; ++column)
            for (std::int32_t mode = 0; mode < 3; ++mode)
                for (const bool first_only : {false, true})
                    Interface::key_binding_text(operation, column, mode, first_only);
    const std::string rest(reinterpret_cast<const char*>(data) + at, size - at);
    Interface::apply_pad_name_rules(rest);
    vessik::data::reset_key_config_for_testing();
    return 0;
}
