// Writing tagged binary documents. A root scope creates the document and
// opens its root array or object; child scopes open nested containers in the
// same document. A scope's container is closed by close() or when the scope
// is destroyed; the end flag rides on the next tag byte where one follows.
// Numbers and lengths take their smallest size class; with a key table, texts
// of 1 to 255 bytes are written once in the table and referred to by index.
// One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class doc_writer {
public:
    enum class container_t { array, object };

    // A root scope: a new document, with a key table when asked.
    explicit doc_writer(container_t root, bool key_table = false);
    // A child scope in `parent`'s document.
    doc_writer(doc_writer& parent, container_t kind);
    ~doc_writer();
    doc_writer(const doc_writer&) = delete;
    doc_writer& operator=(const doc_writer&) = delete;

    // Closes this scope's container (once).
    void close();

    void put_tag(unsigned type, unsigned size_class);
    void put_nil();
    void put_bool(bool value);
    void put_int(std::int32_t value) { put_int64(value); }
    void put_int64(std::int64_t value);
    void put_uint(std::uint32_t value) { put_uint64(value); }
    void put_uint64(std::uint64_t value);
    // Integral values as integers; otherwise a single when it is exact (NaN
    // and infinities too), else a double.
    void put_float(float value);
    void put_double(double value);
    void put_string(const char* text, std::size_t length);
    void put_string(const char* text);
    void put_string(std::string_view text) { put_string(text.data(), text.size()); }
    void put_binary(const std::uint8_t* begin, const std::uint8_t* end);
    // A tag of the given type and size class followed by the low bytes of
    // `value` in that class's width, whatever the value's own smallest class.
    void put_with_class(unsigned type, unsigned size_class, std::uint64_t value);
    // The text's key-table index, adding it when new; -1 without a key table
    // or for an empty text or one longer than 255 bytes.
    int intern_key(std::string_view text);

    // Closes this scope and hands over the document (key table first); the
    // writer is empty afterwards and its scopes must not be used again.
    void finish(std::vector<std::uint8_t>& out);
    // As finish, appending the document to what `out` holds.
    void finish_append(std::vector<std::uint8_t>& out);

private:
    struct state_t {
        bool has_key_table = false;
        std::unordered_map<std::string, int> key_index;
        std::vector<std::uint8_t> key_bytes;
        std::vector<std::uint8_t> values;
        bool merge = false;  // the last value byte is a standalone 0x80
    };

    void put_bytes(std::uint64_t value, unsigned size_class);
    void put_length_tag(unsigned type, std::uint64_t length);

    std::shared_ptr<state_t> state_;
    bool open_ = false;
};
