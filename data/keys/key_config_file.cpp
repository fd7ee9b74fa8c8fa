// The key file's writer and reader, and the key configuration's save and
// load through the file layer.
#include "data/keys/key_config_file.h"

#include <compare>
#include <map>
#include <optional>

#include "data/save/save_packer.h"
#include "vlib/doc_reader.h"
#include "vlib/file_access.h"
#include "vlib/pack.h"
#include "vlib/path_table.h"

namespace vessik::data {

namespace {

// The user file number of the key file: "save\save910.dat".
constexpr int kKeyFileNumber = 910;

// The ids of the direction words in the file.
constexpr std::int32_t kFirstDirectionsId = -1;
constexpr std::int32_t kSecondDirectionsId = -2;

// The key of one read entry; the value is the entry's signed 32-bit value.
struct key_config_entry_t {
    std::int32_t id = 0;
    std::uint32_t sub_index = 0;
    auto operator<=>(const key_config_entry_t&) const = default;
};
using key_config_entries_t = std::map<key_config_entry_t, std::int32_t>;

struct key_file_entry_t {
    std::int32_t id;
    std::uint32_t value;
};

// The entries in the order the file holds them.
std::vector<key_file_entry_t> file_entries(const KEYCFG& config) {
    std::vector<key_file_entry_t> entries = {{kFirstDirectionsId, config.direction_words[0]},
                                             {kSecondDirectionsId, config.direction_words[1]}};
    config.for_each_binding([&](std::int32_t id, const overlapable_t& binding) {
        entries.push_back({id, binding.word()});
    });
    return entries;
}

}  // namespace

std::vector<std::uint8_t> key_file_bytes(const KEYCFG& config) {
    const std::vector<key_file_entry_t> entries = file_entries(config);
    packer_t root;
    {
        packer_t ids(root);
        for (const key_file_entry_t& entry : entries) ids.put_int32(entry.id);
    }
    {
        packer_t sub_indexes(root);
        for (std::size_t k = 0; k < entries.size(); ++k) sub_indexes.put_uint32(0);
    }
    {
        packer_t values(root);
        for (const key_file_entry_t& entry : entries)
            values.put_int32(static_cast<std::int32_t>(entry.value));
    }
    return root.finish();
}

bool read_key_file(const std::uint8_t* begin, const std::uint8_t* end, KEYCFG& out) {
    const std::uint8_t* pos = begin;
    const doc_node_t root = doc_open(pos, end, /*lower_keys=*/false);
    if (!root.is_array() || root.size() < 3) return false;
    const doc_node_t ids = root.at(0);
    const doc_node_t sub_indexes = root.at(1);
    const doc_node_t values = root.at(2);
    if (!ids.is_array() || !sub_indexes.is_array() || !values.is_array()) return false;
    if (ids.size() > sub_indexes.size() || ids.size() > values.size()) return false;

    key_config_entries_t entries;
    for (std::size_t k = 0; k < ids.size(); ++k) {
        const std::int32_t id = doc_get_int(ids.at(k)).value_or(0);
        if (id == 0) continue;
        // The first entry of a key stays.
        entries.emplace(key_config_entry_t{id, doc_get_uint(sub_indexes.at(k)).value_or(0)},
                        doc_get_int(values.at(k)).value_or(0));
    }
    const auto word = [&](std::int32_t id) {
        const auto found = entries.find({id, 0});
        return found == entries.end() ? 0u : static_cast<std::uint32_t>(found->second);
    };

    KEYCFG read;
    read.direction_words = {word(kFirstDirectionsId), word(kSecondDirectionsId)};
    read.for_each_binding([&](std::int32_t id, overlapable_t& binding) {
        binding = overlapable_t::from_word(word(id));
    });
    out.assign(std::move(read));
    out.rebuild_overlaps();
    return true;
}

basic_string_t<wchar_t> KEYCFG::file_path() {
    return basic_string_t<wchar_t>(CPathTable::GetW(user_path_category::kSave, kKeyFileNumber), -1);
}

bool KEYCFG::save() const {
    const std::vector<std::uint8_t> bytes = key_file_bytes(*this);
    return SaveFile(file_path().c_str(),
                    StandardWriter(bytes.data(), static_cast<win::Dword>(bytes.size())),
                    /*flush=*/true);
}

bool KEYCFG::load() {
    try {
        const basic_string_t<wchar_t> path = file_path();
        if (FindFileW(path.c_str(), nullptr, nullptr)) {
            const auto bytes = LoadWholeFile(path.c_str());
            if (bytes && read_key_file(bytes->data(), bytes->data() + bytes->size(), *this))
                return true;
        }
    } catch (const std::exception&) {
        // An allocation failure while reading ends in the defaults too.
    }
    set_defaults();
    return false;
}

}  // namespace vessik::data
