// The units whose markers are settled, and the "marker" entry a battle save
// keeps of them: a document whose root array holds the ids in ascending
// order, packed again only after the set changed.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

class doc_writer;
class doc_node_t;

namespace vessik::Interface {

class marked_set_t {
public:
    const std::set<std::uint32_t>& ids() const { return ids_; }
    void add(std::uint32_t id);
    void erase(std::uint32_t id);
    // Replaces the ids (a restore's translated ones).
    void replace(std::set<std::uint32_t> ids);

    // Writes the key "marker" and the packed ids into the object scope of a
    // battle record; the ids are packed only when they changed since the
    // last pack.
    void save(doc_writer& object_scope);
    // Reads the ids saved under "marker" of a battle record and hands them
    // over, leaving the set empty; none when the key is absent or its bytes
    // hold no array.
    std::set<std::uint32_t> take(const doc_node_t& record);

private:
    std::set<std::uint32_t> ids_;
    std::vector<std::uint8_t> packed_;
    // The packed bytes are those of the ids.
    bool stored_ = false;
};

}  // namespace vessik::Interface
