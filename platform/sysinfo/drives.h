// Drives in the system's sense. The host has one: its root file system,
// shown as the fixed drive "C:"; no other letter is present.
#pragma once

#include <cstdint>
#include <string>

namespace sysinfo {

// The system's drive-type codes.
inline constexpr std::uint32_t kDriveUnknown = 0;
inline constexpr std::uint32_t kDriveRemovable = 2;
inline constexpr std::uint32_t kDriveFixed = 3;
inline constexpr std::uint32_t kDriveRemote = 4;
inline constexpr std::uint32_t kDriveCdrom = 5;
inline constexpr std::uint32_t kDriveRamDisk = 6;

struct DriveDescription {
    std::uint32_t type = kDriveUnknown;
    std::uint64_t free_bytes = 0;  // free bytes of the whole file system
    std::uint64_t total_bytes = 0;
    std::string label;        // volume label (the host has none: empty)
    std::string file_system;  // e.g. "ext4"
};

// Bit n set: drive letter 'A' + n is present.
std::uint32_t GetLogicalDrives();

// Fills the description of drive `letter` ('A' to 'Z'); false when it is
// not present.
bool DescribeDrive(char letter, DriveDescription* drive);

}  // namespace sysinfo
