// basic_string_t: the program's shared, immutable, reference-counted text.
// One heap block holds {int32 reference count; int32 length; int32 0; the
// characters; a zero}; copies share the block, and the empty text is no block
// at all (a null handle reads as "").
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

template <class Char>
class basic_string_t {
public:
    basic_string_t() = default;

    // A copy of `length` characters of `text` (-1: up to its zero). A null
    // text or a length of 0 gives the empty text.
    basic_string_t(const Char* text, std::int32_t length) {
        if (text == nullptr) return;
        if (length < 0) length = measure(text);
        if (length == 0) return;
        block_ = allocate(length);
        std::memcpy(block_->chars(), text, sizeof(Char) * static_cast<size_t>(length));
        block_->length = length;
        block_->chars()[length] = Char{};
    }

    // Fills a new block through `fill(Char* buffer, int32 capacity)`, which
    // returns the number of characters written (clamped to 0..capacity). A
    // count of 0 gives the empty text. Allocation failure throws bad_alloc.
    template <class Fill>
    static basic_string_t build(std::int32_t capacity, Fill&& fill) {
        basic_string_t result;
        if (capacity <= 0) return result;
        result.block_ = allocate(capacity);
        std::int32_t length = fill(result.block_->chars(), capacity);
        if (length < 0) length = 0;
        if (length > capacity) length = capacity;
        if (length == 0) return basic_string_t();  // frees the block with `result`
        result.block_->length = length;
        result.block_->chars()[length] = Char{};
        return result;
    }

    basic_string_t(const basic_string_t& other) : block_(other.block_) {
        if (block_ != nullptr) block_->references.fetch_add(1, std::memory_order_relaxed);
    }
    basic_string_t(basic_string_t&& other) noexcept : block_(other.block_) {
        other.block_ = nullptr;
    }
    basic_string_t& operator=(basic_string_t other) noexcept {
        std::swap(block_, other.block_);
        return *this;
    }
    ~basic_string_t() { release(); }

    // Whether the two texts differ, compared character by character up to
    // their zeros; the null text reads as "".
    static bool differs(const basic_string_t& a, const basic_string_t& b) {
        const Char* x = a.c_str();
        const Char* y = b.c_str();
        while (*x != Char{} && *x == *y) {
            ++x;
            ++y;
        }
        return *x != *y;
    }

    const Char* c_str() const { return block_ != nullptr ? block_->chars() : empty_text(); }
    std::int32_t length() const { return block_ != nullptr ? block_->length : 0; }
    bool empty() const { return block_ == nullptr; }
    // The block's reference count (0 for the empty text).
    std::int32_t use_count() const {
        return block_ != nullptr ? block_->references.load(std::memory_order_relaxed) : 0;
    }

private:
    struct block_t {
        std::atomic<std::int32_t> references{1};
        std::int32_t length = 0;
        std::int32_t reserved = 0;
        Char* chars() { return reinterpret_cast<Char*>(this + 1); }
    };
    static_assert(sizeof(block_t) == 12);

    static std::int32_t measure(const Char* text) {
        std::int32_t length = 0;
        while (text[length] != Char{}) ++length;
        return length;
    }

    static const Char* empty_text() {
        static const Char kEmpty[1] = {};
        return kEmpty;
    }

    // A block with room for `capacity` characters and the zero after them.
    static block_t* allocate(std::int32_t capacity) {
        const size_t bytes = sizeof(block_t) + sizeof(Char) * (static_cast<size_t>(capacity) + 1);
        void* memory = std::malloc(bytes);
        if (memory == nullptr) throw std::bad_alloc();
        return new (memory) block_t;
    }

    void release() {
        if (block_ == nullptr) return;
        if (block_->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            block_->~block_t();
            std::free(block_);
        }
        block_ = nullptr;
    }

    block_t* block_ = nullptr;
};
