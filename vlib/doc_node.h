// The parsed form of a tagged binary document: a tree of doc_node_t over one
// arena per document (doc_shared_t), which holds the children of each
// container as one block, and whose leaves and keys point into the parsed
// buffer. A node is a small value that keeps its document alive; copies share
// it (copy() makes a deep copy into a new arena). The buffer must outlive
// every node made from it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class doc_kind_t : std::uint8_t { empty, array, object, leaf };

// A cheap 16-bit hash of a key (its length and three of its bytes) that
// lets key comparisons skip nearly every unequal key without reading it.
inline std::uint16_t doc_key_fingerprint(std::string_view key) {
    if (key.empty()) return 0;
    const auto byte = [&](std::size_t k) {
        return static_cast<std::uint32_t>(std::uint8_t(key[k]));
    };
    const std::uint32_t summary = static_cast<std::uint32_t>(key.size()) ^ (byte(0) << 8) ^
                                  (byte(key.size() / 2) << 16) ^ (byte(key.size() - 1) << 24);
    return static_cast<std::uint16_t>((summary * 0x9E3779B1u) >> 16);
}

// One child of a container in its document's arena: a leaf or a container,
// with its key when it is an object member. Offsets count from the start of
// the document in the buffer (doc_shared_t::begin); 16 bytes, since a large
// document holds hundreds of thousands.
struct doc_item_t {
    std::uint32_t value = 0;  // leaf: its tag byte's offset; array or object: its record's index
    std::uint32_t key = 0;    // object member: its key's offset, or its index in owned_keys
    std::uint32_t key_size = 0;
    std::uint16_t key_fingerprint = 0;
    doc_kind_t kind = doc_kind_t::empty;
    bool key_owned = false;  // the key is in the document's owned_keys, not in the buffer
};

class doc_node_t;
struct doc_shared_t;

// The children of one container, a view into its document's arena, read as
// `Value`s: nodes for an array's elements, (key, node) pairs for an object's
// members. Valid while the document lives.
template <typename Value>
class doc_item_range_t {
public:
    class iterator_t {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Value;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Value;

        iterator_t() = default;
        iterator_t(const doc_item_range_t* range, std::size_t index)
            : range_(range), index_(index) {}
        Value operator*() const { return (*range_)[index_]; }
        iterator_t& operator++() {
            ++index_;
            return *this;
        }
        iterator_t operator++(int) {
            iterator_t before = *this;
            ++index_;
            return before;
        }
        bool operator==(const iterator_t& other) const { return index_ == other.index_; }

    private:
        const doc_item_range_t* range_ = nullptr;
        std::size_t index_ = 0;
    };

    doc_item_range_t() = default;
    doc_item_range_t(const doc_shared_t* doc, const doc_item_t* first, std::size_t count)
        : doc_(doc), first_(first), count_(count) {}

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // The child at `index`, which must be below size().
    Value operator[](std::size_t index) const;
    iterator_t begin() const { return {this, 0}; }
    iterator_t end() const { return {this, count_}; }

    const doc_shared_t* document() const { return doc_; }
    // The children's items in the arena (count: size()).
    const doc_item_t* items() const { return first_; }

private:
    const doc_shared_t* doc_ = nullptr;
    const doc_item_t* first_ = nullptr;
    std::size_t count_ = 0;
};

using doc_elements_t = doc_item_range_t<doc_node_t>;
using doc_members_t = doc_item_range_t<std::pair<std::string_view, doc_node_t>>;

struct doc_array_t {
    doc_elements_t elements;
};

// Members in the order they were read, each key once (the first member of a
// key stays). Small objects (most of a table's records) are searched in
// order; larger ones get a hash index by key when they are complete.
struct doc_object_t {
    static constexpr std::size_t kIndexedSize = 12;

    doc_members_t members;
    // Open-addressed slots in the document's index_slots (a power of two of
    // them; 0 when not indexed), each 0 or the 1-based position of a member.
    std::size_t index_first = 0;
    std::size_t index_size = 0;

    // The member's item, or null when the key is missing.
    const doc_item_t* find(std::string_view key) const;
};

// Records that never move once added, found by index: blocks of 16, 16, 32,
// 64, ... records, so that an index finds its block with one bit scan and a
// growing document never copies its records.
template <typename Record>
class doc_record_store_t {
public:
    std::size_t size() const { return size_; }
    Record& emplace_back() {
        if (blocks_.empty() || blocks_.back().size() == blocks_.back().capacity()) {
            blocks_.emplace_back().reserve(size_ < kFirstBlock ? kFirstBlock : size_);
        }
        ++size_;
        return blocks_.back().emplace_back();
    }
    const Record& operator[](std::size_t index) const {
        const std::size_t block = std::bit_width(index / kFirstBlock);
        return blocks_[block][block == 0 ? index : index - (kFirstBlock << (block - 1))];
    }
    Record& operator[](std::size_t index) {
        return const_cast<Record&>(std::as_const(*this)[index]);
    }

private:
    static constexpr std::size_t kFirstBlock = 16;

    std::vector<std::vector<Record>> blocks_;
    std::size_t size_ = 0;
};

// One document's arena, shared by every node of it: the key table, which key
// reference values (type 11) index, and the containers' children and records.
// Filled while the document is read (see doc_builder_t), then immutable.
struct doc_shared_t : std::enable_shared_from_this<doc_shared_t> {
    doc_shared_t() = default;
    // Its ranges point into its own storage.
    doc_shared_t(const doc_shared_t&) = delete;
    doc_shared_t& operator=(const doc_shared_t&) = delete;

    const std::uint8_t* begin = nullptr;  // the document's first byte in the buffer
    const std::uint8_t* end = nullptr;    // end of the buffer, for the leaves
    std::vector<std::string_view> keys;   // the key table, views into the buffer
    // Every container's children, one block each, in blocks of storage that
    // never move once filled.
    std::vector<std::vector<doc_item_t>> item_storage;
    doc_record_store_t<doc_array_t> arrays;
    doc_record_store_t<doc_object_t> objects;
    std::vector<std::uint32_t> index_slots;  // the large objects' key indexes
    std::deque<std::string> owned_keys;      // keys that are not bytes of the buffer

    const std::uint8_t* value_of(const doc_item_t& item) const { return begin + item.value; }
    std::string_view key_of(const doc_item_t& item) const {
        if (item.key_owned) return owned_keys[item.key];
        return {reinterpret_cast<const char*>(begin) + item.key, item.key_size};
    }
};

// One leaf value: its tag byte's address, the end of the buffer and the key
// table it resolves references against.
struct doc_cursor_t {
    const std::uint8_t* value = nullptr;
    const std::uint8_t* end = nullptr;
    std::shared_ptr<const doc_shared_t> shared;
};

class doc_node_t {
public:
    using kind_t = doc_kind_t;

    doc_node_t() = default;
    static doc_node_t make_leaf(doc_cursor_t cursor);
    // The node of an arena item (or of a document's root) of `doc`.
    static doc_node_t from_item(const doc_item_t& item, std::shared_ptr<const doc_shared_t> doc);

    kind_t kind() const { return kind_; }
    bool empty() const { return kind_ == kind_t::empty; }
    bool is_array() const { return kind_ == kind_t::array; }
    bool is_object() const { return kind_ == kind_t::object; }
    bool is_leaf() const { return kind_ == kind_t::leaf; }

    // Element count of an array (0 for any other node).
    std::size_t size() const;
    // The element at `index`; an empty node when this is no array or the
    // index is out of range.
    doc_node_t at(std::size_t index) const;
    // The member with exactly this key; an empty node when this is no object
    // or the key is missing.
    doc_node_t member(std::string_view key) const;

    // Containers, for walking the tree (null for other kinds).
    const doc_array_t* array() const { return array_; }
    const doc_object_t* object() const { return object_; }
    // The leaf's value (a null value address for other kinds).
    const doc_cursor_t& cursor() const { return leaf_; }

    // A deep copy of arrays and objects into a new arena; leaves and the key
    // table stay views into the same buffer.
    doc_node_t copy() const;

private:
    kind_t kind_ = kind_t::empty;
    const doc_array_t* array_ = nullptr;
    const doc_object_t* object_ = nullptr;
    doc_cursor_t leaf_;  // for containers, only the document
};

template <>
doc_node_t doc_elements_t::operator[](std::size_t index) const;
template <>
std::pair<std::string_view, doc_node_t> doc_members_t::operator[](std::size_t index) const;
