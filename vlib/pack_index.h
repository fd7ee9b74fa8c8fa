// The merged index of the pack archives and the reader of an archive's
// inflated directory, which checks every record before anything is merged.
//
// Each archive's worker turns its records into a PackTree of its own, with
// no lock held: keys converted to upper-cased UTF-16 into one arena, hashed
// once. Merging a tree into the shared PackIndex is then one hash insert per
// record. The index keeps every node in one vector, every (folder, key) in
// one open-addressing table and the keys in the trees' arenas, so it is torn
// down by freeing a handful of blocks.
//
// The merged index does not depend on the order in which archives merge: a
// name resolves to its record with the latest last write time, the lowest
// archive number among equal times (the archive mounted first); a folder's
// children are those of every archive's folder of that name, and they show
// while the name resolves to a folder.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "vlib/pack_format.h"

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

// One name in the index (or in a tree): the record it resolves to, its key,
// and links to its folder and its children.
struct SPackNode {
    SPackEntry entry;
    std::wstring_view key;           // upper-cased UTF-16, in an arena of the index
    std::uint32_t parent = 0;        // node index of the folder holding it
    std::uint32_t hash = 0;          // of the key
    std::uint32_t first_child = 0;   // 0: none (the root is never a child)
    std::uint32_t next_sibling = 0;  // 0: none
    std::uint16_t archive = 0;       // position in the archive list
};

// The key of a name, hashed as the index hashes it.
std::uint32_t PackKeyHash(std::wstring_view key);

// One archive's directory as a tree of its own. Node 0 is the root; the
// others follow in the records' pre-order, each after its folder.
class PackTree {
public:
    // Converts the names of parsed records from `code_page` and upper-cases
    // them as the lookups do (towupper under the process locale).
    static PackTree Build(const std::vector<PackRecord>& records, std::uint32_t root_count,
                          unsigned code_page);

    const std::vector<SPackNode>& nodes() const { return nodes_; }

private:
    friend class PackIndex;
    std::vector<SPackNode> nodes_;
    std::unique_ptr<wchar_t[]> keys_;
};

class PackIndex {
public:
    static constexpr std::uint32_t kRoot = 0;
    static constexpr std::uint32_t kNone = 0;

    PackIndex();

    // Merges one archive's tree under its archive number.
    void Merge(PackTree tree, std::uint16_t archive);

    // The child of folder node `folder` whose key is `key` (upper-cased), or
    // kNone. Children of a name that resolves to a file are not found.
    std::uint32_t Find(std::uint32_t folder, std::wstring_view key) const;

    const SPackNode& node(std::uint32_t index) const { return nodes_[index]; }
    bool IsFolder(std::uint32_t index) const {
        return index == kRoot || nodes_[index].entry.is_directory();
    }
    // The children of folder node `folder` (none for a file), in no fixed
    // order: `visit(index)` for each.
    template <typename Visit>
    void ForEachChild(std::uint32_t folder, Visit&& visit) const {
        if (!IsFolder(folder)) return;
        for (std::uint32_t child = nodes_[folder].first_child; child != kNone;
             child = nodes_[child].next_sibling) {
            visit(child);
        }
    }

    // Forgets every node and key and frees their memory.
    void Clear();

private:
    struct Slot {
        std::uint32_t mixed = 0;  // hash of folder and key
        std::uint32_t node = kNone;
    };

    std::uint32_t Probe(std::uint32_t folder, std::uint32_t hash, std::wstring_view key,
                        std::uint32_t mixed) const;
    void Reserve(std::size_t count);
    void Place(std::uint32_t mixed, std::uint32_t node);

    std::vector<SPackNode> nodes_;
    std::vector<Slot> slots_;  // power-of-two size, at most half full
    std::vector<std::unique_ptr<wchar_t[]>> keys_;
};
