// Mounting archives, looking entries up and reading their data.
#include "vlib/pack.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <limits>
#include <mutex>
#include <thread>

#include "core/log.h"
#include "platform/win/code_page.h"
#include "platform/win/find.h"
#include "platform/win/last_error.h"
#include "platform/win/path.h"
#include "platform/win/upper_case.h"
#include "vlib/file_handle.h"
#include "vlib/pack_index.h"
#include "vlib/path_table.h"
#include "vlib/zip.h"

namespace {

// Mounts archives and serves lookups and reads from one merged index. OpenPack validates an
// archive on the calling thread, then hands its directory to a worker that builds a tree, merges
// it into the index and signals the archive's event. Callers wait for the events from pack_events
// before looking anything up, because lookups take no lock. A lookup leads to a node, whose
// archive number and data offset tell ReadPackEntry where to read and inflate. FindFileW tries the
// disk first and falls back to the packs.
constexpr std::size_t kReadBufferSize = 65536;
constexpr std::size_t kMaxArchives = 65536;  // archive numbers are 16 bits
// Deflate cannot expand data more than 1032 times.
constexpr std::uint64_t kMaxInflateRatio = 1032;

// The file stays open while the archive is mounted, because each entry read seeks in it.
struct SPackArchive {
    SPackHeader header;
    SPackInfo info;
    _CFile file;
    std::uint64_t data_start = 0;  // header size + info size + packed directory size
};

// The process-wide pack state. Lookups read `index` without a lock once every
// pack event is signalled; workers merge into it under `index_lock`.
class CPackSet {
public:
    ~CPackSet() { Reset(); }

    // Workers are joined before anything is cleared, since they still merge into the index. They
    // are swapped out under the lock but joined outside it, so the lock is not held during the
    // wait. The destructor relies on this too: destroying a joinable std::thread ends the process.
    void Reset() {
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(pack_lock);
            workers.swap(this->workers);
        }
        for (auto& worker : workers) worker.join();
        // Takes both locks together, which avoids a deadlock over their order.
        std::scoped_lock lock(index_lock, pack_lock);
        for (auto& archive : archives) archive->file.close();
        archives.clear();
        index.Clear();
        events.clear();
    }

    std::recursive_mutex index_lock;
    // Guards the archive list, the worker and event lists, the shared read buffer and the file
    // positions of the archives.
    std::recursive_mutex pack_lock;
    // The position in this vector is the archive number stored in the index nodes, so entries must
    // not be removed or reordered while the index is in use.
    std::vector<std::unique_ptr<SPackArchive>> archives;
    PackIndex index;
    std::vector<unsigned char> read_buffer = std::vector<unsigned char>(kReadBufferSize);
    std::vector<std::thread> workers;
    // Shared ownership keeps the events alive for the raw pointers that pack_events hands out;
    // Reset drops this share.
    std::vector<std::shared_ptr<win::Event>> events;
};

CPackSet& Packs() {
    static CPackSet set;
    return set;
}

bool ReadExactly(_CFile& file, void* buffer, win::Dword size) {
    win::Dword done = 0;
    if (!file.handle.Read(buffer, size, &done)) {
        file.last_error = win::GetLastError();
        return false;
    }
    // A short read is no failure to the platform, so the end-of-file code is stored here to give
    // the caller an error to log.
    if (done != size) file.last_error = win::kErrorHandleEof;
    return done == size;
}

// Logs why the archive at `path` is not mounted: the step that failed and its
// error code (kErrorBadFormat for contents that are not an archive).
bool Reject(const wchar_t* path, const wchar_t* step, win::Dword code,
            const std::shared_ptr<win::Event>& event) {
    log_wprintf(L"OpenPack:%s: error. %lu \"%s\"", step, code, path);
    // A rejected archive signals its event as well; otherwise a thread waiting for all pack events
    // would never wake.
    if (event) event->Set();
    return false;
}

wchar_t Upper(wchar_t c) {
    return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
}

// The length of the program folder at the start of `path` (compared
// upper-cased), or 0.
std::size_t ProgramFolderPrefix(std::wstring_view path, std::wstring_view program_folder) {
    if (program_folder.empty() || path.size() < program_folder.size()) return 0;
    for (std::size_t i = 0; i < program_folder.size(); ++i) {
        if (Upper(path[i]) != Upper(program_folder[i])) return 0;
    }
    return program_folder.size();
}

// The node a path names, or PackIndex::kNone. `program_folder` is base
// folder 0.
std::uint32_t FindNode(const wchar_t* path, std::wstring_view program_folder) {
    if (path == nullptr) return PackIndex::kNone;
    const std::wstring_view given(path);
    // With program folder "C:\game", the path "C:\game\data\a.dat" is cut to "data\a.dat" and
    // looked up as "DATA", then "A.DAT". A relative path skips only leading backslashes.
    std::size_t start = ProgramFolderPrefix(given, program_folder);
    while (start < given.size() && given[start] == L'\\') ++start;
    std::wstring upper(given.substr(start));
    win::UpperCaseInPlace(upper);
    std::size_t pos = 0;
    const PackIndex& index = Packs().index;
    const std::wstring_view text(upper);
    std::uint32_t folder = PackIndex::kRoot;
    for (;;) {
        const std::size_t slash = text.find(L'\\', pos);
        if (slash == std::wstring_view::npos) break;
        folder = index.Find(folder, text.substr(pos, slash - pos));
        // Each part before the last must name a folder. Wildcards are not expanded here, only in
        // the last part.
        if (folder == PackIndex::kNone || !index.IsFolder(folder)) return PackIndex::kNone;
        pos = slash + 1;
    }
    const std::wstring_view pattern = text.substr(pos);
    // A path that ends in a backslash, or has nothing after the program folder, names no entry.
    if (pattern.empty()) return PackIndex::kNone;
    if (pattern.find_first_of(L"*?") == std::wstring_view::npos) return index.Find(folder, pattern);
    // The first match by key, whatever order the archives merged in.
    std::uint32_t match = PackIndex::kNone;
    index.ForEachChild(folder, [&](std::uint32_t child) {
        const std::wstring_view key = index.node(child).key;
        // Comparing keys before matching skips the wildcard test for names that could not win. For
        // "*.DAT" with children B.DAT and A.DAT the result is A.DAT in either visiting order.
        if ((match == PackIndex::kNone || key < index.node(match).key) &&
            win::MatchWildcard(pattern, key)) {
            match = child;
        }
    });
    return match;
}

bool FindPackEntryFrom(SPackFind& find, const wchar_t* path, std::wstring_view program_folder) {
    const std::uint32_t found = FindNode(path, program_folder);
    if (found == PackIndex::kNone) return false;
    const SPackNode& node = Packs().index.node(found);
    find.name = node.key;
    find.size = node.entry.size;
    find.last_write_time = node.entry.last_write_time;
    return true;
}

}  // namespace

// True means that the archive was accepted and its worker started, not that its entries can be
// found yet; the event tells that. All failures detected here are logged through Reject and leave
// the set unchanged, since the archive is added only after its directory has been parsed.
bool OpenPack(const wchar_t* path, std::shared_ptr<win::Event> event) {
    auto archive = std::make_unique<SPackArchive>();
    _CFile& file = archive->file;
    if (!file.open(path ? path : L"", win::kGenericRead, win::kFileShareRead, win::kOpenExisting,
                   win::kFileAttributeNormal | win::kFileFlagRandomAccess)) {
        return Reject(path, L"_CFile::open", file.last_error, event);
    }
    const std::int64_t file_size = file.handle.Size();
    std::uint8_t header_bytes[kPackHeaderSize];
    if (file_size < 0 || !ReadExactly(file, header_bytes, sizeof header_bytes)) {
        return Reject(path, L"header", file.last_error, event);
    }
    archive->header = ReadPackHeader(header_bytes);
    const SPackHeader& header = archive->header;
    // Four bytes are compared, so the zero after "PAK" is part of the magic. A header longer than
    // the known size is accepted, because the info block is sought by the recorded header size.
    if (std::memcmp(header.magic, "PAK", 4) != 0 || header.major_version != 0 ||
        header.header_size < kPackHeaderSize) {
        return Reject(path, L"header", win::kErrorBadFormat, event);
    }
    std::uint8_t info_bytes[kPackInfoSize];
    if (!file.seek(header.header_size) || !ReadExactly(file, info_bytes, sizeof info_bytes)) {
        return Reject(path, L"info", file.last_error, event);
    }
    archive->info = ReadPackInfo(info_bytes);
    const SPackInfo& info = archive->info;
    const unsigned code_page =
        header.name_encoding != 0 ? win::kCodePageUtf8 : win::kCodePageThreadAnsi;

    // Every size is checked against the file before anything is allocated.
    const std::uint64_t directory_start = std::uint64_t{header.header_size} + info.info_size;
    const auto size = static_cast<std::uint64_t>(file_size);
    // The first test keeps the subtraction in the second from wrapping. The last one bounds the
    // allocation: 10 packed bytes allow at most 10 * 1032 + 64 = 10384 unpacked.
    if (directory_start > size || info.packed_directory_size > size - directory_start ||
        info.directory_size > std::uint64_t{info.packed_directory_size} * kMaxInflateRatio + 64) {
        return Reject(path, L"info", win::kErrorBadFormat, event);
    }
    // Entry offsets count from here: with the directory at 100 and 50 bytes long, an entry at
    // offset 20 is read from position 170.
    archive->data_start = directory_start + info.packed_directory_size;
    // Both buffers are filled whole before use; they need no clearing.
    auto packed = std::make_unique_for_overwrite<std::uint8_t[]>(info.packed_directory_size);
    auto directory = std::make_unique_for_overwrite<std::uint8_t[]>(info.directory_size);
    if (!file.seek(static_cast<std::int64_t>(directory_start)) ||
        !ReadExactly(file, packed.get(), info.packed_directory_size)) {
        return Reject(path, L"directory", file.last_error, event);
    }
    _CZip zip(0);
    int status = zip.start_inflate();
    if (status == Z_OK) {
        zip.set_input(packed.get(), info.packed_directory_size);
        zip.set_output(directory.get(), info.directory_size);
        status = zip.flush(Z_FINISH);
    }
    // The stream must end and fill the buffer exactly. The buffer was never cleared, so a shorter
    // result would leave undefined bytes for the parser.
    if (status != Z_STREAM_END || zip.produced() != info.directory_size) {
        return Reject(path, L"_CZip::flush", win::kErrorBadFormat, event);
    }
    packed.reset();
    std::vector<PackRecord> records;
    if (!ParsePackDirectory(std::span(directory.get(), info.directory_size), info.root_count,
                            &records)) {
        return Reject(path, L"directory", win::kErrorBadFormat, event);
    }

    CPackSet& set = Packs();
    std::lock_guard lock(set.pack_lock);
    // Checked under the same lock that adds the archive, so the number is unique and its cast to
    // 16 bits cannot wrap.
    if (set.archives.size() >= kMaxArchives) {
        return Reject(path, L"archives", win::kErrorTooManyOpenFiles, event);
    }
    const auto number = static_cast<std::uint16_t>(set.archives.size());
    const std::uint32_t root_count = info.root_count;
    set.archives.push_back(std::move(archive));
    // The worker owns the directory, which the records point into. It builds
    // the archive's tree with no lock held; only the merge takes the index
    // lock.
    set.workers.emplace_back([&set, directory = std::move(directory), records = std::move(records),
                              number, root_count, code_page, event]() {
        PackTree tree = PackTree::Build(records, root_count, code_page);
        {
            std::lock_guard index_lock(set.index_lock);
            set.index.Merge(std::move(tree), number);
        }
        // Set only after the merge, so a thread that waited for it finds the archive's entries in
        // the index.
        if (event) event->Set();
    });
    return true;
}

bool MountPacks(const wchar_t* pattern) {
    if (pattern == nullptr) return false;
    const std::wstring_view text(pattern);
    // The found names carry no folder, so the pattern's folder is kept with its trailing
    // backslash: "data\*.pak" gives "data\".
    const std::wstring folder(text.substr(0, win::PathFindFileName(text)));
    win::FindData found;
    auto handle = win::FindFirstFile(text, &found);
    if (!handle) {
        // The game cannot run without its data: say where it was looked for.
        log_wprintf(L"MountPacks:FindFirstFile: error. %lu \"%s\"", win::GetLastError(), pattern);
        return false;
    }
    bool result = false;
    do {
        auto event = win::CreateEvent(/*manual_reset=*/true, /*initial_state=*/false);
        {
            std::lock_guard lock(Packs().pack_lock);
            // Registered before the archive is opened, so pack_events also lists archives that are
            // rejected or still being merged.
            Packs().events.push_back(event);
        }
        result = OpenPack((folder + found.file_name).c_str(), event);
    } while (result && handle->Next(&found));
    return result;
}

std::vector<win::Event*> pack_events() {
    CPackSet& set = Packs();
    std::lock_guard lock(set.pack_lock);
    std::vector<win::Event*> events;
    // The pointers are borrowed from the set and must not be used after a Reset.
    for (const auto& event : set.events) events.push_back(event.get());
    return events;
}

bool FindPackEntry(SPackFind& find, const wchar_t* path) {
    return FindPackEntryFrom(find, path, GetBaseFolder(0));
}

bool ReadPackEntry(const wchar_t* path, void* buffer, win::Dword count, win::Dword* read) {
    const std::uint32_t found = FindNode(path, GetBaseFolder(0));
    if (found == PackIndex::kNone) return false;
    // The node is used without the index lock, so no merge may be running; callers wait for the
    // pack events first.
    const SPackNode* node = &Packs().index.node(found);
    // A null buffer asks for the entry's full size only; nothing is read.
    if (buffer == nullptr) {
        if (read) *read = static_cast<win::Dword>(node->entry.size);
        return true;
    }
    // Asking for 100 bytes of a 40-byte entry yields 40, and that is a success. The count is
    // stored before decoding, so after a failure it says nothing about the buffer.
    const auto wanted = static_cast<win::Dword>(std::min<std::uint64_t>(count, node->entry.size));
    if (read) *read = wanted;
    if (wanted == 0) return true;

    CPackSet& set = Packs();
    // Held until the end: the seek, the reads and the shared read buffer belong together, so
    // entries are read one at a time.
    std::lock_guard lock(set.pack_lock);
    if (node->archive >= set.archives.size()) return false;
    SPackArchive& archive = *set.archives[node->archive];
    // An offset past any file position belongs to a data area cut short.
    constexpr auto kMaxPosition = std::uint64_t{std::numeric_limits<std::int64_t>::max()};
    // Comparing against the difference avoids overflow in the sum below.
    if (node->entry.data_offset > kMaxPosition - archive.data_start ||
        !archive.file.seek(static_cast<std::int64_t>(archive.data_start + node->entry.data_offset)))
        return false;
    _CZip zip(0);
    if (zip.start_inflate() != Z_OK) return false;
    zip.set_output(buffer, wanted);
    std::uint32_t left = node->entry.packed_read_size();
    // Decoding stops once the wanted bytes are out; the rest is never read.
    while (zip.produced() < wanted) {
        // Refills only when the decoder has used up its input, since the buffer is overwritten.
        // With 150000 packed bytes the chunks are 65536, 65536 and 18928.
        if (zip.input_left() == 0 && left > 0) {
            const auto chunk =
                static_cast<win::Dword>(std::min<std::size_t>(left, kReadBufferSize));
            if (!ReadExactly(archive.file, set.read_buffer.data(), chunk)) return false;
            left -= chunk;
            zip.set_input(set.read_buffer.data(), chunk);
        }
        // Once no packed bytes remain to be read, the decoder is told to finish, which lets a
        // truncated stream show up as an error.
        const bool last = left == 0;
        const int status = zip.flush(last ? Z_FINISH : Z_NO_FLUSH);
        if (status == Z_STREAM_END) break;
        if (status == Z_BUF_ERROR && last && zip.input_left() == 0)
            return false;  // the stream ended early
        // Z_BUF_ERROR only means that no progress was possible; the next pass supplies more input.
        if (status != Z_OK && status != Z_BUF_ERROR) return false;
    }
    // A stream that ended before giving the wanted bytes fails here.
    return zip.produced() == wanted;
}

bool FindFileW(const wchar_t* path, SFileInfo* info, bool* from_pack) {
    if (path == nullptr) {
        if (from_pack) *from_pack = true;
        return false;
    }
    const std::wstring_view given(path);
    const std::wstring program_folder = GetBaseFolder(0);
    // Relative paths are resolved against base folder 0, not the process's current directory.
    const std::wstring disk = win::PathIsRelative(given) && !win::PathIsUNC(given)
                                  ? win::PathCombine(program_folder, given)
                                  : std::wstring(given);
    win::FindData found;
    if (win::FindFirstFile(disk, &found)) {
        if (from_pack) *from_pack = false;
        if (info) {
            // Joins the searched folder with the name found on disk, so a wildcard path yields the
            // actual file.
            info->path = disk.substr(0, win::PathFindFileName(disk)) + found.file_name;
            info->size = found.size;
            info->last_write_time = found.last_write_time;
        }
        return true;
    }
    // Stays true when the packs have no match either, so the flag means something only when the
    // function returns true.
    if (from_pack) *from_pack = true;
    SPackFind pack;
    if (!FindPackEntryFrom(pack, path, program_folder)) return false;
    if (info) {
        // A pack hit gives the entry's key alone, without its folder, unlike the disk case above.
        info->path = pack.name;
        info->size = pack.size;
        info->last_write_time = pack.last_write_time;
    }
    return true;
}

bool FindFile(const char* path, SFileInfoA* info, bool* from_pack) {
    std::wstring wide;
    if (path != nullptr && *path != '\0') {
        const int length = static_cast<int>(std::strlen(path));
        // The first call measures and the second converts. The explicit length leaves out the
        // terminating zero, so none ends up inside the string.
        const int size = win::MultiByteToWide(win::kCodePageAnsi, path, length, nullptr, 0);
        if (size > 0) {
            wide.resize(static_cast<std::size_t>(size));
            win::MultiByteToWide(win::kCodePageAnsi, path, length, wide.data(), size);
        }
    }
    SFileInfo wide_info;
    const bool found =
        FindFileW(path ? wide.c_str() : nullptr, info ? &wide_info : nullptr, from_pack);
    if (found && info) {
        info->path.clear();
        const int length = static_cast<int>(wide_info.path.size());
        const int size =
            win::WideToMultiByte(win::kCodePageAnsi, wide_info.path.data(), length, nullptr, 0);
        if (size > 0) {
            info->path.resize(static_cast<std::size_t>(size));
            win::WideToMultiByte(win::kCodePageAnsi, wide_info.path.data(), length,
                                 info->path.data(), size);
        }
        info->size = wide_info.size;
        info->last_write_time = wide_info.last_write_time;
    }
    return found;
}

void reset_packs_for_testing() {
    Packs().Reset();
}
