// The text table: every text the game shows that does not come from a script,
// read on first use from the data document "btText". Texts are kept by group
// number and text id; an entry may carry a list of alternatives. Group 0
// holds the fixed interface texts, group 1 the names of game objects by game
// id, group 2 the message templates, groups 3 to 10 the texts of single
// menus.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "core/basic_string.h"
#include "vlib/doc_node.h"

namespace vessik::data {

class text_builder_t;

class text_table_t {
public:
    using text_t = basic_string_t<char>;

    // The text of (group, id), or the empty text when either is absent. Loads
    // the table first while a load is pending. The reference stays valid
    // until the table is unloaded.
    const text_t& get(std::int32_t group, std::int32_t id);
    // Index 0: the same as get; index n >= 1: the n-th alternative of an
    // entry that has alternatives, else the empty text.
    const text_t& get_variant(std::int32_t group, std::int32_t id, std::int32_t index);
    // A builder over alternative `index` of message template `id` (group 2)
    // with the message window's control tags removed.
    text_builder_t plain(std::int32_t id, std::int32_t index = 0);

    // Empties the table; the next lookup reads the file anew.
    void unload();
    bool load_pending() const { return load_pending_.load(std::memory_order_acquire); }

    // Reads one "btText" document into the table (entries of the same group
    // and id replace texts and add alternatives), writing a warning line for
    // each part it cannot use, and ends a pending load: the file load runs
    // this over the file's bytes. Main thread only, like the lookups.
    void read_document(const std::uint8_t* data, std::size_t size);

private:
    struct group_t {
        std::map<std::int32_t, text_t> texts;
        std::map<std::int32_t, std::vector<text_t>> variants;
    };

    void ensure_loaded() {
        if (load_pending()) load();
    }
    void load();
    void read_groups(const doc_node_t& root);

    std::map<std::int32_t, group_t> groups_;
    std::atomic<bool> load_pending_{true};
    const text_t empty_text_{};
    // Serialises loads; lookups take no lock (they run on the main thread,
    // never during an unload). load_pending_ is cleared only once a load is
    // complete, so that a lookup on another thread waits here instead of
    // reading a table being filled.
    std::mutex lock_;
};

// The program's one text table.
text_table_t& text_table();

}  // namespace vessik::data
