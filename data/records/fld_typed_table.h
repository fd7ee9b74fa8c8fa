// fld_table_t<T, Order, Operation>: a master table of T records over fld_t.
// Order is T::fld_less (records sorted stably by its key when the table
// loads, then found by binary search) or fld_no_operate (file order kept).
// Operation is a load-time step over the loaded records, in file order and
// before the sort, or fld_no_operate. Every access loads the table first;
// the records are views into the loaded file and stay valid until unload.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "vlib/fld_table.h"

struct fld_no_operate {};

// A run of consecutive T records, iterated as T views.
template <typename T>
class record_range_t {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = T;

        iterator() = default;
        explicit iterator(const std::uint8_t* at) : at_(at) {}
        T operator*() const { return T(at_); }
        iterator& operator++() {
            at_ += T::kRecordSize;
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            at_ += T::kRecordSize;
            return before;
        }
        bool operator==(const iterator& other) const { return at_ == other.at_; }

    private:
        const std::uint8_t* at_ = nullptr;
    };

    record_range_t() = default;
    record_range_t(const std::uint8_t* begin, const std::uint8_t* end) : begin_(begin), end_(end) {}

    iterator begin() const { return iterator(begin_); }
    iterator end() const { return iterator(end_); }
    std::size_t size() const { return static_cast<std::size_t>(end_ - begin_) / T::kRecordSize; }
    bool empty() const { return begin_ == end_; }
    // Record `index`, which must be below size().
    T operator[](std::size_t index) const { return T(begin_ + index * T::kRecordSize); }

private:
    const std::uint8_t* begin_ = nullptr;
    const std::uint8_t* end_ = nullptr;
};

// Sorts `count` records of `size` bytes at `records` stably by
// Order::key_of. A table already in order is left as it is; otherwise the
// keys are sorted with their records' positions, which break ties in file
// order, and the records are moved to match.
template <typename Order>
void fld_stable_sort_records(std::uint8_t* records, std::size_t count, std::uint32_t size) {
    const auto key = [&](std::size_t index) { return Order::key_of(records + index * size); };
    bool sorted = true;
    for (std::size_t k = 1; k < count && sorted; ++k) sorted = !(key(k) < key(k - 1));
    if (sorted) return;
    std::vector<std::pair<decltype(key(0)), std::size_t>> order(count);
    for (std::size_t k = 0; k < count; ++k) order[k] = {key(k), k};
    std::sort(order.begin(), order.end());
    const std::vector<std::uint8_t> before(records, records + count * size);
    for (std::size_t k = 0; k < count; ++k)
        std::memcpy(records + k * size, before.data() + order[k].second * size, size);
}

// The key type of an order; a placeholder for tables kept in file order,
// which are never searched.
template <typename Order>
struct fld_key_of {
    using type = decltype(Order::key_of(nullptr));
};
template <>
struct fld_key_of<fld_no_operate> {
    using type = int;
};

template <typename T, typename Order = typename T::fld_less, typename Operation = fld_no_operate>
class fld_table_t : public fld_t {
public:
    static constexpr bool kOrdered = !std::is_same_v<Order, fld_no_operate>;

    // `name` is the data name ("btUnit"); the file is an FLD container.
    explicit fld_table_t(std::string name) : fld_t(std::move(name), true, T::kRecordSize) {}

    // Every record, in table order.
    record_range_t<T> records() {
        ensure_loaded();
        return {records_begin(), records_end()};
    }
    std::size_t size() { return records().size(); }

    // The first record whose key is `key`, or a null view.
    template <typename Key>
    T find(Key key) requires kOrdered {
        ensure_loaded();
        const auto wanted = static_cast<key_t>(key);
        const std::size_t first = bound(0, wanted, /*upper=*/false);
        if (first == count() || key_at(first) != wanted) return T();
        return T(records_begin() + first * T::kRecordSize);
    }

    // The records whose key is `key`, in file order; empty when none.
    template <typename Key>
    record_range_t<T> equal_range(Key key) requires kOrdered {
        ensure_loaded();
        const auto wanted = static_cast<key_t>(key);
        const std::size_t first = bound(0, wanted, /*upper=*/false);
        const std::size_t last = bound(first, wanted, /*upper=*/true);
        if (first == last) return {};
        return {records_begin() + first * T::kRecordSize, records_begin() + last * T::kRecordSize};
    }

protected:
    void load() override {
        fld_t::load();
        std::uint8_t* begin = writable_records_begin();
        std::uint8_t* end = writable_records_end();
        if (begin == end) {
            // Nothing to keep of a file without records.
            fld_t::release();
            return;
        }
        if constexpr (!std::is_same_v<Operation, fld_no_operate>) Operation{}(begin, end);
        if constexpr (kOrdered) {
            fld_stable_sort_records<Order>(
                begin, static_cast<std::size_t>(end - begin) / T::kRecordSize, T::kRecordSize);
        }
    }

private:
    using key_t = typename fld_key_of<Order>::type;

    std::size_t count() const {
        return static_cast<std::size_t>(records_end() - records_begin()) / T::kRecordSize;
    }
    key_t key_at(std::size_t index) const {
        return Order::key_of(records_begin() + index * T::kRecordSize);
    }
    // The first index from `low` whose key is not below `wanted` (with
    // `upper`, above it), by binary search of the loaded records.
    std::size_t bound(std::size_t low, key_t wanted, bool upper) const {
        std::size_t high = count();
        while (low < high) {
            const std::size_t mid = low + (high - low) / 2;
            const key_t at = key_at(mid);
            if (upper ? !(wanted < at) : at < wanted)
                low = mid + 1;
            else
                high = mid;
        }
        return low;
    }
};
