// The pack builder: writes a tree of files and folders as a "*.pak" archive
// in the format the game's pack reader mounts (see vlib/pack_format.h).
// Used by the pack command, by tests and by the build of the sample content,
// which packs its committed files and the files generated from its recipes
// into one archive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/file.h"

namespace tools {

struct PackItem {
    std::string name;  // one path component, UTF-8
    bool directory = false;
    std::vector<std::uint8_t> data;  // files only
    win::FileTime last_write_time;
    std::vector<PackItem> children;  // directories only
};

struct PackOptions {
    // true: names stored as UTF-8; false: in code page 932.
    bool utf8_names = true;
    // Written as is; the reader mounts only version 0.
    std::uint16_t major_version = 0;
    // zlib compression level of entries and directory (-1: zlib's default).
    int level = -1;
};

// Writes `roots` (in the given order) as an archive at `out`; false with
// `*error` set when a name cannot be encoded or the file cannot be written.
bool WritePack(const std::vector<PackItem>& roots, const std::filesystem::path& out,
               const PackOptions& options, std::string* error);

// Reads the files and folders under `folder` (sorted by name, with their
// last write times) into `roots`; false with `*error` set on failure.
bool ReadPackTree(const std::filesystem::path& folder, std::vector<PackItem>* roots,
                  std::string* error);

// Adds the items of `from` to `into`, sorted by name: folders of the same
// name become one. False with `*error` set when a file of one tree has the
// name of a file or folder of the other, compared without regard to ASCII
// case as the game looks names up.
bool MergePackTrees(std::vector<PackItem> from, std::vector<PackItem>* into, std::string* error);

}  // namespace tools
