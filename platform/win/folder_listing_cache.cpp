// The folder cache behind case-insensitive path resolution.
#include "platform/win/folder_listing_cache.h"

#include <sys/stat.h>
#include <time.h>

#include <cwctype>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/win/code_page.h"

namespace win {
namespace {

// A listing is trusted once its folder has not changed for this long before
// it was read: longer than the coarsest timestamp tick of a file system.
constexpr std::int64_t kSettledNanoseconds = 2'000'000'000;
// Folder paths remembered before the cache starts over.
constexpr std::size_t kMaxFolders = 4096;

std::int64_t Nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// What changes when a folder's entries change, or the path names another
// folder.
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;

    bool operator==(const Stamp&) const = default;
};

bool StampOf(const std::string& folder, Stamp* stamp, bool* is_folder = nullptr) {
    struct stat status {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &status) != 0) return false;
    *stamp = {status.st_dev, status.st_ino, Nanoseconds(status.st_mtim),
              Nanoseconds(status.st_ctim)};
    if (is_folder) *is_folder = S_ISDIR(status.st_mode);
    return true;
}

bool Exists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

std::wstring Folded(const std::string& utf8) {
    bool ascii = true;
    for (const char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    std::wstring wide =
        ascii ? std::wstring(utf8.begin(), utf8.end()) : ToWide(kCodePageUtf8, utf8);
    for (auto& c : wide) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return wide;
}

// A folder whose listing an answer rests on, as it was when read.
struct Proof {
    std::string folder;
    Stamp stamp;
};

struct Listing {
    bool readable = false;  // false: only exact names can be found
    std::unordered_set<std::string> names;
    // Lower-cased name → the first name of the listing that folds to it.
    std::unordered_map<std::wstring, std::string> folded;

    void Read(const std::string& folder) {
        std::error_code error;
        std::filesystem::directory_iterator it(folder.empty() ? "." : folder, error);
        readable = !error;
        for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
            std::string name = it->path().filename().string();
            folded.try_emplace(Folded(name), name);
            names.insert(std::move(name));
        }
    }

    // The name on disk: exactly as given, or else ignoring case; empty when
    // there is none.
    std::string Match(const std::string& name) const {
        if (names.contains(name)) return name;
        const auto it = folded.find(Folded(name));
        return it == folded.end() ? std::string() : it->second;
    }
};

// How one folder path resolved.
struct FolderEntry {
    std::string resolved;
    bool exists = false;
    Listing listing;  // of `resolved` when it exists
    std::vector<Proof> proofs;
    bool settled = true;  // every proof older than kSettledNanoseconds

    bool StillHolds() const {
        for (const Proof& proof : proofs) {
            Stamp now;
            if (!StampOf(proof.folder, &now) || !(now == proof.stamp)) return false;
        }
        return true;
    }
};

std::int64_t RealTimeNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

class FolderBuilder {
public:
    explicit FolderBuilder(std::shared_ptr<FolderEntry> entry)
        : entry_(std::move(entry)), read_at_(RealTimeNanoseconds()) {}

    void Resolve(const std::string& folder) {
        FolderEntry& entry = *entry_;
        Stamp stamp;
        bool is_folder = false;
        // Exactly as given, or else component by component.
        bool found = StampOf(folder, &stamp, &is_folder);
        if (found) {
            entry.resolved = folder;
        } else {
            entry.resolved = Walk(folder).string();
            found = on_disk_ && StampOf(entry.resolved, &stamp, &is_folder);
        }
        if (!found) return;
        Prove(entry.resolved, stamp);  // also when a file stands in the way
        if (!is_folder) return;
        entry.exists = true;
        entry.listing.Read(entry.resolved);
    }

private:
    // Resolves component by component: exactly where the disk has the name,
    // else from the folder's listing.
    std::filesystem::path Walk(const std::filesystem::path& folder) {
        std::filesystem::path resolved = folder.root_path();
        for (const auto& component : folder.relative_path()) {
            if (component.empty()) continue;
            std::filesystem::path candidate = resolved / component;
            if (on_disk_ && !Exists(candidate.string())) {
                Stamp stamp;
                Listing listing;
                if (StampOf(resolved.string(), &stamp)) {
                    Prove(resolved.string(), stamp);
                    listing.Read(resolved.string());
                }
                const std::string match = listing.Match(component.string());
                if (match.empty()) {
                    on_disk_ = false;
                } else {
                    candidate = resolved / match;
                }
            }
            resolved = std::move(candidate);
        }
        return resolved;
    }

    void Prove(const std::string& folder, const Stamp& stamp) {
        entry_->proofs.push_back({folder, stamp});
        if (stamp.changed > read_at_ - kSettledNanoseconds) entry_->settled = false;
    }

    std::shared_ptr<FolderEntry> entry_;
    std::int64_t read_at_;  // taken before anything is read
    bool on_disk_ = true;
};

std::mutex g_mutex;
std::unordered_map<std::string, std::shared_ptr<const FolderEntry>> g_folders;

// The cached entry of a folder path while it still holds, else null.
std::shared_ptr<const FolderEntry> CachedFolder(const std::string& folder) {
    std::shared_ptr<const FolderEntry> cached;
    {
        std::lock_guard lock(g_mutex);
        const auto it = g_folders.find(folder);
        if (it != g_folders.end()) cached = it->second;
    }
    // Checked outside the lock; a stale entry is replaced when rebuilt.
    return cached && cached->StillHolds() ? cached : nullptr;
}

std::shared_ptr<const FolderEntry> BuildFolder(const std::string& folder) {
    auto entry = std::make_shared<FolderEntry>();
    FolderBuilder(entry).Resolve(folder);
    std::lock_guard lock(g_mutex);
    if (entry->settled) {
        if (g_folders.size() >= kMaxFolders) g_folders.clear();
        g_folders[folder] = entry;
    } else {
        g_folders.erase(folder);
    }
    return entry;
}

}  // namespace

DiskPath ResolveOnDisk(std::string_view path) {
    // The folder part keeps its root: "/a" is "/" and "a", "a" is "" and "a".
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::string folder_path(slash == std::string_view::npos ? std::string_view()
                                                            : path.substr(0, slash));
    if (slash != std::string_view::npos && folder_path.find_first_not_of('/') == std::string::npos)
        folder_path.assign(path.substr(0, slash + 1));  // the root itself
    std::shared_ptr<const FolderEntry> folder = CachedFolder(folder_path);
    DiskPath result;
    if (!folder) {
        // A path on disk as given needs no listing.
        result.path.assign(path);
        if (Exists(result.path)) {
            result.presence = DiskPresence::kPresent;
            return result;
        }
        folder = BuildFolder(folder_path);
    }
    result.path.assign(folder->resolved);
    if (slash != std::string_view::npos && !result.path.empty() && result.path.back() != '/')
        result.path += '/';
    if (!folder->exists) {
        result.path += name;
        result.presence = DiskPresence::kFolderMissing;
        return result;
    }
    if (name.empty() || name == "." || name == "..") {
        // Names every folder has, which no listing holds.
        result.path += name;
        result.presence = Exists(result.path) ? DiskPresence::kPresent : DiskPresence::kMissing;
        return result;
    }
    const std::string text(name);
    std::string match = folder->listing.Match(text);
    // A folder that cannot be listed may still be searched.
    if (match.empty() && !folder->listing.readable && Exists(result.path + text)) match = text;
    result.path += match.empty() ? text : match;
    result.presence = match.empty() ? DiskPresence::kMissing : DiskPresence::kPresent;
    return result;
}

}  // namespace win
