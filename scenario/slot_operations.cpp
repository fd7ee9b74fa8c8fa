// Slot copy, swap and delete with their rollback files.
#include "scenario/slot_operations.h"

#include <chrono>
#include <string>
#include <thread>

#include "platform/win/file.h"
#include "platform/win/last_error.h"
#include "scenario/save_game.h"
#include "scenario/save_slot_file.h"
#include "scenario/slot_table.h"

namespace {

// Copies, swaps and deletes save slots as pairs of a data file and a thumbnail, together with
// their entries in the slot table. Copy and swap first back up the files they will overwrite under
// the work slot's name, prepare relabelled thumbnails there, and only then write the real files,
// putting the backups back if a write fails. The table changes after the files have. All file work
// goes through the two retrying helpers.
constexpr int kAttempts = 10;
constexpr auto kRetryWait = std::chrono::milliseconds(50);

// These errors mean the file is in use elsewhere at the moment, so another attempt may succeed;
// any other error ends the attempts at once.
bool Transient(win::Dword error) {
    return error == win::kErrorSharingViolation || error == win::kErrorLockViolation ||
           error == win::kErrorUserMappedFile;
}

std::wstring WorkPath(const wchar_t* extension) {
    return SaveFilePath(kWorkSlot, extension);
}

// Does no range check of its own, so callers test the slot number first.
slot_entry_t& EntryOf(int slot) {
    return slot_table()[static_cast<std::size_t>(slot)];
}

// One step of an operation: copy `source` over `destination`.
struct copy_step_t {
    std::wstring destination;
    std::wstring source;
};

// Runs the copies in order; false at the first that fails.
bool RunCopies(std::initializer_list<copy_step_t> steps) {
    for (const copy_step_t& step : steps)
        if (!CopyFileRetry(step.destination.c_str(), step.source.c_str())) return false;
    return true;
}

void DeleteAll(std::initializer_list<std::wstring> paths) {
    for (const std::wstring& path : paths) DeleteFileRetry(path.c_str());
}

}  // namespace

// Returns 0 once the file is gone, which includes a file that was never there. A transient error
// is tried ten times with 50 ms after each, so the call can block for about half a second before
// it returns that error.
std::uint32_t DeleteFileRetry(const wchar_t* path) {
    if (path == nullptr || *path == 0) return win::kErrorPathNotFound;
    win::Dword error = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // A read-only file cannot be deleted, so the attribute is cleared first.
        win::SetFileAttributes(path, win::kFileAttributeNormal);
        if (win::DeleteFile(path)) return 0;
        error = win::GetLastError();
        if (error == win::kErrorFileNotFound || error == win::kErrorPathNotFound) return 0;
        // An error code of 0 would read as success, so it becomes 0xFFFFFFFF.
        if (!Transient(error)) return error != 0 ? error : static_cast<std::uint32_t>(-1);
        std::this_thread::sleep_for(kRetryWait);
    }
    return error;
}

// True when the destination matches the source, even in absence: if the source does not exist, the
// destination is deleted. Backing up a slot without a thumbnail therefore leaves no backup, and
// restoring from it removes a thumbnail written in the meantime.
bool CopyFileRetry(const wchar_t* destination, const wchar_t* source) {
    if (destination == nullptr || *destination == 0 || source == nullptr || *source == 0)
        return false;
    win::SetFileAttributes(destination, win::kFileAttributeNormal);
    win::Dword error = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (win::CopyFile(source, destination, /*fail_if_exists=*/false)) return true;
        error = win::GetLastError();
        if (error == win::kErrorFileNotFound) break;
        if (!Transient(error)) {
            // Other errors, such as a missing folder, also count as a missing source when the
            // source's attributes cannot be read.
            if (win::GetFileAttributes(source) == win::kInvalidFileAttributes)
                error = win::kErrorFileNotFound;
            break;
        }
        std::this_thread::sleep_for(kRetryWait);
    }
    // A missing source copies as a missing file.
    if (error == win::kErrorFileNotFound) return DeleteFileRetry(destination) == 0;
    return false;
}

bool copy_save_slot(int destination, int source) {
    if (source < 0 || source >= kAutoSlotEnd || destination < 0 || destination >= kNormalSlotEnd ||
        EntryOf(source).in_use == 0)
        return false;
    // Comes after the checks, so copying an unused slot onto itself still fails.
    if (destination == source) return true;
    const std::wstring source_data = SaveSlotPath(source, L".dat");
    const std::wstring source_snap = SaveSlotPath(source, L".bmp");
    const std::wstring target_data = SaveSlotPath(destination, L".dat");
    const std::wstring target_snap = SaveSlotPath(destination, L".bmp");
    const std::wstring work = WorkPath(L".snap.wrk");
    const std::wstring data_backup = WorkPath(L".body.bak");
    const std::wstring snap_backup = WorkPath(L".snap.bak");

    bool done = false;
    const slot_entry_t kept = EntryOf(destination);
    // Only work files are written here, so a failure leaves both slots as they were. The label is
    // changed in the work copy, not in the source's thumbnail: copying slot 3 over slot 7 retags
    // with 7 and 3.
    if (RunCopies({{data_backup, target_data}, {snap_backup, target_snap}, {work, source_snap}}) &&
        RetagThumbnail(work.c_str(), static_cast<std::uint32_t>(destination),
                       static_cast<std::uint32_t>(source))) {
        // If the data is replaced but the thumbnail fails, the next branch restores both from the
        // backups.
        if (RunCopies({{target_data, source_data}, {target_snap, work}})) {
            EntryOf(destination) = EntryOf(source);
            done = true;
        } else if (RunCopies({{target_data, data_backup}, {target_snap, snap_backup}})) {
            EntryOf(destination) = kept;
        }
    }
    DeleteAll({data_backup, snap_backup, work});
    return done;
}

bool swap_save_slots(int x, int y) {
    if (x < 0 || x >= kNormalSlotEnd || y < 0 || y >= kNormalSlotEnd) return false;
    // One slot in use is enough for a swap to go on.
    if (EntryOf(x).in_use == 0 && EntryOf(y).in_use == 0) return false;
    if (x == y) return true;
    const std::wstring x_data = SaveSlotPath(x, L".dat");
    const std::wstring x_snap = SaveSlotPath(x, L".bmp");
    const std::wstring y_data = SaveSlotPath(y, L".dat");
    const std::wstring y_snap = SaveSlotPath(y, L".bmp");
    // The letter follows the contents, not the target: "a" holds what came from y, "b" what came
    // from x. That is why snap_for_x is an "a" file.
    const std::wstring x_data_backup = WorkPath(L".b.body.bak");
    const std::wstring y_data_backup = WorkPath(L".a.body.bak");
    const std::wstring x_snap_backup = WorkPath(L".b.snap.bak");
    const std::wstring y_snap_backup = WorkPath(L".a.snap.bak");
    const std::wstring snap_for_x = WorkPath(L".a.snap.wrk");
    const std::wstring snap_for_y = WorkPath(L".b.snap.wrk");

    bool done = false;
    const slot_entry_t kept_x = EntryOf(x);
    const slot_entry_t kept_y = EntryOf(y);
    // The last two steps read the thumbnail backups, so they must follow the steps that make them.
    if (RunCopies({{x_data_backup, x_data},
                   {y_data_backup, y_data},
                   {x_snap_backup, x_snap},
                   {y_snap_backup, y_snap},
                   {snap_for_x, y_snap_backup},
                   {snap_for_y, x_snap_backup}}) &&
        RetagThumbnail(snap_for_x.c_str(), static_cast<std::uint32_t>(x),
                       static_cast<std::uint32_t>(y)) &&
        RetagThumbnail(snap_for_y.c_str(), static_cast<std::uint32_t>(y),
                       static_cast<std::uint32_t>(x))) {
        // Reads from the backups because x's data file is overwritten first; copying it to y
        // afterwards would give y its own data back.
        if (RunCopies({{x_data, y_data_backup},
                       {y_data, x_data_backup},
                       {x_snap, snap_for_x},
                       {y_snap, snap_for_y}})) {
            EntryOf(x) = kept_y;
            EntryOf(y) = kept_x;
            done = true;
        } else if (RunCopies({{x_data, x_data_backup},
                              {y_data, y_data_backup},
                              {x_snap, x_snap_backup},
                              {y_snap, y_snap_backup}})) {
            EntryOf(x) = kept_x;
            EntryOf(y) = kept_y;
        }
    }
    // The two relabelled work files stay until the next swap overwrites them.
    DeleteAll({y_data_backup, x_data_backup, y_snap_backup, x_snap_backup});
    return done;
}

bool delete_save_slot(int slot) {
    if (slot < 0 || slot >= kNormalSlotEnd) return false;
    // The data file goes first: if it cannot be deleted, the thumbnail and the table entry stay. A
    // failure to delete the thumbnail does not stop the entry from being cleared.
    if (DeleteFileRetry(SaveSlotPath(slot, L".dat").c_str()) != 0) return false;
    DeleteFileRetry(SaveSlotPath(slot, L".bmp").c_str());
    EntryOf(slot) = {};
    return true;
}
