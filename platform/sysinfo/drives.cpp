// The root file system as drive C:.
#include "platform/sysinfo/drives.h"

#include <mntent.h>
#include <sys/statvfs.h>

namespace sysinfo {
namespace {

constexpr char kRootLetter = 'C';

// The file-system type of the last mount of "/" in the mount table.
std::string RootFileSystem() {
    std::string type;
    FILE* table = setmntent("/proc/self/mounts", "r");
    if (table == nullptr) return type;
    while (const mntent* entry = getmntent(table)) {
        if (std::string(entry->mnt_dir) == "/") type = entry->mnt_type;
    }
    endmntent(table);
    return type;
}

}  // namespace

std::uint32_t GetLogicalDrives() {
    return 1u << (kRootLetter - 'A');
}

bool DescribeDrive(char letter, DriveDescription* drive) {
    if (letter != kRootLetter && letter != kRootLetter - 'A' + 'a') return false;
    *drive = DriveDescription{};
    drive->type = kDriveFixed;
    struct statvfs stats {};
    if (statvfs("/", &stats) == 0) {
        drive->total_bytes = static_cast<std::uint64_t>(stats.f_blocks) * stats.f_frsize;
        drive->free_bytes = static_cast<std::uint64_t>(stats.f_bfree) * stats.f_frsize;
    }
    drive->file_system = RootFileSystem();
    return true;
}

}  // namespace sysinfo
