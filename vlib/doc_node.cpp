// Tree nodes of parsed documents.
#include "vlib/doc_node.h"

#include <functional>

#include "vlib/doc_builder.h"

namespace {

// Ranges hold only a plain pointer to their document, so the nodes they hand out get their
// ownership here. The document must already be held by a shared_ptr, or shared_from_this throws.
std::shared_ptr<const doc_shared_t> owner(const doc_shared_t* doc) {
    return doc->shared_from_this();
}

void copy_children(const doc_item_t* children, std::size_t count, const doc_shared_t& source,
                   doc_builder_t& builder);

// Copies `item` (of `source`) and everything under it into `builder`.
void copy_item(const doc_item_t& item, const doc_shared_t& source, doc_builder_t& builder) {
    // add_leaf turns the address back into an offset from the target's begin, which works because
    // copy() gives both documents the same begin. The returned item is valid only until the next
    // builder call, so its key is set before any child is copied.
    doc_item_t* copy = item.kind == doc_kind_t::leaf ? &builder.add_leaf(source.value_of(item))
                                                     : builder.open(item.kind);
    // An owned key is an index into the source's owned_keys and means nothing in the target, so
    // its text is copied. Other keys are buffer offsets that hold in both documents.
    if (item.key_owned) {
        builder.set_owned_key(*copy, std::string(source.key_of(item)));
    } else {
        doc_builder_t::copy_key(item, *copy);
    }
    if (item.kind == doc_kind_t::array) {
        const doc_elements_t& elements = source.arrays[item.value].elements;
        copy_children(elements.items(), elements.size(), source, builder);
        // The children must all be added by now, as closing moves them into the arena as one
        // block.
        builder.close();
    } else if (item.kind == doc_kind_t::object) {
        const doc_members_t& members = source.objects[item.value].members;
        copy_children(members.items(), members.size(), source, builder);
        builder.close();
    }
}

// Recursion is bounded: the reader caps the nesting depth of what it builds.
void copy_children(const doc_item_t* children, std::size_t count, const doc_shared_t& source,
                   doc_builder_t& builder) {
    for (std::size_t k = 0; k < count; ++k) copy_item(children[k], source, builder);
}

}  // namespace

template <>
doc_node_t doc_elements_t::operator[](std::size_t index) const {
    return doc_node_t::from_item(items()[index], owner(doc_));
}

template <>
std::pair<std::string_view, doc_node_t> doc_members_t::operator[](std::size_t index) const {
    const doc_item_t& item = items()[index];
    return {doc_->key_of(item), doc_node_t::from_item(item, owner(doc_))};
}

const doc_item_t* doc_object_t::find(std::string_view key) const {
    const doc_item_t* items = members.items();
    const doc_shared_t* doc = members.document();
    if (index_size == 0) {
        // Different keys can share a fingerprint, so a match is confirmed by comparing the texts.
        const std::uint16_t fingerprint = doc_key_fingerprint(key);
        for (std::size_t k = 0; k < members.size(); ++k) {
            if (items[k].key_fingerprint == fingerprint && doc->key_of(items[k]) == key) {
                return &items[k];
            }
        }
        return nullptr;
    }
    const std::uint32_t* index = doc->index_slots.data() + index_first;
    // Linear probing: with 32 slots a hash of 35 starts at slot 3, then tries 4, 5 and so on, and
    // slot 31 is followed by slot 0. The mask needs a power of two. A zero slot ends the search,
    // so the index must keep at least one free, or a missing key would loop forever.
    for (std::size_t slot = std::hash<std::string_view>{}(key) & (index_size - 1); index[slot] != 0;
         slot = (slot + 1) & (index_size - 1)) {
        // Slots are 1-based so that 0 can mean free: a slot of 5 is items[4].
        const doc_item_t& item = items[index[slot] - 1];
        if (doc->key_of(item) == key) return &item;
    }
    return nullptr;
}

doc_node_t doc_node_t::make_leaf(doc_cursor_t cursor) {
    doc_node_t node;
    node.kind_ = kind_t::leaf;
    node.leaf_ = std::move(cursor);
    return node;
}

doc_node_t doc_node_t::from_item(const doc_item_t& item, std::shared_ptr<const doc_shared_t> doc) {
    doc_node_t node;
    node.kind_ = item.kind;
    switch (item.kind) {
        case kind_t::leaf:
            node.leaf_.value = doc->value_of(item);
            node.leaf_.end = doc->end;
            break;
        case kind_t::array:
            // The plain pointer stays good because records never move and the node's shared
            // pointer, set below, keeps the arena alive.
            node.array_ = &doc->arrays[item.value];
            break;
        case kind_t::object:
            node.object_ = &doc->objects[item.value];
            break;
        case kind_t::empty:
            return node;
    }
    node.leaf_.shared = std::move(doc);
    return node;
}

std::size_t doc_node_t::size() const {
    return array_ ? array_->elements.size() : 0;
}

doc_node_t doc_node_t::at(std::size_t index) const {
    if (!array_ || index >= array_->elements.size()) return {};
    return from_item(array_->elements.items()[index], leaf_.shared);
}

doc_node_t doc_node_t::member(std::string_view key) const {
    if (!object_) return {};
    const doc_item_t* found = object_->find(key);
    return found ? from_item(*found, leaf_.shared) : doc_node_t{};
}

doc_node_t doc_node_t::copy() const {
    // Leaves and empty nodes have no children to copy; the returned node shares the old document.
    if (!array_ && !object_) return *this;
    const doc_shared_t& source = *leaf_.shared;
    auto target = std::make_shared<doc_shared_t>();
    // With the same begin, every offset taken from the source stays right in the copy. The key
    // table goes along because copied leaves resolve their key references against the new
    // document.
    target->begin = source.begin;
    target->end = source.end;
    target->keys = source.keys;
    doc_builder_t builder(std::move(target));
    // Opens the builder's root, which the children below are added to and finish() closes.
    builder.open(kind_);
    if (array_) {
        copy_children(array_->elements.items(), array_->elements.size(), source, builder);
    } else {
        copy_children(object_->members.items(), object_->members.size(), source, builder);
    }
    return builder.finish();
}
