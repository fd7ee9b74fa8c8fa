// Resolving host paths case-insensitively against the disk, with the
// listings of the folders it reads kept between calls.
//
// A path names a file in any case; a component that is not on disk in the
// given case is looked up in its folder's listing. Without a cache every
// lookup of a name that lies only in the pack archives would list a folder.
// The cache keeps, per folder path asked for, how it resolved and the
// listing of the folder it resolved to, with the identity and change times
// (inode, modification and status change) of every folder whose listing the
// answer rests on. Each use compares those with a fresh stat of each folder:
// the kernel updates them whenever an entry is created, renamed or removed,
// by this process or any other. A listing is kept only when its folder last
// changed more than two seconds before it was read, so a change within the
// same timestamp tick (some file systems count in whole seconds) cannot
// slip past; folders that changed more recently are read again on each use.
#pragma once

#include <string>
#include <string_view>

namespace win {

enum class DiskPresence {
    kPresent,        // the path names an entry on disk
    kMissing,        // its folder is on disk, the last component is not
    kFolderMissing,  // a folder on the way is not on disk
};

struct DiskPath {
    // The host path (UTF-8, "/" between components) with each component as
    // found on disk, exactly or else ignoring case; the components from the
    // first one not on disk are kept as given.
    std::string path;
    DiskPresence presence = DiskPresence::kMissing;
};

DiskPath ResolveOnDisk(std::string_view path);

}  // namespace win
