// Feeds arbitrary bytes to the scenario player's readers of outside data: the
// unpacked save image, the thumbnail record, the saved variable block and the
// backlog's reading of a message text. The first byte picks the reader; each
// must return a result, never read past its input or crash.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/log.h"
#include "scenario/backlog.h"
#include "scenario/save_slot_file.h"
#include "script/script_variables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    log_enabled = 0;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    switch (data[0] % 4) {
        case 0: {
            save_data_t save;
            ParseSaveImage(bytes, save);
            break;
        }
        case 1:
            TakeThumbnailRecord(bytes, data[0] / 4);
            break;
        case 2: {
            script_var_map_t map;
            LoadScriptVariables(map, bytes);
            break;
        }
        default: {
            const std::string text(bytes.begin(), bytes.end());
            GetBacklog().RecordMessage(text.c_str(), text.c_str(), nullptr, nullptr);
            PlainSlotText(text);
            GetBacklog().ClearBacklog();
            break;
        }
    }
    return 0;
}
