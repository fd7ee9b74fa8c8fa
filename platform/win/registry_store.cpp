// Registry store file format.
#include "platform/win/registry_store.h"

#include <cstring>

#include "platform/win/byte_reader.h"
#include "platform/win/byte_writer.h"

namespace win {
namespace {

// Turns the registry tree into bytes and back. Serializing writes the magic, version and key
// count, then each key with its values; parsing reads the same fields in the same order, so the
// two functions must change together. Map keys are not stored but rebuilt from the spelled names
// with FoldRegistryName.
constexpr Byte kMagic[4] = {'S', 'V', 'R', 'G'};
constexpr Dword kVersion = 1;

// A count of UTF-16 units, then the units.
void PutText(ByteWriter& out, const std::wstring& text) {
    // Reserves the count and patches it afterwards, because the number of UTF-16 units is known
    // only after encoding: a character outside the basic plane takes two.
    const std::size_t count_field = out.size();
    out.U32(0);
    out.PatchU32(count_field, static_cast<Dword>(out.Utf16(text)));
}

std::wstring GetText(ByteReader& in) {
    return in.Utf16(in.U32());
}

// Smallest encoded key (path count and value count) and value (name count,
// type and size): a count that could not fit in the bytes left is broken.
constexpr size_t kMinKeyBytes = 8;
constexpr size_t kMinValueBytes = 12;

}  // namespace

std::wstring FoldRegistryName(std::wstring_view name) {
    std::wstring folded(name);
    // Independent of the locale, so names fold alike on each run: M (77) becomes 77 - 65 + 97 =
    // 109, m.
    for (auto& c : folded) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return folded;
}

std::vector<Byte> SerializeRegistryStore(const RegistryTree& tree) {
    ByteWriter out;
    out.Bytes(kMagic);
    out.U32(kVersion);
    out.U32(static_cast<Dword>(tree.size()));
    for (const auto& [folded, key] : tree) {
        PutText(out, key.path);
        out.U32(static_cast<Dword>(key.values.size()));
        for (const auto& [value_folded, value] : key.values) {
            PutText(out, value.name);
            out.U32(value.type);
            out.U32(static_cast<Dword>(value.data.size()));
            out.Bytes(value.data);
        }
    }
    return out.Take();
}

bool ParseRegistryStore(std::span<const Byte> bytes, RegistryTree* tree) {
    tree->clear();
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return false;
    ByteReader in(bytes.subspan(sizeof kMagic));
    // Filled separately and moved out at the end, so any early return leaves the caller's tree
    // empty.
    RegistryTree result;
    const Dword version = in.U32();
    const Dword key_count = in.U32();
    // Dividing avoids the overflow that multiplying the count could cause. With 100 bytes left, at
    // most 100 / 8 = 12 keys are accepted.
    if (!in.ok() || version != kVersion || key_count > in.remaining() / kMinKeyBytes) return false;
    for (Dword k = 0; k < key_count; ++k) {
        RegistryKeyRecord key;
        key.path = GetText(in);
        const Dword value_count = in.U32();
        if (!in.ok() || value_count > in.remaining() / kMinValueBytes) return false;
        for (Dword v = 0; v < value_count; ++v) {
            RegistryValue value;
            value.name = GetText(in);
            value.type = in.U32();
            const Dword size = in.U32();
            const std::span<const Byte> data = in.Bytes(size);
            value.data.assign(data.begin(), data.end());
            if (!in.ok()) return false;
            std::wstring folded = FoldRegistryName(value.name);
            key.values[std::move(folded)] = std::move(value);
        }
        std::wstring folded = FoldRegistryName(key.path);
        result[std::move(folded)] = std::move(key);
    }
    // Bytes after the last key mean the file is not one complete store.
    if (!in.at_end()) return false;
    *tree = std::move(result);
    return true;
}

}  // namespace win
