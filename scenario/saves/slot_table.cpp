// The slot table's refresh and queries.
#include "scenario/saves/slot_table.h"

#include "platform/win/date_format.h"
#include "platform/win/file.h"

namespace {

// Set once a full pass over the slots has ended. Later unforced refreshes rely on the slot
// operations having kept the entries up to date.
bool g_loaded = false;

// "データ無し" in the program's narrow code page.
constexpr const char* kNoDataText = "データ無し";

}  // namespace

void RefreshSaveSlots(bool force) {
    if (!force && g_loaded) return;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        slot_entry_t& entry = SlotEntry(slot);
        // Cleared before any check, so each early continue below leaves the slot empty instead of
        // showing its former save.
        entry = {};
        const std::wstring path = SaveSlotPath(slot, L".dat");
        win::FileAttributeData attributes;
        if (!win::GetFileAttributesEx(path, &attributes)) continue;
        save_data_t save;
        if (!ReadSaveFile(path.c_str(), save)) continue;
        if (save.header.length == 0 || save.header.marker != -1) continue;
        // Only the header and the file's write time are kept; the rest of the save is dropped
        // after each pass. The in-use mark is set only after every check has passed.
        entry.header = save.header;
        entry.file_time = attributes.last_write_time.Ticks();
        entry.in_use = 1;
    }
    g_loaded = true;
}

int FindNewestSlot(int first, int end) {
    int newest = -1;
    for (int slot = first; slot < end && slot < kSlotCount; ++slot) {
        const slot_entry_t& entry = SlotEntry(slot);
        if (entry.in_use == 0) continue;
        // The strict comparison keeps the earlier slot on equal times: if 4 and 9 share the newest
        // time, 4 is returned. `first` must not be negative, as only the upper end is limited.
        if (newest < 0 || entry.file_time > SlotEntry(newest).file_time) newest = slot;
    }
    return newest;
}

int SaveCommandSlot(int command) {
    // Id 40407 gives slot 7 and 40399 gives -1. Automatic slots map as well, 40505 to 105; it is
    // SlotMenuItems that greys their save items.
    const int slot = command - kSaveCommandBase;
    return slot >= 0 && slot < kSlotCount ? slot : -1;
}

int LoadCommandSlot(int command) {
    const int slot = command - kLoadCommandBase;
    return slot >= 0 && slot < kSlotCount ? slot : -1;
}

std::vector<app::slot_menu_item_t> SlotMenuItems() {
    RefreshSaveSlots(false);
    // A range without saves gives -1, which equals no slot, so that range then has no default
    // item.
    const int newest_normal = FindNewestSlot(0, kNormalSlotEnd);
    // The interrupt slot is never a default.
    const int newest_auto = FindNewestSlot(kAutoSlotFirst, kAutoSlotEnd);
    std::vector<app::slot_menu_item_t> items(kSlotCount);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const slot_entry_t& entry = SlotEntry(slot);
        app::slot_menu_item_t& item = items[static_cast<std::size_t>(slot)];
        if (entry.in_use != 0) {
            const win::FileTime time = win::FileTime::FromTicks(entry.file_time);
            item.text = win::GetDateFormat(time) + " " + win::GetTimeFormat(time) + " " +
                        entry.header.caption;
            // The menu's item buffer holds 1024 bytes with its NUL.
            if (item.text.size() > 1023) item.text.resize(1023);
        } else {
            item.text = kNoDataText;
        }
        item.save_enabled = slot < kNormalSlotEnd;
        item.load_enabled = entry.in_use != 0;
        // Slot 110 is compared with the newest automatic slot, which is at most 109, so it cannot
        // be marked.
        item.is_default = slot == (slot < kNormalSlotEnd ? newest_normal : newest_auto);
    }
    return items;
}

void reset_slot_table_for_testing() {
    // The entries stay as they are until the next RefreshSaveSlots, which then rebuilds them even
    // when not forced.
    g_loaded = false;
}
