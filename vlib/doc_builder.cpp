// Building a document's arena.
#include "vlib/doc_builder.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <limits>

namespace {

// Items of the first block of storage, and of the largest ones that later
// blocks double up to.
constexpr std::size_t kFirstStorageItems = 256;
// Bounds the doubling in storage_for: blocks go 256, 512, 1024 and so on up to this size. A larger
// single container still gets a block of its own full size.
constexpr std::size_t kMaxStorageItems = 65536;

// True when a member before `index` has the same key.
bool repeats_earlier_key(const doc_shared_t& doc, const doc_item_t* members, std::size_t index) {
    // Linear in the earlier members. The fingerprints are compared first, so that key texts are
    // fetched and compared only when those agree.
    for (std::size_t k = 0; k < index; ++k) {
        if (members[k].key_fingerprint == members[index].key_fingerprint &&
            doc.key_of(members[k]) == doc.key_of(members[index])) {
            return true;
        }
    }
    return false;
}

}  // namespace

doc_builder_t::doc_builder_t(std::shared_ptr<doc_shared_t> doc)
    : doc_(std::move(doc)), next_storage_items_(kFirstStorageItems) {
    pending_.reserve(64);
}

void doc_builder_t::set_owned_key(doc_item_t& item, std::string text) {
    // For an owned key this field is an index into owned_keys, and key_owned is what tells readers
    // so.
    item.key = static_cast<std::uint32_t>(doc_->owned_keys.size());
    const std::string& kept = doc_->owned_keys.emplace_back(std::move(text));
    item.key_size = static_cast<std::uint32_t>(kept.size());
    // Computed from the stored string, since text has been moved from by now.
    item.key_fingerprint = doc_key_fingerprint(kept);
    item.key_owned = true;
}

// Returns null when a complete root already exists, or when the record number would not fit the
// 32-bit value. The returned item may lie in pending_, so use it before anything else is appended
// there.
doc_item_t* doc_builder_t::open(doc_kind_t kind) {
    if (open_.empty() && root_.kind != doc_kind_t::empty) return nullptr;
    const std::size_t records =
        kind == doc_kind_t::array ? doc_->arrays.size() : doc_->objects.size();
    if (records >= std::numeric_limits<std::uint32_t>::max()) return nullptr;
    if (kind == doc_kind_t::array) {
        doc_->arrays.emplace_back();
    } else {
        doc_->objects.emplace_back();
    }
    doc_item_t& item = open_.empty() ? root_ : pending_.emplace_back();
    item.kind = kind;
    item.value = static_cast<std::uint32_t>(records);
    // The size is taken after the container's own item was added, so it marks the first child.
    // With 3 items pending, a nested container lands at index 3 and its children start at 4.
    open_.push_back({kind, item.value, pending_.size()});
    return &item;
}

// Needs an open container. Inner containers close first, so what lies behind first_pending is
// exactly this container's direct children.
void doc_builder_t::close() {
    const open_t closing = open_.back();
    open_.pop_back();
    const doc_item_t* children = pending_.data() + closing.first_pending;
    const std::size_t count = pending_.size() - closing.first_pending;
    if (closing.kind == doc_kind_t::array) {
        doc_->arrays[closing.record].elements = move_elements(children, count);
    } else if (count >= doc_object_t::kIndexedSize) {
        move_indexed_members(children, count, doc_->objects[closing.record]);
    } else {
        move_members(children, count, doc_->objects[closing.record]);
    }
    // Drops the children now copied to storage but keeps the container's own item, which is a
    // child of the enclosing container.
    pending_.resize(closing.first_pending);
}

// Closes whatever is still open, innermost first. The document is handed over with the root, so
// the builder is not to be used afterwards.
doc_node_t doc_builder_t::finish() {
    while (!open_.empty()) close();
    if (root_.kind == doc_kind_t::empty) return {};
    return doc_node_t::from_item(root_, std::move(doc_));
}

// Returns a block with room for count more items. Callers append at most that many, so a block
// never reallocates and the item pointers already handed out stay valid.
std::vector<doc_item_t>& doc_builder_t::storage_for(std::size_t count) {
    auto& storage = doc_->item_storage;
    if (!storage.empty() && storage.back().capacity() - storage.back().size() >= count) {
        return storage.back();
    }
    if (count > next_storage_items_ && !storage.empty()) {
        // A block larger than the next storage gets its own, and the current
        // storage stays last to take the smaller blocks that follow.
        auto own = storage.emplace(storage.end() - 1);
        own->reserve(count);
        return *own;
    }
    storage.emplace_back().reserve(std::max(count, next_storage_items_));
    next_storage_items_ = std::min(2 * next_storage_items_, kMaxStorageItems);
    return storage.back();
}

doc_elements_t doc_builder_t::move_elements(const doc_item_t* elements, std::size_t count) {
    if (count == 0) return doc_elements_t(doc_.get(), nullptr, 0);
    std::vector<doc_item_t>& storage = storage_for(count);
    const std::size_t first = storage.size();
    storage.insert(storage.end(), elements, elements + count);
    return doc_elements_t(doc_.get(), storage.data() + first, count);
}

void doc_builder_t::move_members(const doc_item_t* members, std::size_t count,
                                 doc_object_t& object) {
    if (count == 0) {
        object.members = doc_members_t(doc_.get(), nullptr, 0);
        return;
    }
    // The first member of a key stays; a later one is dropped. A member is
    // compared with the earlier ones only when the bit its fingerprint picks
    // is already taken, which distinct keys seldom meet.
    static_assert(doc_object_t::kIndexedSize <= 32);
    std::uint32_t repeated = 0;  // bit k: member k repeats a key
    std::uint64_t seen = 0;
    for (std::size_t k = 0; k < count; ++k) {
        // The shift has to leave a bit number below 64. A shared bit only prompts the real
        // comparison, it does not prove a repeat.
        const std::uint64_t bit = std::uint64_t{1} << (members[k].key_fingerprint >> 10);
        // For keys a, b, a the third member sets bit 2, so repeated is 4 and only members 0 and 1
        // are stored.
        if ((seen & bit) != 0 && repeats_earlier_key(*doc_, members, k)) repeated |= 1u << k;
        seen |= bit;
    }
    std::vector<doc_item_t>& storage = storage_for(count);
    const std::size_t first = storage.size();
    if (repeated == 0) {
        storage.insert(storage.end(), members, members + count);
    } else {
        for (std::size_t k = 0; k < count; ++k) {
            if ((repeated & (1u << k)) == 0) storage.push_back(members[k]);
        }
    }
    object.members = doc_members_t(doc_.get(), storage.data() + first, storage.size() - first);
}

void doc_builder_t::move_indexed_members(const doc_item_t* members, std::size_t count,
                                         doc_object_t& object) {
    std::vector<doc_item_t>& storage = storage_for(count);
    const std::size_t first = storage.size();
    // A power of two lets a mask replace the modulo, and at least half the slots stay empty, so
    // probing always ends. 40 members give 128 slots.
    const std::size_t slots = std::bit_ceil(2 * count);
    const std::size_t index_first = doc_->index_slots.size();
    doc_->index_slots.resize(index_first + slots, 0);
    std::uint32_t* index = doc_->index_slots.data() + index_first;
    const std::hash<std::string_view> hash;
    for (std::size_t k = 0; k < count; ++k) {
        const std::string_view key = doc_->key_of(members[k]);
        std::size_t slot = hash(key) & (slots - 1);
        bool repeated = false;
        for (; index[slot] != 0; slot = (slot + 1) & (slots - 1)) {
            if (doc_->key_of(storage[first + index[slot] - 1]) == key) {
                repeated = true;
                break;
            }
        }
        if (repeated) continue;
        storage.push_back(members[k]);
        // Positions are stored from 1, relative to the object's first member, because 0 marks an
        // empty slot.
        index[slot] = static_cast<std::uint32_t>(storage.size() - first);
    }
    object.members = doc_members_t(doc_.get(), storage.data() + first, storage.size() - first);
    // Kept as an offset because index_slots may move when a later object enlarges it.
    object.index_first = index_first;
    object.index_size = slots;
}
