// Accelerator resources and their translation into command messages.
#include "platform/win/window_accelerators.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/win/window.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"

namespace win {
namespace {

// Turns key messages into commands by means of tables stored under resource ids. LoadAccelerators
// hands out a plain pointer to a table that this registry owns, and TranslateAccelerator walks
// that table and sends the command of the first entry that Matches accepts.
struct Resources {
    std::mutex lock;
    std::map<int, std::unique_ptr<AcceleratorTable>> tables;
};

Resources& resources() {
    static Resources instance;
    return instance;
}

bool Matches(const Accel& entry, const Msg& msg) {
    // Alt is read from the message itself, while Shift and Control below come from the key state.
    const bool alt = (static_cast<Dword>(msg.lparam) & kKeyAltDownBit) != 0;
    const bool virtual_key = (entry.flags & kFVirtKey) != 0;
    if (msg.message == kWmKeyDown || msg.message == kWmSysKeyDown) {
        if (!virtual_key || entry.key != msg.wparam) return false;
        const bool shift = GetKeyState(kVkShift) < 0;
        const bool control = GetKeyState(kVkControl) < 0;
        // Modifiers must agree both ways: an entry with only kFControl fails when Shift is down
        // too.
        return shift == ((entry.flags & kFShift) != 0) &&
               control == ((entry.flags & kFControl) != 0) && alt == ((entry.flags & kFAlt) != 0);
    }
    if (msg.message == kWmChar || msg.message == kWmSysChar) {
        // Shift and Control are not compared here, since the character code already reflects them.
        return !virtual_key && entry.key == msg.wparam && alt == ((entry.flags & kFAlt) != 0);
    }
    return false;
}

}  // namespace

void RegisterAcceleratorResource(int id, std::vector<Accel> entries) {
    Resources& r = resources();
    std::lock_guard guard(r.lock);
    // Replacing an id frees its old table; tables of other ids keep their addresses.
    r.tables[id] = std::make_unique<AcceleratorTable>(AcceleratorTable{std::move(entries)});
}

Haccel LoadAccelerators(int id) {
    Resources& r = resources();
    std::lock_guard guard(r.lock);
    const auto found = r.tables.find(id);
    return found == r.tables.end() ? nullptr : found->second.get();
}

int TranslateAccelerator(Hwnd window, Haccel table, const Msg* msg) {
    if (window == nullptr || table == nullptr || msg == nullptr) return 0;
    for (const Accel& entry : table->entries) {
        if (!Matches(entry, *msg)) continue;
        // The 1 in the high half marks an accelerator: command 100 (0x64) is sent as 0x10064.
        SendMessage(window, kWmCommand, MakeWParam(entry.command, 1), 0);
        return 1;
    }
    return 0;
}

void reset_accelerators_for_testing() {
    Resources& r = resources();
    std::lock_guard guard(r.lock);
    r.tables.clear();
}

}  // namespace win
