// The scenario state dump.
#include "scenario/player/scenario_dump.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/log.h"
#include "core/process.h"
#include "scenario/messages/backlog.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/system_flags.h"
#include "scenario/saves/save_slot_file.h"
#include "script/lua_script.h"
#include "ui/frame_menu.h"

namespace {

// Writes a snapshot of the running scenario to the log: save header, flags, process tree, backlog,
// then any open choice. DumpScenarioState calls the Write helpers in that order, and they read the
// live state as they go. Sections with nothing to show are left out, so a dump may lack the
// header, the flags or the choice.
constexpr const char* kSeparator = "--------------------------------------------";
constexpr int kLogSwitchFlag = 26;

// The system flags the dump names, in its order; the others have no name.
struct flag_name_t {
    int flag;
    const char* name;
};
// The leading spaces separate the names, which are put out back to back. Keep the array size equal
// to the number of entries: a larger one would add entries of flag 0 with a null name.
constexpr std::array<flag_name_t, 24> kFlagNames{{
    {0, " LoadEnable"},           {1, " SaveEnable"},         {2, " RestartEnable"},
    {3, " MsgAutoMode"},          {4, " DisableSkip"},        {5, " DisableLog"},
    {6, " DisableRecord"},        {7, " DisableSystemMenu"},  {8, " DisableInput"},
    {11, " DisableSavePoint"},    {12, " DisableSelSkip"},    {13, " SSUploadEnable"},
    {14, " MsgSkipFlag"},         {16, " SkipRender"},        {17, " MsgUpper"},
    {18, " FaceRight"},           {19, " MultiMsg"},          {20, " CancelLoadSkip"},
    {21, " EnableRealtimeScene"}, {22, " StrictWaitSkipped"}, {23, " MsgSkipMode"},
    {24, " DisableCtrlSkip"},     {25, " ThumbnailMosaic"},   {26, " DebugMsgFlag"},
}};

void WriteHeader(const SaveHeader& header) {
    log_printf("AutoSave   : %s", header.caption.c_str());
    log_printf("%s", kSeparator);
    log_printf("size       : %u", header.length);
    log_printf("version    : %u", header.version);
    // The version packs 8, 8 and 16 bits, so 0x01020003 prints as 1.2.3.
    log_printf("ProductVer : %u.%u.%u", header.program_version >> 24,
               (header.program_version >> 16) & 0xFF, header.program_version & 0xFFFF);
    log_printf("ProductName: %s", header.product_code.c_str());
    log_printf("filename   : %s", header.script.c_str());
    log_printf("label      : %s", header.label.c_str());
}

// The label and the names share one line, which the next empty line ends.
void WriteFlags() {
    // This flag is also the table's last entry, so a flags line that appears at all includes
    // DebugMsgFlag.
    if (!_GetSystemFlag(kLogSwitchFlag)) return;
    log_puts("Flags      :");
    for (const flag_name_t& entry : kFlagNames)
        if (_GetSystemFlag(entry.flag)) log_puts(entry.name);
    if (replay_state().replaying) log_puts(" Loading");
}

// Oldest first; the k-th "Script" process belongs to the k-th call frame.
void WriteProcessTree() {
    // Stands in for the frames when there is no script host, so the processes are still listed.
    static const std::vector<ScriptCallFrame> kNoFrames;
    const CLuaScript* host = GetScriptHost();
    const std::vector<ScriptCallFrame>& frames = host != nullptr ? host->frames() : kNoFrames;
    const std::vector<CProcess*>& processes = ProcessList();
    log_printf("ProcessStack: %d", static_cast<int>(processes.size()));
    log_printf("ScriptStack: %d", static_cast<int>(frames.size()));
    log_printf("%s", kSeparator);
    std::string indent;
    std::size_t script = 0;
    for (const CProcess* process : processes) {
        // A null entry gets no line and no indent, yet it is counted in the ProcessStack total
        // above.
        if (process == nullptr) continue;
        // The frame index moves only on a match. With two "Script" processes and one frame, the
        // first shows its script and label and the second falls through to the plain line.
        if (std::string_view(process->Name()) == "Script" && script < frames.size()) {
            const ScriptCallFrame& frame = frames[script++];
            log_printf("%s|- %s \"%s\" [%s]", indent.c_str(), process->Name(),
                       frame.base_name.c_str(), frame.label.c_str());
        } else {
            log_printf("%s|- %s", indent.c_str(), process->Name());
        }
        // Each printed process sits one step deeper than the one before it, so the third starts
        // four spaces in.
        indent += "  ";
    }
}

void WriteOpenChoice() {
    const CMenu* menu = CMenu::Active();
    if (menu == nullptr) return;
    log_printf("<select>");
    for (const CMenu::Item& item : menu->items()) log_printf("%s", item.text.c_str());
}

}  // namespace

void DumpScenarioState() {
    log_printf("");
    const SaveHeader& header = main_save_data().header;
    // Any other marker skips only the header; the rest of the dump still follows.
    if (header.marker == -1) WriteHeader(header);
    WriteFlags();
    log_printf("");
    log_printf("");
    WriteProcessTree();
    log_printf("");
    log_printf("ScreenInfo");
    log_printf("%s", kSeparator);
    GetBacklog().DumpBacklog();
    WriteOpenChoice();
    log_printf("");
}
