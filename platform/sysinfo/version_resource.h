// Version resources and the calls that read them, in the layout the system
// uses (a tree of nodes: 16-bit length, value length and type, a UTF-16 key,
// a value, children, each aligned to 4 bytes). Host executables carry no
// resource, so the running executable's resource is a record generated at
// build time, and tests can give other paths one.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/types.h"

namespace win {

// The fixed file-version record: 13 little-endian 32-bit fields, 52 bytes.
struct FixedFileInfo {
    Dword signature = 0xFEEF04BD;
    Dword struc_version = 0x00010000;
    Dword file_version_ms = 0;
    Dword file_version_ls = 0;
    Dword product_version_ms = 0;
    Dword product_version_ls = 0;
    Dword file_flags_mask = 0x3F;
    Dword file_flags = 0;
    Dword file_os = 0x00040004;  // NT, 32-bit Windows
    Dword file_type = 1;         // application
    Dword file_subtype = 0;
    Dword file_date_ms = 0;
    Dword file_date_ls = 0;
};
inline constexpr Uint kFixedFileInfoSize = 52;

// One string table: the entries of one language and code page.
struct VersionStringTable {
    Word language = 0;
    Word code_page = 0;
    std::vector<std::pair<std::wstring, std::wstring>> entries;  // name, text
};

struct VersionResource {
    std::optional<FixedFileInfo> fixed;
    std::vector<VersionStringTable> string_tables;
    std::vector<std::pair<Word, Word>> translations;  // language, code page
};

// Serialises a resource into its block.
std::vector<Byte> BuildVersionBlock(const VersionResource& resource);

// The running executable's resource, as generated at build time.
const VersionResource& ExecutableVersionResource();

// Size of the version block of the file `path` (system path); 0 when it
// has none.
Dword GetFileVersionInfoSize(const std::wstring& path);
// Copies at most `size` bytes of the block into `data`; false when the file
// has no block.
Bool GetFileVersionInfo(const std::wstring& path, Dword size, void* data);

// Looks up `sub_block` in a block of `block_size` bytes: "\\" gives the fixed
// record (length 52); "\\VarFileInfo\\Translation" the translation words
// (length in bytes); "\\StringFileInfo\\llllcccc\\Name" a zero-terminated
// UTF-16LE text (length in characters with the zero). `value` points into
// the block. False when the path is missing or the block is malformed.
Bool VerQueryValue(const void* block, Dword block_size, const std::wstring& sub_block,
                   const Byte** value, Uint* length);

// Reads a fixed record from 52 bytes.
FixedFileInfo ReadFixedFileInfo(const Byte* bytes);

// Gives the file `path` (compared exactly) the resource, or none with
// nullopt; the executable's own path included. Tests only.
void SetFileVersionResourceForTesting(const std::wstring& path,
                                      std::optional<VersionResource> resource);
void ResetVersionResourcesForTesting();

}  // namespace win
