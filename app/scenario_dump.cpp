// The scenario state dump.
#include "app/scenario_dump.h"

#include <string>
#include <string_view>

#include "app/game_services.h"
#include "core/log.h"
#include "core/process.h"

namespace app {
namespace {

constexpr const char* kSeparator = "--------------------------------------------";

void WriteHeader(const save_header_t& header) {
    log_printf("AutoSave   : %s", header.caption.c_str());
    log_printf("%s", kSeparator);
    log_printf("size       : %u", header.size);
    log_printf("version    : %u", header.version);
    log_printf("ProductVer : %u.%u.%u", header.product_version >> 24,
               (header.product_version >> 16) & 0xFF, header.product_version & 0xFFFF);
    log_printf("ProductName: %s", header.product_name.c_str());
    log_printf("filename   : %s", header.filename.c_str());
    log_printf("label      : %s", header.label.c_str());
}

}  // namespace

// The set system flags, the backlog and the open choice belong to the
// scenario player and are not written here yet.
void DumpScenarioState() {
    log_printf("");
    if (const std::optional<save_header_t> header = scenario().save_header()) WriteHeader(*header);
    const std::vector<script_frame_t> frames = script_host().call_frames();
    const std::vector<CProcess*>& processes = ProcessList();
    log_printf("");
    log_printf("");
    log_printf("ProcessStack: %d", static_cast<int>(processes.size()));
    log_printf("ScriptStack: %d", static_cast<int>(frames.size()));
    log_printf("%s", kSeparator);
    // Oldest first; the k-th "Script" process belongs to the k-th frame.
    std::string indent;
    std::size_t script = 0;
    for (const CProcess* process : processes) {
        if (process == nullptr) continue;
        if (std::string_view(process->Name()) == "Script" && script < frames.size()) {
            const script_frame_t& frame = frames[script++];
            log_printf("%s|- %s \"%s\" [%s]", indent.c_str(), process->Name(),
                       frame.base_name.c_str(), frame.label.c_str());
        } else {
            log_printf("%s|- %s", indent.c_str(), process->Name());
        }
        indent += "  ";
    }
    log_printf("");
}

}  // namespace app
