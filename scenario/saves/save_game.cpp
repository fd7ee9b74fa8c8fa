// Saving and loading game data over the slot files.
#include "scenario/saves/save_game.h"

#include <cstring>
#include <optional>
#include <set>
#include <utility>

#include "app/shell_sound.h"
#include "audio_input/music_stream.h"
#include "core/elapsed_clock.h"
#include "core/log.h"
#include "core/version_info.h"
#include "data/save/data_store.h"
#include "platform/win/byte_order.h"
#include "platform/win/file.h"
#include "scenario/messages/music_functions.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/scenario_replay.h"
#include "scenario/player/system_flags.h"
#include "scenario/saves/save_slot_file.h"
#include "scenario/saves/save_snapshot.h"
#include "scenario/saves/slot_table.h"
#include "script/lua_script.h"
#include "script/prepare_script.h"
#include "script/script_variables.h"
#include "vlib/path_table.h"

namespace {

constexpr const char* kProductCode = "solvenk_1";
constexpr std::uint32_t kSaveVersion = 5;
constexpr std::size_t kReservedDataBytes = 2048;
constexpr std::size_t kVariableHeadSize = 12;  // "SCR ", version, size
constexpr int kSaveEnableFlags[] = {0, 1, 2};  // set to 1 by a load
constexpr int kUploadEnableFlag = 13;          // cleared by a load
constexpr int kDisableSavePointFlag = 11;
constexpr double kSameSlotWindow = 1.0;  // seconds after a load that reuse its slot

std::int32_t g_last_auto = -1;
std::int32_t g_loaded_slot = -2;
double g_load_time = 0;
bool g_label_given = false;
double (*g_clock)() = nullptr;

double Now() {
    return g_clock != nullptr ? g_clock() : elapsed_clock();
}

save_data_t& SaveDataOf(int slot) {
    return slot == kInterruptSlot ? interrupt_save_data() : main_save_data();
}

const char* KindName(int slot) {
    if (slot == kInterruptSlot) return "Interrupt";
    return slot >= kAutoSlotFirst ? "Auto" : "Normal";
}

std::string Cut(const char* text, std::size_t limit) {
    std::string cut = text != nullptr ? text : "";
    if (cut.size() > limit) cut.resize(limit);
    return cut;
}

// The slot's table entry as after a save: the header's texts and marker, the
// current time, in use. The entry's length and version stay as they were.
void MarkSaved(int slot, const SaveHeader& header) {
    slot_entry_t& entry = SlotEntry(slot);
    entry.header.marker = header.marker;
    entry.header.program_version = header.program_version;
    entry.header.product_code = header.product_code;
    entry.header.caption = header.caption;
    entry.header.script = header.script;
    entry.header.label = header.label;
    entry.file_time = win::GetSystemTimeAsFileTime().Ticks();
    entry.in_use = 1;
}

// Copies the automatic slot's new file over the system memory file, or writes
// the object there when the copy fails.
void KeepMemoryFile(const std::wstring& slot_path, const save_data_t& save) {
    const std::wstring memory = SaveFilePath(kMemoryFile);
    if (win::CopyFile(slot_path, memory, /*fail_if_exists=*/false)) return;
    if (WriteSaveFile(memory.c_str(), save, true)) return;
    log_printf("%s:%s: error. Global game data(%d) save error.", "saveload", "SaveGameData",
               kMemoryFile);
}

// The program's product version a.b.c as a << 24 | b << 16 | c (a and b
// cut to 8 bits, c to 16); 0 without a version record.
std::uint32_t ProgramVersion() {
    const win::FixedFileInfo* version = exe_file_version();
    if (version == nullptr) return 0;
    return (version->product_version_ms >> 16 & 0xFF) << 24 |
           (version->product_version_ms & 0xFF) << 16 | version->product_version_ls >> 16;
}

std::vector<std::uint8_t> ReplayBlock() {
    const replay_state_t& replay = replay_state();
    const bool keep_page = !g_label_given && !_GetSystemFlag(kDisableSavePointFlag);
    return BuildReplayBlock(keep_page ? replay.page_counter : 0, replay.records);
}

// The page counter and records of a replay block; false when it is short.
bool RestoreReplay(const std::vector<std::uint8_t>& block) {
    std::optional<replay_block_t> parsed = ParseReplayBlock(block);
    if (!parsed) return false;
    replay_state_t& replay = replay_state();
    replay.page_counter = parsed->page_counter;
    replay.records = std::move(parsed->records);
    return true;
}

void LogVariableFailure() {
    log_printf("%S:%s: error. Script::SetData", L"script", "LoadScriptData");
    log_printf("%s:%s: error. LoadScriptData", "saveload", "LoadGameData");
}

// The variables and the game data of a loaded data area; false when either
// would not restore.
bool RestoreDataArea(const std::vector<std::uint8_t>& data) {
    const std::optional<std::size_t> block = VariableBlockLength(data);
    if (!block || !LoadScriptVariables(script_variables(), {data.data(), *block})) {
        script_variables().clear();
        LogVariableFailure();
        return false;
    }
    app::shell_sound().play_system_sound("se001");
    for (const int flag : kSaveEnableFlags) _SetSystemFlag(flag, true);
    _SetSystemFlag(kUploadEnableFlag, false);
    bgm_stop();
    SetMusicReloadFlag();
    return vessik::data::data_save_reader(data.data() + *block, data.data() + data.size());
}

// Enters the saved script at its label, calls "load_init" and replays to the
// saved page.
void EnterSavedPosition(const save_data_t& save) {
    PrepareScript();
    ResetWheelAccumulator();
    CLuaScript* host = GetScriptHost();
    if (host == nullptr) return;
    const std::string path = CPathTable::Get(path_category::kScript, save.header.script.c_str());
    if (path.empty() || !host->ExecScript(path, save.header.label)) return;
    host->CallGlobalFunction("load_init", nullptr, 0, nullptr);
    if (save.header.version >= 2 && !save.replay.empty() && RestoreReplay(save.replay))
        ReplayToSavedPage();
}

// The interrupt save is consumed by its load: its file moves to the backup.
// The file is deleted only once the backup holds it.
void ConsumeInterruptSave() {
    const std::wstring slot_path = SaveSlotPath(kInterruptSlot, L".dat");
    if (win::CopyFile(slot_path, SaveFilePath(kInterruptBackupFile), /*fail_if_exists=*/false))
        win::DeleteFile(slot_path);
    else
        log_printf("%s:%s: error. Interrupt game data(%d) backup error.", "saveload",
                   "LoadGameData", kInterruptBackupFile);
    RefreshSaveSlots(true);
}

// The system memory file and the cells of its variable block; false when it
// is unreadable or holds no variable block.
bool ReadMemoryFile(const std::wstring& path, save_data_t& memory, script_var_map_t& cells) {
    return ReadSaveFile(path.c_str(), memory) && !memory.data.empty() &&
           LoadScriptVariables(cells, memory.data);
}

// The save command of the next automatic save.
std::int32_t NextAutoCommand() {
    if (g_last_auto < 0) FindLatestAutoSlot();
    if (g_last_auto == g_loaded_slot && Now() < g_load_time + kSameSlotWindow)
        return kSaveCommandBase + g_last_auto;
    g_loaded_slot = -1;
    const std::int32_t next = g_last_auto + 1;
    g_last_auto = next >= kAutoSlotFirst && next < kAutoSlotEnd ? next : kAutoSlotFirst;
    return kSaveCommandBase + g_last_auto;
}

}  // namespace

std::wstring SaveFilePath(int file_number, const wchar_t* extension) {
    return SaveSlotPath(file_number - 1, extension);
}

bool& save_point_label_given() {
    return g_label_given;
}

std::int32_t SaveGame(const char* caption, const char* label, bool write_now,
                      bool overwrite_allowed, bool interrupt) {
    save_data_t& save = interrupt ? interrupt_save_data() : main_save_data();
    bool keep_variables = false;
    if (caption == nullptr) {
        keep_variables = save.data.size() >= 4 && !save.sections.empty();
    } else {
        SaveHeader& header = save.header;
        header.length = kSaveHeaderSize;
        header.version = kSaveVersion;
        header.marker = -1;
        header.program_version = ProgramVersion();
        header.product_code = kProductCode;
        if (caption[0] != '\0' && caption[0] != '*') header.caption = Cut(caption, 63);
        const char* top_script = GetFrameScriptName(0);
        header.script = Cut(top_script, 31);
        header.label = Cut(label != nullptr && label[0] != '\0' ? label : GetTopFrameLabel(), 31);
    }
    if (keep_variables) {
        save.data.resize(save.sections.front().length);
        save.sections.resize(1);
    } else {
        save.data = WriteScriptVariables(script_variables());
        save.data.reserve(kReservedDataBytes);
        save.sections = {{0, static_cast<std::uint32_t>(save.data.size())}};
    }
    if (!AppendSaveSection(save.data, save.sections)) return kSaveLoadDataFailed;
    if (!write_now) return kSaveLoadDone;
    const std::int32_t command = interrupt ? kSaveCommandBase + kInterruptSlot : NextAutoCommand();
    return SaveGameData(command, overwrite_allowed);
}

std::int32_t SaveGameData(std::int32_t command, bool overwrite_allowed) {
    const int slot = SaveCommandSlot(command);
    if (slot < 0) return kSaveLoadNoSlot;
    save_data_t& save = SaveDataOf(slot);
    if (!overwrite_allowed && slot < kNormalSlotEnd && SlotEntry(slot).in_use != 0)
        return kSaveSlotInUse;
    save.replay = ReplayBlock();
    const std::wstring path = SaveSlotPath(slot, L".dat");
    if (!WriteSaveFile(path.c_str(), save, true)) {
        log_printf("%s:%s: error. %s game data(%zu) save error.", "saveload", "SaveGameData",
                   KindName(slot), static_cast<std::size_t>(slot + 1));
        // The table keeps showing what is on disk; automatic and interrupt
        // saves still count as done for their callers.
        return slot < kNormalSlotEnd ? kSaveWriteFailed : kSaveLoadDone;
    }
    if (slot >= kAutoSlotFirst && slot < kAutoSlotEnd) {
        KeepMemoryFile(path, save);
        DeleteSlotThumbnail(slot);
        if (!replay_state().replaying) save_snapshot().queue.push_back(slot);
    } else {
        WriteSnapshotThumbnail(slot);
    }
    MarkSaved(slot, save.header);
    return kSaveLoadDone;
}

std::int32_t LoadGameData(std::int32_t command) {
    const int slot = LoadCommandSlot(command);
    if (slot < 0) return kSaveLoadNoSlot;
    save_data_t loaded;
    if (!ReadSaveFile(SaveSlotPath(slot, L".dat").c_str(), loaded)) return kLoadReadFailed;
    // A slot saved where no save point named the script has nowhere to
    // resume: entering it would leave the reset scenario running nothing. It
    // is refused before the running game is touched.
    if (loaded.header.script.empty()) {
        log_printf("%s:%s: error. Game data(%zu) names no script to resume.", "saveload",
                   "LoadGameData", static_cast<std::size_t>(slot + 1));
        return kLoadReadFailed;
    }
    save_data_t& save = SaveDataOf(slot);
    CopySaveData(loaded, save);
    ResetScenario();
    if (!save.data.empty() && !RestoreDataArea(save.data)) return kSaveLoadDataFailed;
    LoadMemoryVariables();
    EnterSavedPosition(save);
    if (slot == kInterruptSlot) ConsumeInterruptSave();
    g_load_time = Now();
    g_loaded_slot = slot;
    return kSaveLoadDone;
}

void RequestLoadGameData(std::int32_t command) {
    scenario_frame_state().load_request = command;
}

void RunRequestedLoad() {
    std::int32_t& request = scenario_frame_state().load_request;
    if (request == 0) return;
    const std::int32_t command = std::exchange(request, 0);
    LoadGameData(command);
}

void FindLatestAutoSlot() {
    g_last_auto = kAutoSlotEnd - 1;
    RefreshSaveSlots(false);
    std::uint64_t best = 0;
    for (int slot = kAutoSlotFirst; slot < kAutoSlotEnd; ++slot) {
        const slot_entry_t& entry = SlotEntry(slot);
        if (entry.in_use == 0 || entry.file_time < best) continue;
        best = entry.file_time;
        g_last_auto = slot;
    }
    // Files the ring copied keep equal times: after a wrap from 109 to 100 the
    // run of equal times from 100 ends at the ring's position.
    for (int slot = kAutoSlotFirst; slot < kAutoSlotEnd; ++slot) {
        const slot_entry_t& entry = SlotEntry(slot);
        if (entry.in_use == 0) continue;
        if (entry.file_time != best) break;
        g_last_auto = slot;
    }
}

std::int32_t last_auto_slot() {
    return g_last_auto;
}

std::int32_t FindCurrentSlot() {
    if (g_last_auto < 0) FindLatestAutoSlot();
    return g_last_auto;
}

bool LoadMemoryVariables() {
    const std::wstring path = SaveFilePath(kMemoryFile);
    if (win::GetFileAttributes(path) == win::kInvalidFileAttributes) return false;
    save_data_t memory;
    script_var_map_t cells;
    if (!ReadMemoryFile(path, memory, cells)) return false;
    for (const std::string& name : memory_var_names())
        script_variables()[name] = GetVarCell(cells, name.c_str());
    return true;
}

bool _RedefinitionMemoryVar(const char* name) {
    const std::wstring path = SaveFilePath(kMemoryFile);
    save_data_t memory;
    script_var_map_t cells;
    if (!ReadMemoryFile(path, memory, cells)) return false;
    if (name == nullptr) {
        for (const std::string& memory_name : memory_var_names())
            cells[memory_name] = GetScriptVarCell(memory_name.c_str());
    } else if (name[0] == '\0') {
        return false;
    } else {
        cells[name] = GetScriptVarCell(name);
    }
    const std::optional<std::size_t> block = VariableBlockLength(memory.data);
    if (cells.empty() || !block) return false;
    std::vector<std::uint8_t>& data = memory.data;
    std::set<std::string> written;
    // Each entry is its name, a 0 byte and 8 bytes of cell; the walk stays
    // inside the block.
    std::size_t at = kVariableHeadSize;
    while (at < *block) {
        const auto* start = data.data() + at;
        const void* end = std::memchr(start, 0, *block - at);
        if (end == nullptr) break;
        const std::size_t length = static_cast<const std::uint8_t*>(end) - start;
        if (at + length + 1 + 8 > *block) break;
        const std::string entry(reinterpret_cast<const char*>(start), length);
        if (const auto found = cells.find(entry); found != cells.end()) {
            win::WriteLe32(data.data() + at + length + 1,
                           static_cast<std::uint32_t>(found->second.low));
            win::WriteLe32(data.data() + at + length + 5,
                           static_cast<std::uint32_t>(found->second.high));
            written.insert(entry);
        }
        at += length + 1 + 8;
    }
    std::vector<std::uint8_t> appended;
    for (const auto& [cell_name, cell] : cells) {
        if (written.contains(cell_name)) continue;
        appended.insert(appended.end(), cell_name.begin(), cell_name.end());
        appended.push_back(0);
        std::uint8_t bytes[8];
        win::WriteLe32(bytes, static_cast<std::uint32_t>(cell.low));
        win::WriteLe32(bytes + 4, static_cast<std::uint32_t>(cell.high));
        appended.insert(appended.end(), bytes, bytes + 8);
    }
    data.insert(data.begin() + static_cast<std::ptrdiff_t>(*block), appended.begin(),
                appended.end());
    win::WriteLe32(data.data() + 8, static_cast<std::uint32_t>(*block + appended.size()));
    return WriteSaveFile(path.c_str(), memory, true);
}

bool RestoreInterruptBackup() {
    const std::wstring slot_path = SaveSlotPath(kInterruptSlot, L".dat");
    const std::wstring backup = SaveFilePath(kInterruptBackupFile);
    if (win::GetFileAttributes(slot_path) != win::kInvalidFileAttributes ||
        win::GetFileAttributes(backup) == win::kInvalidFileAttributes)
        return true;
    if (win::CopyFile(backup, slot_path, /*fail_if_exists=*/false)) {
        win::DeleteFile(backup);
    } else {
        log_printf("%s:%s: error. Interrupt game data(%d) restore error.", "saveload",
                   "RestoreInterruptBackup", kInterruptBackupFile);
    }
    DeleteSlotThumbnail(kInterruptSlot);
    RefreshSaveSlots(true);
    return true;
}

void set_save_clock_for_testing(double (*clock)()) {
    g_clock = clock;
}

void reset_save_game_for_testing() {
    g_last_auto = -1;
    g_loaded_slot = -2;
    g_load_time = 0;
    g_label_given = false;
    g_clock = nullptr;
}
