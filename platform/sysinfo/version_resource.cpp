// Building, storing and querying version blocks.
#include "platform/sysinfo/version_resource.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <mutex>

#include "platform/sysinfo/version_record.h"
#include "platform/win/byte_order.h"
#include "platform/win/byte_reader.h"
#include "platform/win/byte_writer.h"
#include "platform/win/folders.h"
#include "platform/win/utf16le.h"

namespace win {
namespace {

// Turns a version resource into a block of nested nodes and finds values in such a block again. A
// path is first looked up among the test overrides, then compared with the running executable; the
// resource found is serialised afresh for each size or data request. Queries walk the bytes
// themselves, one path component per level, and hand out pointers into the caller's block. The
// writer and the reader must agree on node layout, padding and field order, so a change to one
// needs the same change in the other.
constexpr Word kBinary = 0;
constexpr Word kText = 1;

// Writes a node header and key; gives the node's start for EndNode.
size_t BeginNode(ByteWriter& out, const std::wstring& key, Word value_length, Word type) {
    // Aligning before the start is noted leaves the padding outside this node: it counts towards
    // the parent's length, not this one's.
    out.Align(4);
    const size_t start = out.size();
    // Holds the place of the node's total length, which EndNode fills in once the children are
    // written.
    out.U16(0);
    out.U16(value_length);
    out.U16(type);
    out.Utf16(key);
    out.U16(0);
    out.Align(4);
    return start;
}

// The length runs from the header to the last byte written, without padding after it. Children
// must be ended before their parent, so that the parent's length covers them.
void EndNode(ByteWriter& out, size_t start) {
    out.PatchU16(start, static_cast<Word>(out.size() - start));
}

// Puts the language in the high half and the code page in the low half, then writes eight digits
// from the top: 0x0411 and 1200 (0x04B0) give "041104b0".
std::wstring HexKey(Word language, Word code_page) {
    static const wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring key;
    const Dword both = (static_cast<Dword>(language) << 16) | code_page;
    for (int shift = 28; shift >= 0; shift -= 4) key.push_back(kDigits[(both >> shift) & 0xF]);
    return key;
}

// A parsed node. The offsets count from the start of the block, not of the node, and the value
// points into the block, so a Node is of use only while the block lives.
struct Node {
    std::wstring key;
    Word type = 0;
    Word value_length = 0;  // as stored: characters for text, bytes otherwise
    const Byte* value = nullptr;
    size_t value_bytes = 0;
    // May lie up to 3 bytes beyond `end` in a node without children, because it is rounded up.
    size_t children_begin = 0;
    size_t end = 0;
};

// Reads the node at `offset`; false when it does not fit in `limit`.
bool ReadNode(const Byte* block, size_t offset, size_t limit, Node* node) {
    ByteReader header(block, limit);
    header.Seek(offset);
    const size_t length = header.U16();
    node->value_length = header.U16();
    node->type = header.U16();
    // The three header words take 6 bytes. Refusing a smaller length also guarantees that a walk
    // over siblings moves forward with each node.
    if (!header.ok() || length < 6 || offset + length > limit) return false;
    node->end = offset + length;
    // The key, the value and the padding between them lie inside the node.
    ByteReader in(block, node->end);
    in.Seek(header.position());
    const size_t key_start = in.position();
    size_t key_units = 0;
    while (in.U16() != 0) ++key_units;
    // A key without a closing zero inside the node ends here.
    if (!in.ok()) return false;
    node->key = Utf16LeToWide({block + key_start, key_units * 2});
    // Padding is measured from the block's start. In the root, 6 header bytes, 15 characters and a
    // zero end at 38, so the fixed record begins at 40.
    in.Seek((in.position() + 3) & ~size_t{3});
    // Text lengths are stored in characters: a stored length of 5 means 10 bytes.
    node->value_bytes = node->type == kText ? size_t{node->value_length} * 2 : node->value_length;
    node->value = in.Bytes(node->value_bytes).data();
    if (!in.ok()) return false;
    node->children_begin = (in.position() + 3) & ~size_t{3};
    return true;
}

// Compares without regard to case, one character at a time, so a query may spell "productname" in
// any case.
bool SameKey(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    }
    return true;
}

// Resources that tests give to paths. A path mapped to nullopt has no resource, while a path
// missing from the map is simply not overridden. The lock guards the map.
struct Overrides {
    std::mutex lock;
    std::map<std::wstring, std::optional<VersionResource>> resources;
};

Overrides& TestOverrides() {
    static Overrides overrides;
    return overrides;
}

// The block of `path`, or an empty one when the file has none.
std::vector<Byte> BlockOf(const std::wstring& path) {
    {
        Overrides& overrides = TestOverrides();
        std::lock_guard lock(overrides.lock);
        const auto found = overrides.resources.find(path);
        if (found != overrides.resources.end()) {
            // An override decides alone, so nullopt ends the search here without reaching the
            // executable's record.
            return found->second ? BuildVersionBlock(*found->second) : std::vector<Byte>{};
        }
    }
    // The path must equal the module's name exactly; any other file has no block.
    if (path == GetModuleFileName()) return BuildVersionBlock(ExecutableVersionResource());
    return {};
}

}  // namespace

// Built on the first call and kept to the end of the process, so the reference stays valid.
const VersionResource& ExecutableVersionResource() {
    static const VersionResource resource = [] {
        namespace record = version_record;
        VersionResource r;
        FixedFileInfo fixed;
        // Each pair shares one 32-bit field, high word first: 1 and 2 would give 0x00010002.
        fixed.file_version_ms = fixed.product_version_ms = (record::kMajor << 16) | record::kMinor;
        fixed.file_version_ls = fixed.product_version_ls =
            (record::kBuild << 16) | record::kRevision;
        r.fixed = fixed;
        constexpr Word kJapanese = 0x0411;
        constexpr Word kUnicode = 1200;
        r.translations = {{kJapanese, kUnicode}};
        r.string_tables = {{kJapanese,
                            kUnicode,
                            {{L"CompanyName", record::kCompanyName},
                             {L"FileDescription", record::kFileDescription},
                             {L"FileVersion", record::kVersionText},
                             {L"LegalCopyright", record::kLegalCopyright},
                             {L"ProductName", record::kProductName}}}};
        return r;
    }();
    return resource;
}

// Writes the tree depth first: the root with the fixed record as its value, then the string
// tables, then the translations. Parts the resource lacks get no node at all.
std::vector<Byte> BuildVersionBlock(const VersionResource& resource) {
    ByteWriter out;
    const size_t root =
        BeginNode(out, L"VS_VERSION_INFO",
                  resource.fixed ? static_cast<Word>(kFixedFileInfoSize) : Word{0}, kBinary);
    if (resource.fixed) {
        const FixedFileInfo& f = *resource.fixed;
        // ReadFixedFileInfo lists the fields in this same order, and the 13 of them make up the 52
        // bytes announced in the root.
        for (Dword field :
             {f.signature, f.struc_version, f.file_version_ms, f.file_version_ls,
              f.product_version_ms, f.product_version_ls, f.file_flags_mask, f.file_flags,
              f.file_os, f.file_type, f.file_subtype, f.file_date_ms, f.file_date_ls}) {
            out.U32(field);
        }
    }
    if (!resource.string_tables.empty()) {
        const size_t info = BeginNode(out, L"StringFileInfo", 0, kText);
        for (const VersionStringTable& table : resource.string_tables) {
            const size_t table_start =
                BeginNode(out, HexKey(table.language, table.code_page), 0, kText);
            for (const auto& [name, text] : table.entries) {
                const size_t entry = BeginNode(out, name, 0, kText);
                const size_t units = out.Utf16(text);
                out.U16(0);
                // The text's length is known only after writing it, so the value length, 2 bytes
                // into the header, is patched afterwards. It counts the closing zero, so even an
                // empty text has length 1 and can be found.
                out.PatchU16(entry + 2, static_cast<Word>(units + 1));
                EndNode(out, entry);
            }
            EndNode(out, table_start);
        }
        EndNode(out, info);
    }
    if (!resource.translations.empty()) {
        const size_t info = BeginNode(out, L"VarFileInfo", 0, kText);
        const size_t var = BeginNode(out, L"Translation",
                                     static_cast<Word>(resource.translations.size() * 4), kBinary);
        for (const auto& [language, code_page] : resource.translations) {
            out.U16(language);
            out.U16(code_page);
        }
        EndNode(out, var);
        EndNode(out, info);
    }
    EndNode(out, root);
    return out.Take();
}

// Builds the whole block just to measure it.
Dword GetFileVersionInfoSize(const std::wstring& path) {
    return static_cast<Dword>(BlockOf(path).size());
}

Bool GetFileVersionInfo(const std::wstring& path, Dword size, void* data) {
    const std::vector<Byte> block = BlockOf(path);
    if (block.empty() || data == nullptr) return 0;
    // A smaller buffer gets only the front of the block. VerQueryValue then refuses it, as the
    // root's stored length exceeds the size given.
    const size_t count = block.size() < size ? block.size() : size;
    std::copy_n(block.data(), count, static_cast<Byte*>(data));
    return 1;
}

// Starts at the root and replaces the current node with the matching child for each component.
// Empty components are skipped, so "\\" stays at the root and gives the fixed record. On failure
// `value` and `length` are left untouched.
Bool VerQueryValue(const void* block, Dword block_size, const std::wstring& sub_block,
                   const Byte** value, Uint* length) {
    const auto* bytes = static_cast<const Byte*>(block);
    if (bytes == nullptr) return 0;
    size_t limit = block_size;
    // Bytes after the root's own length are ignored: an 80-byte block in a 100-byte buffer is read
    // up to 80. A stored length above the buffer size stays above the limit, and ReadNode refuses
    // it.
    if (limit >= 2) limit = std::min<size_t>(limit, ReadLe16(bytes));
    Node node;
    if (!ReadNode(bytes, 0, limit, &node)) return 0;
    size_t pos = 0;
    while (pos < sub_block.size()) {
        while (pos < sub_block.size() && sub_block[pos] == L'\\') ++pos;
        if (pos >= sub_block.size()) break;
        size_t next = sub_block.find(L'\\', pos);
        if (next == std::wstring::npos) next = sub_block.size();
        const std::wstring component = sub_block.substr(pos, next - pos);
        pos = next;
        Node child;
        bool found = false;
        // A node's end excludes its padding, so the next sibling starts at the end rounded up to
        // 4.
        for (size_t at = node.children_begin; at < node.end; at = (child.end + 3) & ~size_t{3}) {
            // One malformed sibling before the match fails the whole query.
            if (!ReadNode(bytes, at, node.end, &child)) return 0;
            if (SameKey(child.key, component)) {
                found = true;
                break;
            }
        }
        if (!found) return 0;
        node = child;
    }
    // Nodes that only group others, such as StringFileInfo, carry no value and count as not found.
    if (node.value_bytes == 0) return 0;
    *value = node.value;
    *length = node.type == kText ? node.value_length : static_cast<Uint>(node.value_bytes);
    return 1;
}

// Reads 52 bytes without being told how many there are, so check the length from VerQueryValue
// first.
FixedFileInfo ReadFixedFileInfo(const Byte* bytes) {
    FixedFileInfo f;
    Dword* fields[] = {&f.signature,       &f.struc_version,      &f.file_version_ms,
                       &f.file_version_ls, &f.product_version_ms, &f.product_version_ls,
                       &f.file_flags_mask, &f.file_flags,         &f.file_os,
                       &f.file_type,       &f.file_subtype,       &f.file_date_ms,
                       &f.file_date_ls};
    ByteReader in(bytes, kFixedFileInfoSize);
    for (Dword* field : fields) *field = in.U32();
    return f;
}

void SetFileVersionResourceForTesting(const std::wstring& path,
                                      std::optional<VersionResource> resource) {
    Overrides& overrides = TestOverrides();
    std::lock_guard lock(overrides.lock);
    // Assigning nullopt keeps an entry for the path, which differs from erasing it.
    overrides.resources[path] = std::move(resource);
}

void ResetVersionResourcesForTesting() {
    Overrides& overrides = TestOverrides();
    std::lock_guard lock(overrides.lock);
    overrides.resources.clear();
}

}  // namespace win
