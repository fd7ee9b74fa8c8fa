// Reading and merging archive directories.
#include "vlib/pack_index.h"

#include <algorithm>
#include <cstring>

#include "platform/win/code_page.h"
#include "platform/win/upper_case.h"

namespace {

struct Parser {
    std::span<const std::uint8_t> directory;
    std::vector<PackRecord>* records;
    std::size_t cursor = 0;

    bool Level(std::uint32_t count, int depth) {
        if (depth > kMaxPackDepth) return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            // Every record takes at least its entry and a NUL, so a count
            // larger than the bytes left fails here without looping on.
            if (directory.size() - cursor < kPackEntrySize + 1) return false;
            PackRecord record;
            record.entry = ReadPackEntryRecord(directory.subspan(cursor, kPackEntrySize));
            cursor += kPackEntrySize;
            const auto* name = reinterpret_cast<const char*>(directory.data() + cursor);
            const void* end = std::memchr(name, '\0', directory.size() - cursor);
            if (end == nullptr) return false;
            const std::size_t length = static_cast<const char*>(end) - name;
            record.name = std::string_view(name, length);
            cursor += length + 1;
            records->push_back(record);
            if (record.entry.is_directory() && !Level(record.entry.child_count(), depth + 1))
                return false;
        }
        return true;
    }
};

struct Merger {
    const std::vector<PackRecord>& records;
    std::uint16_t archive;
    unsigned code_page;
    std::size_t next = 0;

    void Level(PackDirectory& directory, std::uint32_t count) {
        // Sized once for the first archive; later archives grow the map
        // geometrically instead of rehashing for every archive.
        if (directory.empty())
            directory.reserve(std::min<std::size_t>(count, records.size() - next));
        for (std::uint32_t i = 0; i < count && next < records.size(); ++i) {
            const PackRecord& record = records[next++];
            auto [it, inserted] = directory.try_emplace(PackKey(record.name, code_page));
            SPackNode& node = it->second;
            if (record.entry.is_directory()) {
                if (inserted) {
                    node.entry = record.entry;
                    node.archive = archive;
                }
                if (!node.children) node.children = std::make_unique<PackDirectory>();
                Level(*node.children, record.entry.child_count());
            } else if (inserted || win::CompareFileTime(node.entry.last_write_time,
                                                        record.entry.last_write_time) < 0) {
                node.entry = record.entry;
                node.archive = archive;
                node.children.reset();
            }
        }
    }
};

}  // namespace

bool ParsePackDirectory(std::span<const std::uint8_t> directory, std::uint32_t root_count,
                        std::vector<PackRecord>* records) {
    records->clear();
    records->reserve(directory.size() / 64);  // about one record per 64 bytes
    Parser parser{directory, records};
    return parser.Level(root_count, 0);
}

std::wstring PackKey(std::string_view name, unsigned code_page) {
    std::wstring key;
    bool ascii = true;
    for (char c : name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        key.assign(name.begin(), name.end());
    } else {
        const int length = static_cast<int>(name.size());
        const int size = win::MultiByteToWide(code_page, name.data(), length, nullptr, 0);
        if (size > 0) {
            key.resize(static_cast<std::size_t>(size));
            win::MultiByteToWide(code_page, name.data(), length, key.data(), size);
        }
    }
    win::UpperCaseInPlace(key);
    return key;
}

void BuildPackIndex(const std::vector<PackRecord>& records, std::uint32_t root_count,
                    PackDirectory& root, std::uint16_t archive, unsigned code_page) {
    Merger merger{records, archive, code_page};
    merger.Level(root, root_count);
}
