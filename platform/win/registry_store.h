// The registry store's contents and its file format: keys by path, each with
// its typed values. The file is ours: the magic "SVRG", a format version, then
// every key and value field by field, little-endian, names as UTF-16LE.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/types.h"

namespace win {

struct RegistryValue {
    std::wstring name;  // as first written
    Dword type = 0;     // REG_* number, kept as given
    std::vector<Byte> data;
};

struct RegistryKeyRecord {
    std::wstring path;  // as first created: components joined by backslashes
    std::map<std::wstring, RegistryValue> values;  // by FoldRegistryName(name)
};

// Every key by FoldRegistryName(path). The root key has the empty path.
using RegistryTree = std::map<std::wstring, RegistryKeyRecord>;

// The form under which key paths and value names compare: ASCII letters in
// lower case, every other character as it is.
std::wstring FoldRegistryName(std::wstring_view name);

std::vector<Byte> SerializeRegistryStore(const RegistryTree& tree);

// Reads a whole store file. Every length is checked against the bytes left;
// false (and an empty tree) when the bytes are not one complete store of a
// known version. A key or value that appears twice keeps its last record.
bool ParseRegistryStore(std::span<const Byte> bytes, RegistryTree* tree);

}  // namespace win
