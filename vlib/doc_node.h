// The parsed form of a tagged binary document: a tree of doc_node_t whose
// containers are owned by the tree and whose leaves point into the parsed
// buffer. A node is a small value; copies share the containers (copy() makes
// a deep copy). The buffer must outlive every node made from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// What every node of one parse shares: the document's key table, which key
// reference values (type 11) index.
struct doc_shared_t {
    std::vector<std::string> keys;
};

// One leaf value: its tag byte's address, the end of the buffer and the key
// table it resolves references against.
struct doc_cursor_t {
    const std::uint8_t* value = nullptr;
    const std::uint8_t* end = nullptr;
    std::shared_ptr<const doc_shared_t> shared;
};

struct doc_array_t;
struct doc_object_t;

class doc_node_t {
public:
    enum class kind_t { empty, array, object, leaf };

    doc_node_t() = default;
    static doc_node_t make_array(std::shared_ptr<const doc_shared_t> shared);
    static doc_node_t make_object(std::shared_ptr<const doc_shared_t> shared);
    static doc_node_t make_leaf(doc_cursor_t cursor);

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

    // Containers, for building and walking the tree (null for other kinds).
    doc_array_t* array() const { return array_.get(); }
    doc_object_t* object() const { return object_.get(); }
    // The leaf's value (a null value address for other kinds).
    const doc_cursor_t& cursor() const { return leaf_; }

    // A deep copy of arrays and objects; leaves and the key table are shared.
    doc_node_t copy() const;

private:
    kind_t kind_ = kind_t::empty;
    std::shared_ptr<doc_array_t> array_;
    std::shared_ptr<doc_object_t> object_;
    doc_cursor_t leaf_;
};

struct doc_array_t {
    std::vector<doc_node_t> elements;
};

// Members in the order they were read. A key is kept once: inserting an
// existing key leaves the first member in place. Small objects (most of a
// table's records) are searched in order; larger ones get an index by key.
struct doc_object_t {
    static constexpr std::size_t kIndexedSize = 12;

    std::vector<std::pair<std::string, doc_node_t>> members;
    std::unordered_map<std::string, std::size_t> index;  // once there are kIndexedSize

    // Returns false (and drops `node`) when the key is already present.
    bool insert(std::string key, doc_node_t node);
    const doc_node_t* find(std::string_view key) const;
};
