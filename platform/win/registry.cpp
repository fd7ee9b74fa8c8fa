// The registry store: in-memory tree, open keys, and the store file.
#include "platform/win/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "platform/win/code_page.h"
#include "platform/win/debug_output.h"
#include "platform/win/folders.h"
#include "platform/win/last_error.h"
#include "platform/win/registry_store.h"

namespace win {
namespace {

// Keeps a registry-like tree in one process-wide Store and mirrors it to a file. Opening or
// creating a key loads the file on first use and hands out a numbered handle; the value calls then
// find their key through that handle. Changes pass through ChangeLocked, which either saves a
// modified copy through SaveLocked or, while a batch is open, edits the tree and leaves the save
// to FlushLocked. Public calls take the store's mutex themselves, and the helpers that receive a
// Store& expect it to be held already, since the mutex is not recursive.
struct OpenKey {
    // A path rather than a pointer to the record: outside a batch ChangeLocked replaces the whole
    // tree with a changed copy, which would leave pointers into the old tree dangling.
    std::wstring folded_path;
    RegistryAccess access;
};

struct Store {
    std::mutex mutex;
    // Set by the first load attempt, even a failed one, so the file is read once and later changes
    // in memory are not overwritten by a second read.
    bool loaded = false;
    std::filesystem::path path;
    RegistryTree tree;
    // The file on disk could not be read and no ".bad" copy of it exists yet.
    bool backup_pending = false;
    // A failed copy or write was reported; later ones of the session are not.
    bool copy_failure_reported = false;
    bool write_failure_reported = false;
    // Not owned. The registered object must stay alive until another report or null is registered.
    RegistryStoreReport* report = nullptr;
    // Lines reported before a report was registered, handed to it then.
    std::vector<std::wstring> early_lines;
    std::map<RegistryKey, OpenKey> open_keys;
    // Handles only count upwards, so a closed handle's number does not come back for another key,
    // and 0 stays free to mean no key.
    RegistryKey next_key = 0x100;
    // When set, called by SaveLocked between writing the temporary file and the rename.
    std::function<Dword()> write_fault;
    // Open RegistryWriteBatch objects, and whether the tree holds changes
    // that the file does not.
    int open_batches = 0;
    // Stays true after a failed flush, so the next flush tries the same changes again.
    bool unsaved = false;
};

// A function-local static is constructed on first use, and the language makes that construction
// safe when several threads arrive at once.
Store& TheStore() {
    static Store store;
    return store;
}

// All wanted bits must be granted, not just some. Granted 3 and wanted 2 gives 3 & 2 = 2, which is
// allowed; granted 1 and wanted 3 gives 1, which is not 3 and is refused.
bool Allows(RegistryAccess granted, RegistryAccess wanted) {
    return (static_cast<Dword>(granted) & static_cast<Dword>(wanted)) == static_cast<Dword>(wanted);
}

std::filesystem::path WithSuffix(const std::filesystem::path& path, const char* suffix) {
    std::filesystem::path result = path;
    // The += operator appends to the file name itself, while /= would start a new path component:
    // "dir/store" with ".tmp" becomes "dir/store.tmp".
    result += suffix;
    return result;
}

// Reads the whole file; false with errno set when it cannot.
bool ReadWholeFile(const std::filesystem::path& path, std::vector<Byte>* bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bytes->clear();
    Byte chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            // A signal arriving before any byte was read is no failure; the same read is tried
            // again.
            if (errno == EINTR) continue;
            // close() may change errno, and LoadLocked decides by errno whether the file is merely
            // absent, so the read's own error is put back.
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return false;
        }
        if (got == 0) break;
        bytes->insert(bytes->end(), chunk, chunk + got);
    }
    ::close(fd);
    return true;
}

// Sends one line to the report, or keeps it for the report to come and shows
// it on the debugger output meanwhile.
void Report(Store& store, std::wstring line) {
    if (store.report != nullptr) {
        // Runs with the store's mutex held, so a report that called back into the registry would
        // deadlock.
        store.report->StoreProblem(line);
        return;
    }
    OutputDebugText(line + L"\r\n");
    store.early_lines.push_back(std::move(line));
}

std::wstring Quoted(const std::filesystem::path& path) {
    return L"\"" + FromHostPath(path) + L"\"";
}

void ReportFailure(Store& store, const wchar_t* step, Dword code,
                   const std::filesystem::path& path) {
    Report(store, std::wstring(L"RegistryStore:") + step + L": error. " + std::to_wstring(code) +
                      L" " + Quoted(path));
}

// Copies the unreadable store to the first free name of "<store>.bad",
// "<store>.bad.1", ..., so that no earlier copy is ever overwritten.
bool KeepBadCopy(Store& store) {
    constexpr int kMaxCopies = 1000;
    std::error_code error;
    for (int number = 0; number < kMaxCopies; ++number) {
        // The temporary string behind c_str() lives until the end of this full expression, and
        // WithSuffix has copied the suffix by then. Number 0 gives ".bad", 1 gives ".bad.1", and
        // the last try is ".bad.999".
        const std::filesystem::path bad = WithSuffix(
            store.path, number == 0 ? ".bad" : (".bad." + std::to_string(number)).c_str());
        if (std::filesystem::exists(bad, error)) continue;
        // With copy_options::none the copy fails if the target has appeared since the check above,
        // so an existing file is still not overwritten.
        std::filesystem::copy_file(store.path, bad, std::filesystem::copy_options::none, error);
        if (error) {
            // Saving retries the copy on each change while it is pending, so without this flag one
            // lasting problem would add a line per change.
            if (!store.copy_failure_reported)
                ReportFailure(store, L"copy", ErrorFromErrno(error.value()), bad);
            store.copy_failure_reported = true;
            return false;
        }
        // The copy may hold private settings like the store itself, so it gets the same owner-only
        // mode. A failure here is ignored because the content is already kept.
        std::filesystem::permissions(
            bad, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, error);
        Report(store, L"RegistryStore: the unreadable store is kept as " + Quoted(bad));
        return true;
    }
    // Reached only when all 1000 names are taken. The unreadable store then counts as not kept,
    // and saving stays blocked.
    if (!store.copy_failure_reported)
        ReportFailure(store, L"copy", kErrorFileExists, WithSuffix(store.path, ".bad"));
    store.copy_failure_reported = true;
    return false;
}

void LoadLocked(Store& store) {
    if (store.loaded) return;
    // Set before reading, so a file that fails to load is not read and reported again by each
    // later open.
    store.loaded = true;
    store.path = RegistryStorePath();
    store.tree.clear();
    store.backup_pending = false;
    std::vector<Byte> bytes;
    if (!ReadWholeFile(store.path, &bytes)) {
        // No file yet is the normal first run: the tree stays empty, nothing is reported and no
        // copy is needed. Other errors mean that a file may exist whose content must not be lost.
        if (errno == ENOENT) return;
        ReportFailure(store, L"read", ErrorFromErrno(errno), store.path);
    } else if (ParseRegistryStore(bytes, &store.tree)) {
        return;
    } else {
        ReportFailure(store, L"read", kErrorBadFormat, store.path);
    }
    // The settings start from their defaults; the unreadable file is kept.
    store.backup_pending = !KeepBadCopy(store);
}

// write() may accept fewer bytes than asked. With 10 bytes and a first write of 6, the next call
// starts at offset 6 with 4 left. On failure errno is left for the caller to translate.
bool WriteAll(int fd, const std::vector<Byte>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    return true;
}

// A rename changes the folder, so the folder needs its own fsync before the new name is sure to
// survive a power loss. Failures are ignored because the store file has already been replaced. An
// empty folder means the path is a bare file name, hence ".".
void SyncFolder(const std::filesystem::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Writes `tree` as the new store file; the old file stays whole until the
// rename replaces it.
Dword SaveLocked(Store& store, const RegistryTree& tree) {
    // Must come before the rename below, which would destroy the only copy of the unreadable file.
    // The copy is tried again here because its cause, such as a full disk, may have passed.
    if (store.backup_pending) {
        if (!KeepBadCopy(store)) return kErrorAccessDenied;
        store.backup_pending = false;
    }
    std::error_code error;
    const std::filesystem::path folder = store.path.parent_path();
    // The error is not checked: if the folder is still missing, opening the temporary file fails
    // and supplies the code.
    if (!folder.empty()) std::filesystem::create_directories(folder, error);

    // The temporary file sits beside the store so that the rename stays within one file system,
    // where it replaces the target atomically.
    const std::filesystem::path temp = WithSuffix(store.path, ".tmp");
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return ErrorFromErrno(errno);
    const std::vector<Byte> bytes = SerializeRegistryStore(tree);
    // The mode given to open() applies only to a newly created file, so fchmod also covers a
    // leftover temporary file. The fsync must finish before the rename; otherwise a crash could
    // leave the store's name on a file whose content never reached the disk.
    if (::fchmod(fd, 0600) != 0 || !WriteAll(fd, bytes) || ::fsync(fd) != 0) {
        // Taken before close() and unlink(), either of which may overwrite errno.
        const Dword code = ErrorFromErrno(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return code;
    }
    // Some file systems report a delayed write error only at close, so success is not assumed
    // until it returns 0.
    if (::close(fd) != 0) {
        const Dword code = ErrorFromErrno(errno);
        ::unlink(temp.c_str());
        return code;
    }
    // Returning here leaves the temporary file behind, as a crash would. The next save opens it
    // with O_TRUNC and starts it afresh.
    if (store.write_fault) {
        const Dword code = store.write_fault();
        if (code != kErrorSuccess) return code;
    }
    if (::rename(temp.c_str(), store.path.c_str()) != 0) {
        const Dword code = ErrorFromErrno(errno);
        ::unlink(temp.c_str());
        return code;
    }
    SyncFolder(folder);
    return kErrorSuccess;
}

void ReportWriteFailure(Store& store, Dword code) {
    // Once per session: every later change fails the same way.
    if (store.write_failure_reported) return;
    store.write_failure_reported = true;
    ReportFailure(store, L"write", code, store.path);
}

// Applies `change` to a copy of the tree, saves the copy and only then makes
// it the store's tree, so that memory and file never differ. Inside a batch
// the change goes to the tree at once and the save waits for the batch; only
// an unreadable file whose copy cannot be kept still refuses the change.
template <typename Change>
Dword ChangeLocked(Store& store, Change&& change) {
    // The batch path edits the live tree without a copy, so many changes cost neither a tree copy
    // nor a file write each. Both paths call `change` exactly once, which callers rely on when
    // they move data out of their captures.
    if (store.open_batches > 0) {
        if (store.backup_pending) {
            // Checked now rather than at the flush, so the caller learns at once that the change
            // cannot be saved instead of being told it succeeded.
            if (!KeepBadCopy(store)) {
                ReportWriteFailure(store, kErrorAccessDenied);
                return kErrorAccessDenied;
            }
            store.backup_pending = false;
        }
        change(store.tree);
        store.unsaved = true;
        return kErrorSuccess;
    }
    RegistryTree copy = store.tree;
    change(copy);
    const Dword code = SaveLocked(store, copy);
    if (code == kErrorSuccess) {
        // Moving is enough because the copy is not used again. On failure the copy is dropped and
        // the old tree stays, so the caller's error code means nothing changed.
        store.tree = std::move(copy);
    } else {
        ReportWriteFailure(store, code);
    }
    return code;
}

Dword FlushLocked(Store& store) {
    if (!store.unsaved) return kErrorSuccess;
    // The changes are already in the live tree, so it is saved as it stands. A failure does not
    // undo them; they remain visible to queries and `unsaved` stays set.
    const Dword code = SaveLocked(store, store.tree);
    if (code == kErrorSuccess) {
        store.unsaved = false;
    } else {
        ReportWriteFailure(store, code);
    }
    return code;
}

// The key path with empty components dropped.
std::wstring NormalisePath(std::wstring_view sub_key) {
    std::wstring path;
    size_t start = 0;
    while (start <= sub_key.size()) {
        size_t end = sub_key.find(L'\\', start);
        if (end == std::wstring_view::npos) end = sub_key.size();
        if (end > start) {
            if (!path.empty()) path.push_back(L'\\');
            path.append(sub_key.substr(start, end - start));
        }
        start = end + 1;
    }
    return path;
}

// The value name as wide text (empty for the default value); false when the
// narrow name does not convert, so that it never falls to the default value.
bool ValueName(const char* name, std::wstring* wide) {
    wide->clear();
    if (name == nullptr || *name == '\0') return true;
    // The length leaves out the terminator, so the converted size has none either and the name can
    // be compared as it is.
    const int length = static_cast<int>(std::strlen(name));
    // The first call, without a buffer, only measures; the second must fill exactly that many
    // units or the name is rejected.
    const int size = MultiByteToWide(kCodePageThreadAnsi, name, length, nullptr, 0);
    if (size <= 0) return false;
    wide->resize(static_cast<size_t>(size));
    return MultiByteToWide(kCodePageThreadAnsi, name, length, wide->data(), size) == size;
}

RegistryKey AddOpenKey(Store& store, std::wstring folded_path, RegistryAccess access) {
    const RegistryKey handle = store.next_key++;
    store.open_keys[handle] = OpenKey{std::move(folded_path), access};
    return handle;
}

// The open key behind `key` when it grants `wanted`; otherwise null and
// `*code` tells why.
const OpenKey* FindOpenKey(Store& store, RegistryKey key, RegistryAccess wanted, Long* code) {
    // The returned pointer refers to the map's entry, so it is good only while the lock is held
    // and the key stays open.
    const auto it = store.open_keys.find(key);
    if (it == store.open_keys.end()) {
        *code = static_cast<Long>(kErrorInvalidHandle);
        return nullptr;
    }
    if (!Allows(it->second.access, wanted)) {
        *code = static_cast<Long>(kErrorAccessDenied);
        return nullptr;
    }
    return &it->second;
}

}  // namespace

Long RegCreateKey(RegistryRoot root, std::wstring_view sub_key, RegistryAccess access,
                  RegistryKey* key) {
    // Cleared before any check, so each failing return leaves 0 in the caller's handle.
    if (key != nullptr) *key = 0;
    if (root != kHkeyCurrentUser || key == nullptr) return static_cast<Long>(kErrorInvalidHandle);
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    LoadLocked(store);
    const std::wstring path = NormalisePath(sub_key);
    std::wstring folded = FoldRegistryName(path);

    // The key and each parent that is missing, shortest first.
    std::vector<std::wstring> missing;
    if (!path.empty()) {
        // Visits each prefix that ends at a backslash and then the whole path: A\B\C yields A,
        // then A\B, then A\B\C when find returns npos. Keys that exist are left out, so they keep
        // the spelling they were created with.
        for (size_t end = path.find(L'\\');; end = path.find(L'\\', end + 1)) {
            std::wstring prefix = path.substr(0, end);
            if (!store.tree.contains(FoldRegistryName(prefix)))
                missing.push_back(std::move(prefix));
            if (end == std::wstring::npos) break;
        }
    }
    // With nothing missing, opening through this call causes no write. Otherwise all missing keys
    // go into one change, so a failed save leaves no half-made chain of parents.
    if (!missing.empty()) {
        const Dword code = ChangeLocked(store, [&](RegistryTree& tree) {
            for (const auto& prefix : missing) tree[FoldRegistryName(prefix)].path = prefix;
        });
        if (code != kErrorSuccess) return static_cast<Long>(code);
    }
    *key = AddOpenKey(store, std::move(folded), access);
    return static_cast<Long>(kErrorSuccess);
}

Long RegOpenKey(RegistryRoot root, std::wstring_view sub_key, RegistryAccess access,
                RegistryKey* key) {
    if (key != nullptr) *key = 0;
    if (root != kHkeyCurrentUser || key == nullptr) return static_cast<Long>(kErrorInvalidHandle);
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    LoadLocked(store);
    std::wstring folded = FoldRegistryName(NormalisePath(sub_key));
    // The root itself always exists.
    if (!folded.empty() && !store.tree.contains(folded))
        return static_cast<Long>(kErrorFileNotFound);
    *key = AddOpenKey(store, std::move(folded), access);
    return static_cast<Long>(kErrorSuccess);
}

Long RegQueryValue(RegistryKey key, const char* name, Dword* type, void* data, Dword* size) {
    if (data != nullptr && size == nullptr) return static_cast<Long>(kErrorInvalidParameter);
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    Long code = 0;
    // No load is needed here: a handle exists only after RegCreateKey or RegOpenKey has loaded the
    // store.
    const OpenKey* open = FindOpenKey(store, key, RegistryAccess::kRead, &code);
    if (open == nullptr) return code;
    const auto record = store.tree.find(open->folded_path);
    // The root can be opened without having a record, and then it has no values to find.
    if (record == store.tree.end()) return static_cast<Long>(kErrorFileNotFound);
    std::wstring wide_name;
    if (!ValueName(name, &wide_name)) return static_cast<Long>(kErrorInvalidParameter);
    const auto value = record->second.values.find(FoldRegistryName(wide_name));
    if (value == record->second.values.end()) return static_cast<Long>(kErrorFileNotFound);
    const auto& bytes = value->second.data;
    if (type != nullptr) *type = value->second.type;
    // Read before the next line overwrites it. With capacity 4 and a 10-byte value, *size becomes
    // 10 and the comparison still uses 4.
    const Dword capacity = size != nullptr ? *size : 0;
    if (size != nullptr) *size = static_cast<Dword>(bytes.size());
    if (data == nullptr) return static_cast<Long>(kErrorSuccess);
    if (bytes.size() > capacity) return static_cast<Long>(kErrorMoreData);
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    return static_cast<Long>(kErrorSuccess);
}

Long RegSetValue(RegistryKey key, const char* name, Dword type, const void* data, Dword size) {
    if (data == nullptr && size != 0) return static_cast<Long>(kErrorInvalidParameter);
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    Long code = 0;
    const OpenKey* open = FindOpenKey(store, key, RegistryAccess::kWrite, &code);
    if (open == nullptr) return code;
    const std::wstring path = open->folded_path;
    RegistryValue value;
    if (!ValueName(name, &value.name)) return static_cast<Long>(kErrorInvalidParameter);
    value.type = type;
    const auto* bytes = static_cast<const Byte*>(data);
    if (size != 0) value.data.assign(bytes, bytes + size);
    return static_cast<Long>(ChangeLocked(store, [&](RegistryTree& tree) {
        // Only the root key, whose path is empty, has no record before its
        // first value.
        RegistryKeyRecord& record = tree[path];
        std::wstring folded = FoldRegistryName(value.name);
        auto existing = record.values.find(folded);
        // Setting MAIN over an existing Main replaces type and data but keeps the name's first
        // spelling.
        if (existing != record.values.end()) value.name = existing->second.name;
        // Moves out of the captured value, so this change can run only once.
        record.values[std::move(folded)] = std::move(value);
    }));
}

Long RegDeleteValue(RegistryKey key, const char* name) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    Long code = 0;
    const OpenKey* open = FindOpenKey(store, key, RegistryAccess::kWrite, &code);
    if (open == nullptr) return code;
    const std::wstring path = open->folded_path;
    const auto record = store.tree.find(path);
    std::wstring wide_name;
    if (!ValueName(name, &wide_name)) return static_cast<Long>(kErrorInvalidParameter);
    const std::wstring folded = FoldRegistryName(wide_name);
    // Checked before ChangeLocked, so deleting a value that is not there writes no file.
    if (record == store.tree.end() || !record->second.values.contains(folded)) {
        return static_cast<Long>(kErrorFileNotFound);
    }
    // The record is looked up again by path because outside a batch the change works on a copy,
    // where the iterator found above does not belong. The check above ensures that tree[path]
    // creates nothing.
    return static_cast<Long>(
        ChangeLocked(store, [&](RegistryTree& tree) { tree[path].values.erase(folded); }));
}

Long RegCloseKey(RegistryKey key) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    return static_cast<Long>(store.open_keys.erase(key) == 1 ? kErrorSuccess : kErrorInvalidHandle);
}

// next_key and open_batches are left alone: handles from before the reset stay unknown instead of
// matching new keys, and batches still open can count down correctly when they close.
void ResetRegistryStoreForTesting() {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    store.loaded = false;
    store.path.clear();
    store.tree.clear();
    store.backup_pending = false;
    store.copy_failure_reported = false;
    store.write_failure_reported = false;
    store.report = nullptr;
    store.early_lines.clear();
    store.open_keys.clear();
    store.write_fault = nullptr;
    // A batch that is still open then has nothing to write when it closes, unless new changes
    // follow the reset.
    store.unsaved = false;
}

RegistryWriteBatch::RegistryWriteBatch() {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    // A count rather than a flag, so batches may nest or overlap between threads; the save waits
    // for the last one.
    ++store.open_batches;
}

RegistryWriteBatch::~RegistryWriteBatch() {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    // A destructor cannot return the result, so a failure is visible only through the report and
    // the changes that stay pending.
    if (--store.open_batches == 0) FlushLocked(store);
}

Dword FlushRegistryStore() {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    return FlushLocked(store);
}

void SetRegistryStoreReport(RegistryStoreReport* report) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    store.report = report;
    // Unregistering leaves the kept lines in place, and later problems join them for the next
    // report.
    if (report == nullptr) return;
    for (const std::wstring& line : store.early_lines) report->StoreProblem(line);
    store.early_lines.clear();
}

void SetRegistryWriteFaultForTesting(std::function<Dword()> fault) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    store.write_fault = std::move(fault);
}

}  // namespace win
