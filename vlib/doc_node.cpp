// Tree nodes of parsed documents.
#include "vlib/doc_node.h"

doc_node_t doc_node_t::make_array(std::shared_ptr<const doc_shared_t> shared) {
    doc_node_t node;
    node.kind_ = kind_t::array;
    node.array_ = std::make_shared<doc_array_t>();
    node.leaf_.shared = std::move(shared);
    return node;
}

doc_node_t doc_node_t::make_object(std::shared_ptr<const doc_shared_t> shared) {
    doc_node_t node;
    node.kind_ = kind_t::object;
    node.object_ = std::make_shared<doc_object_t>();
    node.leaf_.shared = std::move(shared);
    return node;
}

doc_node_t doc_node_t::make_leaf(doc_cursor_t cursor) {
    doc_node_t node;
    node.kind_ = kind_t::leaf;
    node.leaf_ = std::move(cursor);
    return node;
}

std::size_t doc_node_t::size() const {
    return array_ ? array_->elements.size() : 0;
}

doc_node_t doc_node_t::at(std::size_t index) const {
    if (!array_ || index >= array_->elements.size()) return {};
    return array_->elements[index];
}

doc_node_t doc_node_t::member(std::string_view key) const {
    if (!object_) return {};
    const doc_node_t* found = object_->find(key);
    return found ? *found : doc_node_t{};
}

// Recursion is bounded: the reader caps the nesting depth of what it builds.
doc_node_t doc_node_t::copy() const {
    doc_node_t result = *this;
    if (array_) {
        result.array_ = std::make_shared<doc_array_t>();
        result.array_->elements.reserve(array_->elements.size());
        for (const doc_node_t& element : array_->elements) {
            result.array_->elements.push_back(element.copy());
        }
    } else if (object_) {
        result.object_ = std::make_shared<doc_object_t>();
        result.object_->members.reserve(object_->members.size());
        for (const auto& [key, value] : object_->members) result.object_->insert(key, value.copy());
    }
    return result;
}

bool doc_object_t::insert(std::string key, doc_node_t node) {
    if (find(key) != nullptr) return false;
    members.emplace_back(std::move(key), std::move(node));
    if (members.size() == kIndexedSize) {
        for (std::size_t k = 0; k < members.size(); ++k) index.emplace(members[k].first, k);
    } else if (members.size() > kIndexedSize) {
        index.emplace(members.back().first, members.size() - 1);
    }
    return true;
}

const doc_node_t* doc_object_t::find(std::string_view key) const {
    if (members.size() < kIndexedSize) {
        for (const auto& [name, node] : members) {
            if (name == key) return &node;
        }
        return nullptr;
    }
    const auto it = index.find(std::string(key));
    return it == index.end() ? nullptr : &members[it->second].second;
}
