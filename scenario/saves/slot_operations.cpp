// Slot copy, swap and delete with their rollback files.
#include "scenario/saves/slot_operations.h"

#include <chrono>
#include <string>
#include <thread>

#include "platform/win/file.h"
#include "platform/win/last_error.h"
#include "scenario/saves/save_game.h"
#include "scenario/saves/save_slot_file.h"
#include "scenario/saves/slot_table.h"

namespace {

// Both retry loops sleep after each transient failure, the last one included, so a file that stays
// locked holds the calling thread for about 10 x 50 = 500 ms before the call gives up.
constexpr int kAttempts = 10;
constexpr auto kRetryWait = std::chrono::milliseconds(50);

// Errors that can pass once another holder lets go of the file. Every other error ends the retry
// loops at once, since waiting would not change it.
bool Transient(win::Dword error) {
    return error == win::kErrorSharingViolation || error == win::kErrorLockViolation ||
           error == win::kErrorUserMappedFile;
}

// Work files carry the name of slot 112, which lies past the table's last slot, 110. The names are
// fixed, so two operations running at once would overwrite each other's backups.
std::wstring WorkPath(const wchar_t* extension) {
    return SaveFilePath(kWorkSlot, extension);
}

// A save's two files: its data and its thumbnail.
struct save_files_t {
    std::wstring data;
    std::wstring snap;
};

// Only builds the two paths; either file may be missing, as in an empty slot.
save_files_t SlotFiles(int slot) {
    return {SaveSlotPath(slot, L".dat"), SaveSlotPath(slot, L".bmp")};
}

// One step of an operation: copy `source` over `destination`.
struct copy_step_t {
    // The destination comes first, as in CopyFileRetry. Steps written the other way round would
    // overwrite the save they mean to read.
    std::wstring destination;
    std::wstring source;
};

// Runs the copies in order; false at the first that fails.
bool RunCopies(std::initializer_list<copy_step_t> steps) {
    // Steps done before a failure stay done. The callers undo them with a second list that copies
    // the backups over the slot files.
    for (const copy_step_t& step : steps)
        if (!CopyFileRetry(step.destination.c_str(), step.source.c_str())) return false;
    return true;
}

// Results are ignored: a file left behind does not change the outcome, and the next operation
// writes over the same names.
void DeleteAll(std::initializer_list<std::wstring> paths) {
    for (const std::wstring& path : paths) DeleteFileRetry(path.c_str());
}

}  // namespace

std::uint32_t DeleteFileRetry(const wchar_t* path) {
    if (path == nullptr || *path == 0) return win::kErrorPathNotFound;
    win::Dword error = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Windows refuses to delete a read-only file, so the attributes are cleared before each
        // attempt.
        win::SetFileAttributes(path, win::kFileAttributeNormal);
        if (win::DeleteFile(path)) return 0;
        error = win::GetLastError();
        // A missing file or folder already is the wanted result, so it counts as success.
        if (error == win::kErrorFileNotFound || error == win::kErrorPathNotFound) return 0;
        // Callers test the result against 0 only, so a failure that reports no error code is
        // returned as 0xFFFFFFFF rather than as success.
        if (!Transient(error)) return error != 0 ? error : static_cast<std::uint32_t>(-1);
        std::this_thread::sleep_for(kRetryWait);
    }
    return error;
}

// Absence is copied too: when the source is missing, the destination is deleted and that deletion
// decides the result. Backing up an empty slot therefore clears any old backup, and restoring from
// it empties the slot again.
bool CopyFileRetry(const wchar_t* destination, const wchar_t* source) {
    if (destination == nullptr || *destination == 0 || source == nullptr || *source == 0)
        return false;
    // CopyFile cannot overwrite a read-only file. The result is ignored because the destination
    // need not exist yet.
    win::SetFileAttributes(destination, win::kFileAttributeNormal);
    win::Dword error = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (win::CopyFile(source, destination, /*fail_if_exists=*/false)) return true;
        error = win::GetLastError();
        if (error == win::kErrorFileNotFound) break;
        if (!Transient(error)) {
            // A missing source can fail with another code, such as path not found. If its
            // attributes cannot be read either, the error becomes file not found and takes the
            // deletion path below.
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
    // The range tests come first because SlotEntry indexes the table unchecked. Automatic slots
    // may be read but not written: 105 onto 7 qualifies, 7 onto 105 does not, and slot 110 is
    // refused on both sides.
    if (source < 0 || source >= kAutoSlotEnd || destination < 0 || destination >= kNormalSlotEnd ||
        SlotEntry(source).in_use == 0)
        return false;
    // Tested after the in-use check, so copying an empty slot onto itself still returns false.
    if (destination == source) return true;
    const save_files_t from = SlotFiles(source);
    const save_files_t target = SlotFiles(destination);
    const save_files_t backup{WorkPath(L".body.bak"), WorkPath(L".snap.bak")};
    const std::wstring work = WorkPath(L".snap.wrk");

    bool done = false;
    const slot_entry_t kept = SlotEntry(destination);
    // Up to the relabelling only work files are written, so a failure here leaves both slots as
    // they were and needs no rollback.
    if (RunCopies({{backup.data, target.data}, {backup.snap, target.snap}, {work, from.snap}}) &&
        RetagThumbnail(work.c_str(), static_cast<std::uint32_t>(destination),
                       static_cast<std::uint32_t>(source))) {
        // From here the destination is overwritten. Its thumbnail comes from the relabelled work
        // file, not from the source's own, which still carries the source's slot number.
        if (RunCopies({{target.data, from.data}, {target.snap, work}})) {
            // The table entry follows the files directly, so no forced RefreshSaveSlots is needed.
            SlotEntry(destination) = SlotEntry(source);
            done = true;
        } else if (RunCopies({{target.data, backup.data}, {target.snap, backup.snap}})) {
            SlotEntry(destination) = kept;
        }
    }
    DeleteAll({backup.data, backup.snap, work});
    return done;
}

bool swap_save_slots(int x, int y) {
    if (x < 0 || x >= kNormalSlotEnd || y < 0 || y >= kNormalSlotEnd) return false;
    // One slot may be empty, which makes the swap a move. With 3 in use and 8 empty, the backup of
    // 8's data is a missing file, and copying it over slot 3 deletes slot 3's data.
    if (SlotEntry(x).in_use == 0 && SlotEntry(y).in_use == 0) return false;
    if (x == y) return true;
    const save_files_t x_files = SlotFiles(x);
    const save_files_t y_files = SlotFiles(y);
    const save_files_t x_backup{WorkPath(L".b.body.bak"), WorkPath(L".b.snap.bak")};
    const save_files_t y_backup{WorkPath(L".a.body.bak"), WorkPath(L".a.snap.bak")};
    // Named for the slot that will receive it: this one is made from y's thumbnail and relabelled
    // for x, the next one the reverse.
    const std::wstring snap_for_x = WorkPath(L".a.snap.wrk");
    const std::wstring snap_for_y = WorkPath(L".b.snap.wrk");

    bool done = false;
    const slot_entry_t kept_x = SlotEntry(x);
    const slot_entry_t kept_y = SlotEntry(y);
    // All six copies and both relabellings finish before a slot file is touched, so a failure in
    // this condition leaves the slots unchanged.
    if (RunCopies({{x_backup.data, x_files.data},
                   {y_backup.data, y_files.data},
                   {x_backup.snap, x_files.snap},
                   {y_backup.snap, y_files.snap},
                   {snap_for_x, y_backup.snap},
                   {snap_for_y, x_backup.snap}}) &&
        RetagThumbnail(snap_for_x.c_str(), static_cast<std::uint32_t>(x),
                       static_cast<std::uint32_t>(y)) &&
        RetagThumbnail(snap_for_y.c_str(), static_cast<std::uint32_t>(y),
                       static_cast<std::uint32_t>(x))) {
        // The data must come from the backups. After the first step x's file already holds y's
        // save, so reading it for the second step would give y its own save back.
        if (RunCopies({{x_files.data, y_backup.data},
                       {y_files.data, x_backup.data},
                       {x_files.snap, snap_for_x},
                       {y_files.snap, snap_for_y}})) {
            // The entries are exchanged from the copies taken earlier, in-use marks included, so
            // an empty slot's state moves along with it.
            SlotEntry(x) = kept_y;
            SlotEntry(y) = kept_x;
            done = true;
        } else if (RunCopies({{x_files.data, x_backup.data},
                              {y_files.data, y_backup.data},
                              {x_files.snap, x_backup.snap},
                              {y_files.snap, y_backup.snap}})) {
            SlotEntry(x) = kept_x;
            SlotEntry(y) = kept_y;
        }
    }
    // The two relabelled work files stay until the next swap overwrites them.
    DeleteAll({y_backup.data, x_backup.data, y_backup.snap, x_backup.snap});
    return done;
}

bool delete_save_slot(int slot) {
    if (slot < 0 || slot >= kNormalSlotEnd) return false;
    const save_files_t files = SlotFiles(slot);
    // The data file goes first: if it cannot be deleted, the thumbnail and the table entry are
    // still intact. A file already missing counts as deleted, so an empty slot succeeds.
    if (DeleteFileRetry(files.data.c_str()) != 0) return false;
    // The result is ignored because RefreshSaveSlots judges a slot by its data file alone; a
    // leftover thumbnail does not make it in use.
    DeleteFileRetry(files.snap.c_str());
    SlotEntry(slot) = {};
    return true;
}
