// The marked set and its save entry.
#include "interface/commands/marked_set.h"

#include <utility>

#include "vlib/doc_reader.h"
#include "vlib/doc_writer.h"

namespace vessik::Interface {

void marked_set_t::add(std::uint32_t id) {
    if (ids_.insert(id).second) stored_ = false;
}

void marked_set_t::erase(std::uint32_t id) {
    if (ids_.erase(id) != 0) stored_ = false;
}

void marked_set_t::replace(std::set<std::uint32_t> ids) {
    ids_ = std::move(ids);
    stored_ = false;
}

void marked_set_t::save(doc_writer& object_scope) {
    if (!stored_) {
        doc_writer packer(doc_writer::container_t::array);
        for (const std::uint32_t id : ids_) packer.put_int(static_cast<std::int32_t>(id));
        packer.finish(packed_);
        stored_ = true;
    }
    object_scope.put_string("marker");
    object_scope.put_binary(packed_.data(), packed_.data() + packed_.size());
}

std::set<std::uint32_t> marked_set_t::take(const doc_node_t& record) {
    std::set<std::uint32_t> taken;
    if (const auto bytes = doc_get_binary(record.member("marker"))) {
        packed_.assign(bytes->first, bytes->second);
        const std::uint8_t* pos = packed_.data();
        const doc_node_t root = doc_open(pos, packed_.data() + packed_.size(), false);
        if (root.is_array())
            for (std::size_t k = 0; k < root.size(); ++k)
                if (const auto id = doc_get_int(root.at(k)))
                    taken.insert(static_cast<std::uint32_t>(*id));
    }
    ids_.clear();
    stored_ = false;
    return taken;
}

}  // namespace vessik::Interface
