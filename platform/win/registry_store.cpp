// Registry store file format.
#include "platform/win/registry_store.h"

#include <cstring>

namespace win {
namespace {

constexpr Byte kMagic[4] = {'S', 'V', 'R', 'G'};
constexpr Dword kVersion = 1;

class Writer {
public:
    void U32(Dword value) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes_.push_back(static_cast<Byte>(value >> shift));
    }
    void U16(Word value) {
        bytes_.push_back(static_cast<Byte>(value));
        bytes_.push_back(static_cast<Byte>(value >> 8));
    }
    void Raw(const Byte* data, size_t size) { bytes_.insert(bytes_.end(), data, data + size); }

    // A count of UTF-16 units, then the units; characters past the basic
    // plane become surrogate pairs.
    void Text(const std::wstring& text) {
        std::vector<Word> units;
        units.reserve(text.size());
        for (wchar_t c : text) {
            const auto code = static_cast<std::uint32_t>(c);
            if (code >= 0x10000 && code <= 0x10FFFF) {
                units.push_back(static_cast<Word>(0xD800 + ((code - 0x10000) >> 10)));
                units.push_back(static_cast<Word>(0xDC00 + ((code - 0x10000) & 0x3FF)));
            } else {
                units.push_back(static_cast<Word>(code > 0xFFFF ? 0xFFFD : code));
            }
        }
        U32(static_cast<Dword>(units.size()));
        for (Word unit : units) U16(unit);
    }

    std::vector<Byte> Take() { return std::move(bytes_); }

private:
    std::vector<Byte> bytes_;
};

// Reads fields in order; the first read past the end sets the error flag and
// every later read yields zero, so callers check once.
class Reader {
public:
    explicit Reader(std::span<const Byte> bytes) : bytes_(bytes) {}

    bool failed() const { return failed_; }
    bool at_end() const { return position_ == bytes_.size(); }
    size_t left() const { return bytes_.size() - position_; }

    Dword U32() {
        if (!Need(4)) return 0;
        Dword value = 0;
        for (int i = 0; i < 4; ++i) value |= static_cast<Dword>(bytes_[position_ + i]) << (8 * i);
        position_ += 4;
        return value;
    }

    std::vector<Byte> Raw(Dword size) {
        if (!Need(size)) return {};
        std::vector<Byte> out(bytes_.begin() + position_, bytes_.begin() + position_ + size);
        position_ += size;
        return out;
    }

    std::wstring Text() {
        const Dword count = U32();
        if (failed_ || count > left() / 2) {
            failed_ = true;
            return {};
        }
        std::wstring text;
        text.reserve(count);
        for (Dword i = 0; i < count; ++i) {
            const Word unit = U16();
            if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < count) {
                const Word low = Peek16();
                if (low >= 0xDC00 && low < 0xE000) {
                    U16();
                    ++i;
                    text.push_back(
                        static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
                    continue;
                }
            }
            text.push_back(static_cast<wchar_t>(unit));
        }
        return text;
    }

private:
    bool Need(size_t size) {
        if (failed_ || size > left()) {
            failed_ = true;
            return false;
        }
        return true;
    }
    Word U16() {
        if (!Need(2)) return 0;
        const Word value = static_cast<Word>(bytes_[position_] | (bytes_[position_ + 1] << 8));
        position_ += 2;
        return value;
    }
    Word Peek16() const {
        return static_cast<Word>(bytes_[position_] | (bytes_[position_ + 1] << 8));
    }

    std::span<const Byte> bytes_;
    size_t position_ = 0;
    bool failed_ = false;
};

// Smallest encoded key (path count and value count) and value (name count,
// type and size): a count that could not fit in the bytes left is broken.
constexpr size_t kMinKeyBytes = 8;
constexpr size_t kMinValueBytes = 12;

}  // namespace

std::wstring FoldRegistryName(std::wstring_view name) {
    std::wstring folded(name);
    for (auto& c : folded) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return folded;
}

std::vector<Byte> SerializeRegistryStore(const RegistryTree& tree) {
    Writer out;
    out.Raw(kMagic, sizeof kMagic);
    out.U32(kVersion);
    out.U32(static_cast<Dword>(tree.size()));
    for (const auto& [folded, key] : tree) {
        out.Text(key.path);
        out.U32(static_cast<Dword>(key.values.size()));
        for (const auto& [value_folded, value] : key.values) {
            out.Text(value.name);
            out.U32(value.type);
            out.U32(static_cast<Dword>(value.data.size()));
            out.Raw(value.data.data(), value.data.size());
        }
    }
    return out.Take();
}

bool ParseRegistryStore(std::span<const Byte> bytes, RegistryTree* tree) {
    tree->clear();
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return false;
    Reader in(bytes.subspan(sizeof kMagic));
    RegistryTree result;
    const Dword version = in.U32();
    const Dword key_count = in.U32();
    if (in.failed() || version != kVersion || key_count > in.left() / kMinKeyBytes) return false;
    for (Dword k = 0; k < key_count; ++k) {
        RegistryKeyRecord key;
        key.path = in.Text();
        const Dword value_count = in.U32();
        if (in.failed() || value_count > in.left() / kMinValueBytes) return false;
        for (Dword v = 0; v < value_count; ++v) {
            RegistryValue value;
            value.name = in.Text();
            value.type = in.U32();
            const Dword size = in.U32();
            value.data = in.Raw(size);
            if (in.failed()) return false;
            std::wstring folded = FoldRegistryName(value.name);
            key.values[std::move(folded)] = std::move(value);
        }
        std::wstring folded = FoldRegistryName(key.path);
        result[std::move(folded)] = std::move(key);
    }
    if (!in.at_end()) return false;
    *tree = std::move(result);
    return true;
}

}  // namespace win
