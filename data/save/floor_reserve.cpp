// Floor reservations: remapping, writing and reading.
#include "data/save/floor_reserve.h"

#include "vlib/doc_reader.h"

namespace vessik::data {
namespace {

// The position moves on even when the element is missing or no integer, so one bad element does
// not shift the fields after it.
std::int32_t next_int(const doc_node_t& array, std::size_t& next, std::int32_t fallback) {
    const auto value = doc_get_int(array.at(next++));
    return value.value_or(fallback);
}

template <int Kind>
reserve_ptr_t make_reserve(const doc_node_t& array) {
    // The concrete kind is built here, so its own construct reads the extra fields before the
    // pointer is narrowed to the base.
    auto reserve = std::make_unique<reserve_t<Kind>>();
    std::size_t next = 0;
    reserve->construct(Kind, array, next);
    return reserve;
}

}  // namespace

void reserve_t<0>::remap(const std::map<std::int32_t, std::int32_t>& ids) {
    // One lookup only, with no chain followed: with 5 to 7 and 7 to 9 in the map, a `first` of 5
    // becomes 7.
    const auto found = ids.find(first);
    if (found != ids.end()) first = found->second;
}

// The order must match construct. The kind is not written, so the reader has to know it before
// choosing a make function.
void reserve_t<0>::write(packer_t& scope) const {
    scope.put_int32(first);
    scope.put_id(id);
    scope.put_int32(third);
}

void reserve_t<0>::construct(std::int32_t new_kind, const doc_node_t& array, std::size_t& next) {
    kind = new_kind;
    first = next_int(array, next, 0);
    id = next_int(array, next, 0);
    third = next_int(array, next, 0);
}

void reserve_t<2>::write(packer_t& scope) const {
    // The shared fields go first, which makes a kind 2 array four values long.
    reserve_t<0>::write(scope);
    scope.put_int32(fourth);
}

void reserve_t<2>::construct(std::int32_t new_kind, const doc_node_t& array, std::size_t& next) {
    reserve_t<0>::construct(new_kind, array, next);
    fourth = next_int(array, next, 0);
}

void reserve_t<3>::write(packer_t& scope) const {
    reserve_t<0>::write(scope);
    scope.put_int32(fourth);
    scope.put_int32(fifth);
}

void reserve_t<3>::construct(std::int32_t new_kind, const doc_node_t& array, std::size_t& next) {
    reserve_t<0>::construct(new_kind, array, next);
    // The fallback is -1, the member's default, so an array of only three values gives -1 for
    // both.
    fourth = next_int(array, next, -1);
    fifth = next_int(array, next, -1);
}

reserve_ptr_t make_reserve_1(const doc_node_t& array) {
    return make_reserve<1>(array);
}
reserve_ptr_t make_reserve_2(const doc_node_t& array) {
    return make_reserve<2>(array);
}
reserve_ptr_t make_reserve_3(const doc_node_t& array) {
    return make_reserve<3>(array);
}

}  // namespace vessik::data
