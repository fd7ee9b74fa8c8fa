// Reading archive directories, building each archive's tree and merging the
// trees into the index.
#include "vlib/pack_index.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cwctype>

#include "platform/win/code_page.h"

namespace {

struct Parser {
    std::span<const std::uint8_t> directory;
    std::vector<PackRecord>* records;
    std::size_t cursor = 0;

    bool Level(std::uint32_t count, int depth) {
        if (depth > kMaxPackDepth) return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            // Every record takes at least its entry and a NUL, so a count
            // larger than the bytes left fails here without looping on.
            if (directory.size() - cursor < kPackEntrySize + 1) return false;
            PackRecord record;
            record.entry = ReadPackEntryRecord(directory.subspan(cursor, kPackEntrySize));
            cursor += kPackEntrySize;
            const auto* name = reinterpret_cast<const char*>(directory.data() + cursor);
            const void* end = std::memchr(name, '\0', directory.size() - cursor);
            if (end == nullptr) return false;
            const std::size_t length = static_cast<const char*>(end) - name;
            record.name = std::string_view(name, length);
            cursor += length + 1;
            records->push_back(record);
            if (record.entry.is_directory() && !Level(record.entry.child_count(), depth + 1))
                return false;
        }
        return true;
    }
};

// Turns records into tree nodes; keys are written into one arena that holds
// a wide character per name byte, which every conversion fits.
class TreeBuilder {
public:
    TreeBuilder(const std::vector<PackRecord>& records, unsigned code_page, wchar_t* arena,
                std::size_t arena_size, std::vector<SPackNode>* nodes)
        : records_(records),
          code_page_(code_page),
          arena_(arena),
          arena_size_(arena_size),
          nodes_(nodes) {
        // towupper under the process locale, asked once per ASCII code.
        for (std::size_t c = 0; c < upper_.size(); ++c)
            upper_[c] = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    }

    void Level(std::uint32_t parent, std::uint32_t count) {
        for (std::uint32_t i = 0; i < count && next_ < records_.size(); ++i) {
            const PackRecord& record = records_[next_++];
            SPackNode node;
            node.entry = record.entry;
            node.key = Key(record.name);
            node.hash = PackKeyHash(node.key);
            node.parent = parent;
            nodes_->push_back(node);
            if (record.entry.is_directory()) {
                Level(static_cast<std::uint32_t>(nodes_->size() - 1), record.entry.child_count());
            }
        }
    }

private:
    std::wstring_view Key(std::string_view name) {
        wchar_t* key = arena_ + used_;
        std::size_t length = 0;
        bool ascii = true;
        for (const char c : name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (ascii) {
            for (const char c : name) key[length++] = upper_[static_cast<unsigned char>(c)];
        } else if (!name.empty()) {
            const int size =
                win::MultiByteToWide(code_page_, name.data(), static_cast<int>(name.size()), key,
                                     static_cast<int>(arena_size_ - used_));
            length = size > 0 ? static_cast<std::size_t>(size) : 0;
            for (std::size_t c = 0; c < length; ++c)
                key[c] = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(key[c])));
        }
        used_ += length;
        return {key, length};
    }

    const std::vector<PackRecord>& records_;
    unsigned code_page_;
    wchar_t* arena_;
    std::size_t arena_size_;
    std::size_t used_ = 0;
    std::vector<SPackNode>* nodes_;
    std::size_t next_ = 0;
    std::array<wchar_t, 128> upper_{};
};

// Whether a record of `archive` takes a name over from the node's: the later
// write time wins, the lower archive number between equal times, so that the
// result is the same in every merge order. Within one archive the first of
// two records of a name with equal times keeps it.
bool Supersedes(const SPackEntry& entry, std::uint16_t archive, const SPackNode& node) {
    const int order = win::CompareFileTime(entry.last_write_time, node.entry.last_write_time);
    return order > 0 || (order == 0 && archive < node.archive);
}

std::uint32_t Mix(std::uint32_t folder, std::uint32_t hash) {
    std::uint32_t h = hash ^ (folder * 0x9E3779B1u);
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

}  // namespace

bool ParsePackDirectory(std::span<const std::uint8_t> directory, std::uint32_t root_count,
                        std::vector<PackRecord>* records) {
    records->clear();
    records->reserve(directory.size() / 64);  // about one record per 64 bytes
    Parser parser{directory, records};
    return parser.Level(root_count, 0);
}

std::uint32_t PackKeyHash(std::wstring_view key) {
    std::uint32_t hash = 2166136261u;  // FNV-1a over UTF-16 units
    for (const wchar_t c : key) {
        hash ^= static_cast<std::uint32_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

PackTree PackTree::Build(const std::vector<PackRecord>& records, std::uint32_t root_count,
                         unsigned code_page) {
    PackTree tree;
    std::size_t name_bytes = 0;
    for (const PackRecord& record : records) name_bytes += record.name.size();
    tree.keys_ = std::make_unique_for_overwrite<wchar_t[]>(name_bytes + 1);
    tree.nodes_.reserve(records.size() + 1);
    SPackNode root;
    root.entry.attributes = win::kFileAttributeDirectory;
    tree.nodes_.push_back(root);
    TreeBuilder builder(records, code_page, tree.keys_.get(), name_bytes + 1, &tree.nodes_);
    builder.Level(0, root_count);
    return tree;
}

PackIndex::PackIndex() {
    Clear();
}

void PackIndex::Clear() {
    // Swapped out, so that the blocks themselves are freed.
    std::vector<SPackNode>().swap(nodes_);
    std::vector<Slot>().swap(slots_);
    std::vector<std::unique_ptr<wchar_t[]>>().swap(keys_);
    SPackNode root;
    root.entry.attributes = win::kFileAttributeDirectory;
    nodes_.push_back(root);
}

std::uint32_t PackIndex::Probe(std::uint32_t folder, std::uint32_t hash, std::wstring_view key,
                               std::uint32_t mixed) const {
    if (slots_.empty()) return kNone;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = mixed & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.node == kNone) return kNone;
        if (slot.mixed != mixed) continue;
        const SPackNode& node = nodes_[slot.node];
        if (node.parent == folder && node.hash == hash && node.key == key) return slot.node;
    }
}

void PackIndex::Place(std::uint32_t mixed, std::uint32_t node) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = mixed & mask;
    while (slots_[i].node != kNone) i = (i + 1) & mask;
    slots_[i] = {mixed, node};
}

void PackIndex::Reserve(std::size_t count) {
    if (count * 2 <= slots_.size()) return;
    std::size_t size = 64;
    while (size < count * 2) size *= 2;
    std::vector<Slot> old(size);
    old.swap(slots_);
    for (const Slot& slot : old) {
        if (slot.node != kNone) Place(slot.mixed, slot.node);
    }
}

std::uint32_t PackIndex::Find(std::uint32_t folder, std::wstring_view key) const {
    if (!IsFolder(folder)) return kNone;
    const std::uint32_t hash = PackKeyHash(key);
    return Probe(folder, hash, key, Mix(folder, hash));
}

void PackIndex::Merge(PackTree tree, std::uint16_t archive) {
    const std::vector<SPackNode>& incoming = tree.nodes_;
    Reserve(nodes_.size() + incoming.size());
    // Grown by doubling, not to the exact count: ten archives would move the
    // whole node list ten times, each time into fresh pages.
    const std::size_t needed = nodes_.size() + incoming.size();
    if (needed > nodes_.capacity()) nodes_.reserve(std::max(needed, nodes_.capacity() * 2));
    // The index node of each tree node; a folder comes before its children.
    std::vector<std::uint32_t> placed(incoming.size(), kRoot);
    for (std::size_t i = 1; i < incoming.size(); ++i) {
        const SPackNode& record = incoming[i];
        const std::uint32_t folder = placed[record.parent];
        const std::uint32_t mixed = Mix(folder, record.hash);
        std::uint32_t found = Probe(folder, record.hash, record.key, mixed);
        if (found == kNone) {
            found = static_cast<std::uint32_t>(nodes_.size());
            SPackNode node = record;
            node.parent = folder;
            node.archive = archive;
            node.first_child = kNone;
            node.next_sibling = nodes_[folder].first_child;
            nodes_[folder].first_child = found;
            nodes_.push_back(node);
            Place(mixed, found);
        } else if (Supersedes(record.entry, archive, nodes_[found])) {
            nodes_[found].entry = record.entry;
            nodes_[found].archive = archive;
        }
        placed[i] = found;
    }
    keys_.push_back(std::move(tree.keys_));
}
