// Lays out a document's arena while its tree is read: the children of every
// open container gather on one scratch stack, and when the container closes
// they move into the arena as one block of exactly their count. An object
// drops the later members of a repeated key there, and a large one gets its
// key index, built once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vlib/doc_node.h"

class doc_builder_t {
public:
    // `doc` has its buffer (begin, end) and key table set, and is at most
    // 4 GiB long: items keep 32-bit offsets.
    explicit doc_builder_t(std::shared_ptr<doc_shared_t> doc);

    // Open containers, the root included.
    std::size_t depth() const { return open_.size(); }
    bool in_object() const { return !open_.empty() && open_.back().kind == doc_kind_t::object; }

    // Opens an array or object: the root when nothing is open, else a child
    // of the innermost open container. Returns its item, whose key the caller
    // sets when the parent is an object; the item stays valid until the next
    // call. Null, with nothing opened, for a second root or when the document
    // holds as many containers as a record index counts.
    doc_item_t* open(doc_kind_t kind);
    // Adds the leaf whose tag byte is at `value` to the innermost open
    // container, which must exist; returns its item as open() does.
    doc_item_t& add_leaf(const std::uint8_t* value) {
        doc_item_t& item = pending_.emplace_back();
        item.value = static_cast<std::uint32_t>(value - doc_->begin);
        item.kind = doc_kind_t::leaf;
        return item;
    }

    // Keys of object members, set on the item before the object closes.
    // `text` is bytes of the document (the key table is among them).
    void set_key(doc_item_t& item, std::string_view text) const {
        if (text.empty()) return;
        item.key = static_cast<std::uint32_t>(reinterpret_cast<const std::uint8_t*>(text.data()) -
                                              doc_->begin);
        item.key_size = static_cast<std::uint32_t>(text.size());
        item.key_fingerprint = doc_key_fingerprint(text);
    }
    // A key that is not bytes of the buffer: the document keeps `text`.
    void set_owned_key(doc_item_t& item, std::string text);
    // `from`'s key, of this document (not an owned one of another).
    static void copy_key(const doc_item_t& from, doc_item_t& to) {
        to.key = from.key;
        to.key_size = from.key_size;
        to.key_fingerprint = from.key_fingerprint;
        to.key_owned = from.key_owned;
    }

    // Closes the innermost open container, which must exist.
    void close();
    // Closes whatever is still open and returns the root (empty when none was
    // opened). The builder is done then.
    doc_node_t finish();

private:
    struct open_t {
        doc_kind_t kind;
        std::uint32_t record;
        std::size_t first_pending;  // its children on pending_
    };

    // Storage with room for `count` more items, which then never move.
    std::vector<doc_item_t>& storage_for(std::size_t count);
    doc_elements_t move_elements(const doc_item_t* elements, std::size_t count);
    void move_members(const doc_item_t* members, std::size_t count, doc_object_t& object);
    void move_indexed_members(const doc_item_t* members, std::size_t count, doc_object_t& object);

    std::shared_ptr<doc_shared_t> doc_;
    std::vector<doc_item_t> pending_;  // children of the open containers
    std::vector<open_t> open_;         // innermost last
    doc_item_t root_;
    std::size_t next_storage_items_;
};
