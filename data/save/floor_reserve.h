// Floor reservations of the floor record: small polymorphic records of three
// kinds that the floor code makes and the save record writes and reads back,
// kept in an ordered multimap by kind.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "data/save/save_packer.h"
#include "vlib/doc_node.h"

namespace vessik::data {

template <int Kind>
struct reserve_t;

// The base of every kind. Field meanings belong to the floor code.
template <>
struct reserve_t<0> {
    virtual ~reserve_t() = default;

    // When `ids` holds `first` as a key, `first` becomes the mapped value.
    virtual void remap(const std::map<std::int32_t, std::int32_t>& ids);
    // Appends the fields into the array scope: first, id, third, then the
    // kind's own fields.
    virtual void write(packer_t& scope) const;

    // Reads first, id and third from the elements of `array` from `next` on
    // (each an int, 0 when missing); kinds 2 and 3 read their own after.
    virtual void construct(std::int32_t kind, const doc_node_t& array, std::size_t& next);

    std::int32_t kind = 0;
    std::int32_t first = 0;
    std::int32_t id = 0;
    std::int32_t third = 0;
};

template <>
struct reserve_t<1> : reserve_t<0> {
    reserve_t() { kind = 1; }
};

template <>
struct reserve_t<2> : reserve_t<0> {
    reserve_t() { kind = 2; }
    void write(packer_t& scope) const override;
    void construct(std::int32_t kind, const doc_node_t& array, std::size_t& next) override;
    std::int32_t fourth = 0;
};

template <>
struct reserve_t<3> : reserve_t<0> {
    reserve_t() { kind = 3; }
    void write(packer_t& scope) const override;
    void construct(std::int32_t kind, const doc_node_t& array, std::size_t& next) override;
    std::int32_t fourth = -1;
    std::int32_t fifth = -1;
};

using reserve_ptr_t = std::unique_ptr<reserve_t<0>>;
using reserve_map_t = std::multimap<std::int32_t, reserve_ptr_t>;

// A reservation of that kind read from the whole `array`.
reserve_ptr_t make_reserve_1(const doc_node_t& array);
reserve_ptr_t make_reserve_2(const doc_node_t& array);
reserve_ptr_t make_reserve_3(const doc_node_t& array);
// No reservation (arrays before the first kind marker of a saved list).
inline reserve_ptr_t make_no_reserve(const doc_node_t&) {
    return nullptr;
}

}  // namespace vessik::data
