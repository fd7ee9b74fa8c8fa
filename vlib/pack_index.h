// The merged index of the pack archives: a tree of directories keyed by
// upper-cased UTF-16 names, and the reader of an archive's inflated
// directory, which checks every record before anything is merged.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vlib/pack_format.h"

struct SPackNode;
using PackDirectory = std::unordered_map<std::wstring, SPackNode>;

// One name in the index. The map key is the stored name.
struct SPackNode {
    SPackEntry entry;
    std::uint16_t archive = 0;                // position in the archive list
    std::unique_ptr<PackDirectory> children;  // directories only
};

// One record of an inflated directory, in pre-order.
struct PackRecord {
    SPackEntry entry;
    std::string_view name;  // bytes in the archive's name encoding
};

// Deepest directory nesting an archive may have.
inline constexpr int kMaxPackDepth = 64;

// Reads `root_count` records (and their children) from `directory`. Every
// record and name must lie inside it and nesting may not pass kMaxPackDepth.
// False for a directory that breaks either; `records` is then incomplete.
// Where a file's data lies is not checked here: an entry whose data lies
// past the archive's end fails only its own read.
bool ParsePackDirectory(std::span<const std::uint8_t> directory, std::uint32_t root_count,
                        std::vector<PackRecord>* records);

// The key of a name: converted from `code_page` to wide text and
// upper-cased.
std::wstring PackKey(std::string_view name, unsigned code_page);

// Merges parsed records into `root`: a directory present already keeps its
// node and gains the new children; a file replaces the node of the same key
// only when the node's last write time is earlier.
void BuildPackIndex(const std::vector<PackRecord>& records, std::uint32_t root_count,
                    PackDirectory& root, std::uint16_t archive, unsigned code_page);
