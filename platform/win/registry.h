// The registry: a file-backed store of typed values per key path, shaped
// after the Windows registry calls (create or open a key with access rights,
// query, set and delete a value, close). Key paths and value names compare
// ignoring the case of ASCII letters, since scripts write "Main" for "main".
//
// The whole store is kept in memory, guarded by one lock, loaded from
// RegistryStorePath() (folders.h) on first use. Every change rewrites the file
// through a temporary file, fsync and a rename, with mode 0600, at once or,
// while a RegistryWriteBatch is open, once when the batch closes. A store file
// that cannot be read as a whole reads as an empty store; it is copied to the
// first free name of "<store>.bad", "<store>.bad.1", ... before anything
// replaces it, and writes fail while that copy cannot be made. Each problem
// with the file (unreadable, not copied, the first failed write of the
// session) is one line to the store's report.
//
// Every call returns a Windows error code (last_error.h): kErrorSuccess,
// kErrorFileNotFound for a missing key or value, kErrorMoreData for a short
// buffer, kErrorAccessDenied for a handle opened without the right, and
// kErrorInvalidHandle for an unknown root or key. Calls may come from any
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/win/types.h"

namespace win {

// A predefined root key. Only the current user's root exists.
using RegistryRoot = std::intptr_t;
inline constexpr RegistryRoot kHkeyCurrentUser = 1;  // our own number

// An open key; 0 is no key.
using RegistryKey = std::intptr_t;

// Value types, with Windows' numbers: the store file and callers carry them.
inline constexpr Dword kRegNone = 0;
inline constexpr Dword kRegSz = 1;
inline constexpr Dword kRegExpandSz = 2;
inline constexpr Dword kRegBinary = 3;
inline constexpr Dword kRegDword = 4;
inline constexpr Dword kRegDwordBigEndian = 5;
inline constexpr Dword kRegMultiSz = 7;
inline constexpr Dword kRegQword = 11;

enum class RegistryAccess : Dword {
    kRead = 1,       // query
    kWrite = 2,      // set and delete
    kAllAccess = 3,  // both
};

// Opens `sub_key` (backslash-separated, empty components ignored; empty: the
// root itself) under `root`, creating it and any missing parent keys first.
// `*key` receives the handle, or 0 on failure.
Long RegCreateKey(RegistryRoot root, std::wstring_view sub_key, RegistryAccess access,
                  RegistryKey* key);

// Opens an existing key; kErrorFileNotFound when it does not exist.
Long RegOpenKey(RegistryRoot root, std::wstring_view sub_key, RegistryAccess access,
                RegistryKey* key);

// Queries the value `name` (code page 932; null or empty: the key's default
// value). `type` may be null. With `data` null, `*size` receives the value's
// size. Otherwise `*size` gives the buffer's capacity in bytes: a value that
// fits is copied and `*size` receives its size; a longer one gives
// kErrorMoreData with the size needed in `*size` and the buffer untouched.
// Values come back as the bytes that were set; texts are not converted.
Long RegQueryValue(RegistryKey key, const char* name, Dword* type, void* data, Dword* size);

// Sets the value `name` to `size` bytes of `data` with `type`.
Long RegSetValue(RegistryKey key, const char* name, Dword type, const void* data, Dword size);

// Deletes the value `name`; kErrorFileNotFound when it does not exist.
Long RegDeleteValue(RegistryKey key, const char* name);

Long RegCloseKey(RegistryKey key);

// Gathers the changes made while it is open (from any thread) into one save
// of the store file, written when the last open batch closes. Changes take
// effect in memory at once and report success; a failed save is reported
// like any failed write and the changes stay pending for the next save. The
// file on disk is the store as it was before the batch until that save
// replaces it whole, so a crash meanwhile loses only the batch's changes.
class RegistryWriteBatch {
public:
    RegistryWriteBatch();
    ~RegistryWriteBatch();
    RegistryWriteBatch(const RegistryWriteBatch&) = delete;
    RegistryWriteBatch& operator=(const RegistryWriteBatch&) = delete;
};

// Saves the changes a batch holds now, as one write of the file, without
// closing the batch (for a value that must reach the disk before what comes
// next). kErrorSuccess when nothing is pending.
Dword FlushRegistryStore();

// Where the store's problems go. The program registers one once its log is
// open; lines from before (the first read usually comes first) are handed to
// it then, and until then they go to the debugger output. Called with the
// store's lock held: it must not call the registry.
class RegistryStoreReport {
public:
    virtual void StoreProblem(std::wstring_view line) = 0;

protected:
    ~RegistryStoreReport() = default;
};

// Registers the report (null: none) and hands it the lines kept so far.
void SetRegistryStoreReport(RegistryStoreReport* report);

// Forgets the in-memory store with its unsaved changes (as a crash would),
// every open key, the write fault, the report and its kept lines, so that
// the next call loads the store file again as a fresh process would.
void ResetRegistryStoreForTesting();

// While set, every store write calls `fault` after the temporary file is
// written and before the rename; a non-zero result stops the write there, as
// a crash would, and the change fails with that code. Empty: no fault.
void SetRegistryWriteFaultForTesting(std::function<Dword()> fault);

}  // namespace win
