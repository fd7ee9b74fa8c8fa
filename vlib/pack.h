// Pack archives: every "*.pak" in the program folder is opened at start-up
// and its directory merged, by one worker thread per archive, into one
// process-wide index whose root stands for the program folder. Files are then
// looked up by the same relative path whether they lie loose on disk or in an
// archive; loose files win.
//
// Threads: MountPacks and OpenPack run on the main thread; each worker builds
// its archive's tree with no lock held, then merges it under the index lock.
// The merged index is the same whichever order the workers merge in. Lookups
// take no lock and are valid only after every event of pack_events() is
// signalled. Entry reads are serialised by the pack lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/event.h"
#include "platform/win/file.h"
#include "platform/win/types.h"
#include "vlib/pack_format.h"

// The result of a pack lookup.
struct SPackFind {
    std::wstring name;  // the stored name (upper case, last component only)
    std::uint64_t size = 0;
    win::FileTime last_write_time;
};

// A file found loose or in the index. For a loose file `path` is the full
// disk path found; for a pack entry the stored name.
struct SFileInfo {
    std::wstring path;
    std::uint64_t size = 0;
    win::FileTime last_write_time;
};

struct SFileInfoA {
    std::string path;  // code page 932
    std::uint64_t size = 0;
    win::FileTime last_write_time;
};

// Opens every archive matching `pattern` (the program folder followed by
// "*.pak"), each with a new manual-reset event appended to pack_events().
// Stops at the first archive that fails to open: true when every archive
// found was opened, false when none was found or one failed.
bool MountPacks(const wchar_t* pattern);

// Registers one archive and starts its index worker; `event` is signalled
// when indexing ends or the open fails. False for a missing, unreadable or
// broken archive (bad magic, major version other than 0, a directory that
// does not inflate completely or whose records leave their bounds), of which
// nothing is mounted. A data area cut short still mounts: only the entries
// whose data lies past the end fail to read.
bool OpenPack(const wchar_t* path, std::shared_ptr<win::Event> event);

// The events of the archives MountPacks found, in mounting order.
std::vector<win::Event*> pack_events();

// Looks `path` up in the index: relative, with leading backslashes, or
// starting with the program folder, in any case. The last component may hold
// "*" and "?"; of several matches the one with the smallest key is taken.
bool FindPackEntry(SPackFind& find, const wchar_t* path);

// Inflates the first `count` bytes of the entry (fewer when it is smaller)
// into `buffer`; `*read` receives that count. With no buffer, `*read`
// receives the entry's size (low 32 bits). The packed size is taken by its
// low 32 bits. False when the entry is missing, its data lies past the
// archive's end, the archive cannot be read, or the stream is damaged or
// ends early.
bool ReadPackEntry(const wchar_t* path, void* buffer, win::Dword count, win::Dword* read);

// Whether the file exists loose (a relative path is taken from the program
// folder) or else in the index. `*from_pack` is false for a loose file and
// true otherwise, even when the pack lookup fails too.
bool FindFileW(const wchar_t* path, SFileInfo* info, bool* from_pack);
// The same for a narrow path (code page 932).
bool FindFile(const char* path, SFileInfoA* info, bool* from_pack);

// Waits for every worker, closes every archive and forgets the index and the
// events, as a fresh process starts.
void reset_packs_for_testing();
