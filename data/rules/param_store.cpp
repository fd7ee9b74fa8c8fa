// The battle parameter store and its queries.
#include "data/rules/param_store.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "data/records/master_tables.h"
#include "vlib/doc_load.h"
#include "vlib/doc_reader.h"

namespace info {
namespace {

// Loads "btParam" on the first query and answers number and weighted-list queries on its tables.
// store() indexes the object members of the root by the number in their key, and param_by_id
// returns references into that index, so they end with release_param_store. The queries work on
// the table node handed to them and share element_from to choose an array element.
struct param_store_t {
    vdl_document_t document;
    std::map<std::int32_t, doc_node_t> tables;
};
std::unique_ptr<param_store_t> g_store;

const doc_node_t& empty_table() {
    static const doc_node_t empty;
    return empty;
}

// Leading decimal digits with an optional sign; 0 when there are none.
std::int32_t key_number(std::string_view key) {
    const std::string text(key);
    return static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

param_store_t& store() {
    if (!g_store) {
        g_store = std::make_unique<param_store_t>();
        g_store->document = vdl_load("btParam", /*lower_keys=*/false, /*raise=*/false);
        const doc_node_t& root = g_store->document.root;
        // Without an object root the index stays empty. g_store is already set by then, so the
        // load is not tried again until the store is released.
        if (root.is_object()) {
            for (const auto& [key, value] : root.object()->members) {
                const std::int32_t id = key_number(key);
                // key_number gives 0 for a key without digits, so such keys drop out here. Of two
                // keys with the same number, such as "7" and "07", the first one met stays.
                if (value.is_object() && id != 0) g_store->tables.try_emplace(id, value);
            }
        }
    }
    return *g_store;
}

// Tag kinds 4, 5 and 6: signed, unsigned and real numbers.
bool is_number(const doc_node_t& node) {
    if (!node.is_leaf() || node.cursor().value == nullptr) return false;
    const unsigned kind = node.cursor().value[0] & 0x0Fu;
    return kind >= 4 && kind <= 6;
}

double number_or(const doc_node_t& node, double fallback) {
    return is_number(node) ? doc_get_double(node).value_or(fallback) : fallback;
}

// The first element at or after `index` that `fits`; past the end, the last
// element when it fits; else an empty node.
template <typename Fits>
doc_node_t element_from(const doc_node_t& array, std::size_t index, Fits&& fits) {
    const std::size_t size = array.size();
    // An index past the end tries the last element alone and does not search backwards: in [4,
    // "x"] index 5 finds no number.
    if (index >= size) {
        const doc_node_t last = size > 0 ? array.at(size - 1) : doc_node_t();
        return fits(last) ? last : doc_node_t();
    }
    // The search does not wrap: in ["x", 4, "y"] indexes 0 and 1 find 4, while index 2 finds
    // nothing.
    for (std::size_t k = index; k < size; ++k)
        if (const doc_node_t element = array.at(k); fits(element)) return element;
    return doc_node_t();
}

}  // namespace

const doc_node_t& param_by_id(std::int32_t id) {
    param_store_t& s = store();
    const auto found = s.tables.find(id);
    return found == s.tables.end() ? empty_table() : found->second;
}

void release_param_store() {
    g_store.reset();
}

double param_number(const doc_node_t& table, std::string_view key, double fallback) {
    const doc_node_t value = table.member(key);
    if (value.is_array()) return number_or(element_from(value, 0, is_number), fallback);
    return number_or(value, fallback);
}

double param_number_at(const doc_node_t& table, std::string_view key,
                       const std::function<std::uint32_t()>& index, double fallback) {
    const doc_node_t value = table.member(key);
    // index() is called for an array alone, so a callback that draws a random number is not run
    // for a plain value.
    if (value.is_array()) return number_or(element_from(value, index(), is_number), fallback);
    return number_or(value, fallback);
}

weighted_list_t<std::int32_t> deliverable_ids(const doc_node_t& table, std::uint32_t index,
                                              bool share) {
    weighted_list_t<std::int32_t> list;
    const doc_node_t deliverable = table.member("deliverable");
    if (!deliverable.is_array()) return list;
    const doc_node_t chosen =
        element_from(deliverable, index, [](const doc_node_t& node) { return node.is_object(); });
    if (!chosen.is_object()) return list;
    for (const auto& [key, value] : chosen.object()->members) {
        double weight = std::strtod(std::string(key).c_str(), nullptr);
        // Written as a negation so that NaN is refused too; a key that is no number reads as 0 and
        // is skipped.
        if (!(weight > 0.0)) continue;
        const auto add = [&](const doc_node_t& node) {
            const std::int32_t id = doc_get_int(node).value_or(0);
            if (id == 0) return;
            list.entries.push_back({weight, id});
            list.sum += weight;
        };
        if (value.is_array()) {
            // Keeps an empty array from dividing the weight by zero.
            if (value.size() == 0) continue;
            // A key of 30 over three ids gives 10 to each with `share`, and 30 to each, adding 90
            // to the sum, without it.
            if (share) weight /= static_cast<double>(value.size());
            for (std::size_t k = 0; k < value.size(); ++k) add(value.at(k));
        } else {
            add(value);
        }
    }
    return list;
}

weighted_list_t<unitinf_t> weighted_ids(const doc_node_t& table, std::uint32_t index) {
    const weighted_list_t<std::int32_t> ids = deliverable_ids(table, index, false);
    // The sum is built again from the records found, so it matches the entries that remain.
    weighted_list_t<unitinf_t> list;
    for (const auto& [weight, id] : ids.entries) {
        const unitinf_t record = find_unitinf(id);
        if (!record) continue;
        list.entries.push_back({weight, record});
        list.sum += weight;
    }
    return list;
}

}  // namespace info
