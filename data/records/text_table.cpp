// Loading and looking up the text table.
#include "data/records/text_table.h"

#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/basic_string_ops.h"
#include "core/log.h"
#include "data/records/text_markup.h"
#include "vlib/doc_format.h"
#include "vlib/doc_load.h"
#include "vlib/doc_reader.h"

namespace vessik::data {
namespace {

// Reads the "btText" document into maps by group and id and answers lookups from them. The first
// lookup while a load is pending runs load, which passes the file's bytes through read_document to
// read_groups; keys become numbers and values become shared texts on the way. The pending flag is
// cleared last, also after a failure, so a broken file costs one attempt and then yields empty
// texts. unload empties the maps and sets the flag again, which ends the life of every reference
// handed out from them.
constexpr const char* kSource = "battle/btText";

void warn(std::string_view message, std::string_view detail = {}) {
    vessik::LOG::get_logstream() << kSource << "(-1): warning: " << message << detail << log_endl;
}

bool is_blank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A key read as a decimal number from its start: leading blanks and a sign
// are allowed, reading stops at the first other character, a key without
// digits is 0, and numbers beyond 32 bits stop at the nearest limit.
std::int32_t key_number(std::string_view key) {
    std::size_t k = 0;
    while (k < key.size() && is_blank(key[k])) ++k;
    bool negative = false;
    if (k < key.size() && (key[k] == '+' || key[k] == '-')) negative = key[k++] == '-';
    std::int64_t value = 0;
    // One more than the largest positive result, so that "-2147483648" can be reached before the
    // sign is applied. Holding the value here at each digit also keeps the next multiplication
    // well inside 64 bits; a positive number is brought down by one at the end.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; k < key.size() && key[k] >= '0' && key[k] <= '9'; ++k) {
        value = value * 10 + (key[k] - '0');
        if (value > kLimit) value = kLimit;
    }
    if (negative) return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(value > kLimit - 1 ? kLimit - 1 : value);
}

bool is_nil(const doc_node_t& node) {
    const doc_cursor_t& cursor = node.cursor();
    // The position is compared with the end before the tag byte is read, so a leaf without bytes
    // counts as not nil.
    return node.is_leaf() && cursor.value < cursor.end &&
           doc::tag_type(*cursor.value) == doc::kTypeNull;
}

// The document's text form of a value ("null" for a nil, numbers in
// decimal); containers inside an alternatives list name their kind.
std::string text_form(const doc_node_t& node) {
    if (node.is_array()) return "(array?)";
    if (node.is_object()) return "(object?)";
    return doc_to_text(node.cursor()).value_or(std::string());
}

// Equal texts read in one load share one counted text.
class intern_set_t {
public:
    const basic_string_t<char>& intern(const std::string& text) {
        auto found = texts_.find(text);
        if (found != texts_.end()) return found->second;
        basic_string_t<char> stored(text.data(), static_cast<std::int32_t>(text.size()));
        // The key views the characters of the stored text, not those of the argument, which may be
        // a temporary. This relies on the characters staying at their address when the text is
        // moved into the map.
        const std::string_view key(stored.c_str(), text.size());
        return texts_.emplace(key, std::move(stored)).first->second;
    }

private:
    std::unordered_map<std::string_view, basic_string_t<char>> texts_;
};

}  // namespace

void text_table_t::load() {
    std::lock_guard guard(lock_);
    // Asked again under the lock: a thread that waited here while another one loaded finds the
    // work done and must not read the document twice.
    if (!load_pending()) return;
    const std::vector<std::uint8_t> data = vdl_load_data_file("btText");
    if (!data.empty()) {
        read_document(data.data(), data.size());
        return;
    }
    warn("btText load error.");
    // A failed load is not retried until the next unload.
    load_pending_.store(false, std::memory_order_release);
}

void text_table_t::read_document(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t* pos = data;
    const doc_node_t root = doc_open(pos, data + size, /*lower_keys=*/false);
    if (!root.is_object() || root.object()->members.empty()) {
        warn("btText unknown root type.");
    } else {
        read_groups(root);
    }
    // Cleared after the maps are filled, and also when the root was unusable. The release order
    // pairs with the acquire in load_pending, so a thread that sees false also sees the filled
    // maps.
    load_pending_.store(false, std::memory_order_release);
}

void text_table_t::read_groups(const doc_node_t& root) {
    intern_set_t interned;
    for (const auto& [group_key, group_node] : root.object()->members) {
        if (!group_node.is_object() || group_node.object()->members.empty()) {
            warn("btText unknown group type.");
            continue;
        }
        const std::int32_t group_number = key_number(group_key);
        for (const auto& [id_key, value] : group_node.object()->members) {
            const std::int32_t id = key_number(id_key);
            if (value.is_array()) {
                const doc_elements_t& elements = value.array()->elements;
                // Left before the group is looked up, since the lookup would create an empty
                // group.
                if (elements.empty()) continue;
                group_t& group = groups_[group_number];
                group.texts[id] = interned.intern(text_form(elements[0]));
                if (elements.size() < 2) continue;
                // The list repeats the first element, so an index can be used directly: for
                // ["a","b","c"] the plain text is "a" and index 1 gives "b". A single element gets
                // no list.
                std::vector<text_t>& variants = group.variants[id];
                variants.reserve(variants.size() + elements.size());
                for (const doc_node_t& element : elements) {
                    // A nil keeps its place as an empty text, so the alternatives behind it keep
                    // their index.
                    variants.push_back(is_nil(element) ? text_t()
                                                       : interned.intern(text_form(element)));
                }
            } else if (doc_is_text(value)) {
                groups_[group_number].texts[id] = interned.intern(text_form(value));
            } else {
                warn("btText unknown value type. ", id_key);
            }
        }
    }
}

const text_table_t::text_t& text_table_t::get(std::int32_t group, std::int32_t id) {
    return get_variant(group, id, 0);
}

const text_table_t::text_t& text_table_t::get_variant(std::int32_t group, std::int32_t id,
                                                      std::int32_t index) {
    ensure_loaded();
    const auto found = groups_.find(group);
    if (found == groups_.end()) return empty_text_;
    // Served from the plain texts, because an entry with one text has no list of alternatives.
    if (index == 0) {
        const auto text = found->second.texts.find(id);
        return text != found->second.texts.end() ? text->second : empty_text_;
    }
    const auto variants = found->second.variants.find(id);
    // The negative test must come before the cast, which would turn -1 into a huge index.
    if (index < 0 || variants == found->second.variants.end() ||
        static_cast<std::size_t>(index) >= variants->second.size()) {
        return empty_text_;
    }
    return variants->second[static_cast<std::size_t>(index)];
}

text_builder_t text_table_t::plain(std::int32_t id, std::int32_t index) {
    // The builder owns its reduced copy, so filling it leaves the table untouched. An absent
    // template gives a builder over the empty text.
    return text_builder_t(reduce_markup(to_wstring(get_variant(2, id, index))));
}

void text_table_t::unload() {
    std::lock_guard guard(lock_);
    // Done under the lock that load takes, so that a load cannot fill the maps while they are
    // being emptied.
    groups_.clear();
    load_pending_.store(true, std::memory_order_release);
}

text_table_t& text_table() {
    static text_table_t table;
    return table;
}

}  // namespace vessik::data
