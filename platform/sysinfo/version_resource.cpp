// Building, storing and querying version blocks.
#include "platform/sysinfo/version_resource.h"

#include <algorithm>
#include <cwctype>
#include <iterator>
#include <map>
#include <mutex>

#include "platform/sysinfo/version_record.h"
#include "platform/win/folders.h"

namespace win {
namespace {

constexpr Word kBinary = 0;
constexpr Word kText = 1;

void PutWord(std::vector<Byte>& out, Word value) {
    out.push_back(static_cast<Byte>(value & 0xFF));
    out.push_back(static_cast<Byte>(value >> 8));
}

void PutDword(std::vector<Byte>& out, Dword value) {
    PutWord(out, static_cast<Word>(value & 0xFFFF));
    PutWord(out, static_cast<Word>(value >> 16));
}

void SetWord(std::vector<Byte>& out, size_t at, Word value) {
    out[at] = static_cast<Byte>(value & 0xFF);
    out[at + 1] = static_cast<Byte>(value >> 8);
}

Word GetWord(const Byte* bytes) {
    return static_cast<Word>(bytes[0] | (bytes[1] << 8));
}

Dword GetDword(const Byte* bytes) {
    return GetWord(bytes) | (static_cast<Dword>(GetWord(bytes + 2)) << 16);
}

void Align(std::vector<Byte>& out) {
    while (out.size() % 4 != 0) out.push_back(0);
}

// Appends the text as UTF-16LE units (no terminator); gives the unit count.
Word PutText(std::vector<Byte>& out, const std::wstring& text) {
    Word units = 0;
    for (wchar_t c : text) {
        auto code = static_cast<Dword>(c);
        if (code >= 0x10000 && code <= 0x10FFFF) {
            code -= 0x10000;
            PutWord(out, static_cast<Word>(0xD800 + (code >> 10)));
            PutWord(out, static_cast<Word>(0xDC00 + (code & 0x3FF)));
            units += 2;
        } else {
            PutWord(out, static_cast<Word>(code));
            ++units;
        }
    }
    return units;
}

// Writes a node header and key; gives the node's start for EndNode.
size_t BeginNode(std::vector<Byte>& out, const std::wstring& key, Word value_length, Word type) {
    Align(out);
    const size_t start = out.size();
    PutWord(out, 0);
    PutWord(out, value_length);
    PutWord(out, type);
    PutText(out, key);
    PutWord(out, 0);
    Align(out);
    return start;
}

void EndNode(std::vector<Byte>& out, size_t start) {
    SetWord(out, start, static_cast<Word>(out.size() - start));
}

std::wstring HexKey(Word language, Word code_page) {
    static const wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring key;
    const Dword both = (static_cast<Dword>(language) << 16) | code_page;
    for (int shift = 28; shift >= 0; shift -= 4) key.push_back(kDigits[(both >> shift) & 0xF]);
    return key;
}

struct Node {
    std::wstring key;
    Word type = 0;
    Word value_length = 0;  // as stored: characters for text, bytes otherwise
    const Byte* value = nullptr;
    size_t value_bytes = 0;
    size_t children_begin = 0;
    size_t end = 0;
};

// Reads the node at `offset`; false when it does not fit in `limit`.
bool ReadNode(const Byte* block, size_t offset, size_t limit, Node* node) {
    if (offset + 6 > limit) return false;
    const size_t length = GetWord(block + offset);
    if (length < 6 || offset + length > limit) return false;
    node->end = offset + length;
    node->value_length = GetWord(block + offset + 2);
    node->type = GetWord(block + offset + 4);
    node->key.clear();
    size_t pos = offset + 6;
    for (;;) {
        if (pos + 2 > node->end) return false;
        const Word unit = GetWord(block + pos);
        pos += 2;
        if (unit == 0) break;
        node->key.push_back(static_cast<wchar_t>(unit));
    }
    pos = (pos + 3) & ~size_t{3};
    node->value_bytes = node->type == kText ? size_t{node->value_length} * 2 : node->value_length;
    if (pos + node->value_bytes > node->end) return false;
    node->value = block + pos;
    node->children_begin = (pos + node->value_bytes + 3) & ~size_t{3};
    return true;
}

bool SameKey(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    }
    return true;
}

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
            return found->second ? BuildVersionBlock(*found->second) : std::vector<Byte>{};
        }
    }
    if (path == GetModuleFileName()) return BuildVersionBlock(ExecutableVersionResource());
    return {};
}

}  // namespace

const VersionResource& ExecutableVersionResource() {
    static const VersionResource resource = [] {
        namespace record = version_record;
        VersionResource r;
        FixedFileInfo fixed;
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

std::vector<Byte> BuildVersionBlock(const VersionResource& resource) {
    std::vector<Byte> out;
    const size_t root =
        BeginNode(out, L"VS_VERSION_INFO",
                  resource.fixed ? static_cast<Word>(kFixedFileInfoSize) : Word{0}, kBinary);
    if (resource.fixed) {
        const FixedFileInfo& f = *resource.fixed;
        for (Dword field :
             {f.signature, f.struc_version, f.file_version_ms, f.file_version_ls,
              f.product_version_ms, f.product_version_ls, f.file_flags_mask, f.file_flags,
              f.file_os, f.file_type, f.file_subtype, f.file_date_ms, f.file_date_ls}) {
            PutDword(out, field);
        }
    }
    if (!resource.string_tables.empty()) {
        const size_t info = BeginNode(out, L"StringFileInfo", 0, kText);
        for (const VersionStringTable& table : resource.string_tables) {
            const size_t table_start =
                BeginNode(out, HexKey(table.language, table.code_page), 0, kText);
            for (const auto& [name, text] : table.entries) {
                const size_t entry = BeginNode(out, name, 0, kText);
                const Word units = PutText(out, text);
                PutWord(out, 0);
                SetWord(out, entry + 2, static_cast<Word>(units + 1));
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
            PutWord(out, language);
            PutWord(out, code_page);
        }
        EndNode(out, var);
        EndNode(out, info);
    }
    EndNode(out, root);
    return out;
}

Dword GetFileVersionInfoSize(const std::wstring& path) {
    return static_cast<Dword>(BlockOf(path).size());
}

Bool GetFileVersionInfo(const std::wstring& path, Dword size, void* data) {
    const std::vector<Byte> block = BlockOf(path);
    if (block.empty() || data == nullptr) return 0;
    const size_t count = block.size() < size ? block.size() : size;
    std::copy_n(block.data(), count, static_cast<Byte*>(data));
    return 1;
}

Bool VerQueryValue(const void* block, Dword block_size, const std::wstring& sub_block,
                   const Byte** value, Uint* length) {
    const auto* bytes = static_cast<const Byte*>(block);
    if (bytes == nullptr) return 0;
    size_t limit = block_size;
    if (limit >= 2) limit = std::min<size_t>(limit, GetWord(bytes));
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
        for (size_t at = node.children_begin; at < node.end; at = (child.end + 3) & ~size_t{3}) {
            if (!ReadNode(bytes, at, node.end, &child)) return 0;
            if (SameKey(child.key, component)) {
                found = true;
                break;
            }
        }
        if (!found) return 0;
        node = child;
    }
    if (node.value_bytes == 0) return 0;
    *value = node.value;
    *length = node.type == kText ? node.value_length : static_cast<Uint>(node.value_bytes);
    return 1;
}

FixedFileInfo ReadFixedFileInfo(const Byte* bytes) {
    FixedFileInfo f;
    Dword* fields[] = {&f.signature,       &f.struc_version,      &f.file_version_ms,
                       &f.file_version_ls, &f.product_version_ms, &f.product_version_ls,
                       &f.file_flags_mask, &f.file_flags,         &f.file_os,
                       &f.file_type,       &f.file_subtype,       &f.file_date_ms,
                       &f.file_date_ls};
    for (size_t i = 0; i < std::size(fields); ++i) *fields[i] = GetDword(bytes + i * 4);
    return f;
}

void SetFileVersionResourceForTesting(const std::wstring& path,
                                      std::optional<VersionResource> resource) {
    Overrides& overrides = TestOverrides();
    std::lock_guard lock(overrides.lock);
    overrides.resources[path] = std::move(resource);
}

void ResetVersionResourcesForTesting() {
    Overrides& overrides = TestOverrides();
    std::lock_guard lock(overrides.lock);
    overrides.resources.clear();
}

}  // namespace win
