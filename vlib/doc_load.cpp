// Loading documents of the data folder.
#include "vlib/doc_load.h"

#include <stdexcept>
#include <string>

#include "platform/win/code_page.h"
#include "platform/win/format.h"
#include "vlib/doc_reader.h"
#include "vlib/file_access.h"
#include "vlib/path_table.h"

namespace {

constexpr int kDataCategory = 4;

std::wstring widen_system(const char* text) {
    const int size = win::MultiByteToWide(win::kCodePageAnsi, text, -1, nullptr, 0);
    if (size <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    win::MultiByteToWide(win::kCodePageAnsi, text, -1, wide.data(), size);
    wide.resize(static_cast<std::size_t>(size) - 1);  // the terminator
    return wide;
}

}  // namespace

win::LocalPtr<std::uint8_t> vdl_load_data_file(const char* name, win::Dword* size) {
    *size = 0;
    const std::wstring path = widen_system(CPathTable::Get(kDataCategory, name));
    win::LocalPtr<std::uint8_t> buffer(static_cast<std::uint8_t*>(LoadFile(path.c_str(), size, 0)));
    if (!buffer) *size = 0;
    return buffer;
}

vdl_document_t vdl_load(const char* name, bool lower_keys, bool raise) {
    vdl_document_t result;
    result.buffer = vdl_load_data_file(name, &result.size);
    if (result.buffer && result.size > 0) {
        const std::uint8_t* pos = result.buffer.get();
        result.root = doc_open(pos, result.buffer.get() + result.size, lower_keys);
    }
    if (raise) {
        if (!result.buffer || result.size == 0) {
            throw std::runtime_error(win::Format("can't load. %s", name));
        }
        if (result.root.empty())
            throw std::runtime_error(win::Format("can't deserialize. %s", name));
    }
    return result;
}
