// What the program knows about itself from its executable: path, base name,
// fixed version numbers and the texts of its version resource. Each value is
// computed on its first request (safe from any thread) and then kept.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sysinfo/version_resource.h"

// The executable's full path (system path).
const std::wstring& exe_path();
// The file name of the executable without its extension (the whole file
// name when it has none).
const std::wstring& exe_base_name();
// The fixed version record of the executable, or null when it has none.
const win::FixedFileInfo* exe_file_version();

// The named text of the first translation of the executable's resource that
// has it; empty when none has it or there is no resource.
std::wstring version_string(const wchar_t* entry_name);

// Narrow texts (code page 932), each the same pointer on every call:
// "FileDescription" or the base name; "ProductName" or the base name;
// "CompanyName" or "TarnwickWorks".
const char* app_description();
const char* app_product_name();
const char* app_company_name();

struct about_version_info_t {
    std::wstring description;  // "FileDescription" of the last translation that has it
    std::wstring copyright;    // "LegalCopyright" likewise
    int major = 0;             // product version a.b.c.d: a, b and c; 0 without a fixed record
    int minor = 0;
    int build = 0;
};
about_version_info_t about_version_info();

// Reads the version resource of the file `path` into `buffer` and gives its
// fixed record in `record` (none when it is missing or shorter than 4
// bytes). False when the file has no resource.
bool read_file_version_info(const std::wstring& path, std::vector<win::Byte>* buffer,
                            std::optional<win::FixedFileInfo>* record);

// The file-name part of a system path without its extension.
std::wstring file_base_name(std::wstring_view path);

// Forgets every cached value, so that tests can change the resource.
void reset_version_info_for_testing();
