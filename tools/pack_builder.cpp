// Writing pack archives.
#include "tools/pack_builder.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "platform/win/byte_writer.h"
#include "tools/code_page_932_text.h"
#include "vlib/pack_format.h"

namespace tools {
namespace {

// Reads folders into PackItem trees, merges trees and writes one as an archive of header, info,
// compressed directory and file data. Builder walks the tree once and fills two buffers, directory
// records and compressed files, which WritePack joins at the end. Deflate serves both the files
// and the directory: negative window bits give a raw stream without the zlib header, and the
// buffer sized by deflateBound lets a single Z_FINISH call complete it.
bool Deflate(const std::uint8_t* data, std::size_t size, int level,
             std::vector<std::uint8_t>* out) {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    out->resize(deflateBound(&stream, static_cast<uLong>(size)));
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = out->data();
    stream.avail_out = static_cast<uInt>(out->size());
    const int status = deflate(&stream, Z_FINISH);
    out->resize(stream.total_out);
    deflateEnd(&stream);
    return status == Z_STREAM_END;
}

bool EncodeName(const std::string& utf8, bool to_utf8, std::string* out) {
    if (to_utf8) {
        *out = utf8;
        return true;
    }
    return Utf8ToCodePage932(utf8, out);
}

// State of one archive during the walk. After a failed Add the buffers hold a partial tree, and
// only `error` is of use.
struct Builder {
    const PackOptions& options;
    win::ByteWriter directory;
    std::vector<std::uint8_t> data;
    std::string error;

    // Writes the item's record and zero-terminated name, then its children, depth first. A folder
    // A with files x and y followed by a root file b gives the records A, x, y, b.
    bool Add(const PackItem& item) {
        SPackEntry entry;
        entry.last_write_time = item.last_write_time;
        entry.creation_time = item.last_write_time;
        entry.last_access_time = item.last_write_time;
        if (item.directory) {
            entry.attributes = win::kFileAttributeDirectory;
            // For a folder the size is the number of its direct children; deeper items count in
            // their own folder's record. This is what marks where a folder's records end.
            entry.size = item.children.size();
        } else {
            entry.attributes = win::kFileAttributeArchive;
            std::vector<std::uint8_t> packed;
            if (!Deflate(item.data.data(), item.data.size(), options.level, &packed)) {
                error = "cannot compress " + item.name;
                return false;
            }
            // The offset is taken before the append and counts from the start of the file data,
            // not of the archive. Files packed to 10 and 7 bytes get offsets 0 and 10, and the
            // next one 17.
            entry.data_offset = data.size();
            entry.size = item.data.size();
            entry.packed_size = packed.size();
            data.insert(data.end(), packed.begin(), packed.end());
        }
        std::string name;
        // The stored name ends at its first zero byte, so a zero inside it would cut it short and
        // shift the records after it.
        if (item.name.empty() || item.name.find('\0') != std::string::npos ||
            !EncodeName(item.name, options.utf8_names, &name)) {
            error = "cannot store the name \"" + item.name + "\"";
            return false;
        }
        WritePackEntryRecord(entry, directory);
        directory.Bytes(std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
        directory.U8(0);
        for (const PackItem& child : item.children) {
            if (!Add(child)) return false;
        }
        return true;
    }
};

}  // namespace

bool WritePack(const std::vector<PackItem>& roots, const std::filesystem::path& out,
               const PackOptions& options, std::string* error) {
    Builder builder{options, {}, {}, {}};
    for (const PackItem& item : roots) {
        if (!builder.Add(item)) {
            *error = builder.error;
            return false;
        }
    }
    // The directory is compressed as one stream, which has to wait until every record is in it.
    std::vector<std::uint8_t> packed_directory;
    if (!Deflate(builder.directory.bytes().data(), builder.directory.size(), options.level,
                 &packed_directory)) {
        *error = "cannot compress the directory";
        return false;
    }
    SPackHeader header;
    header.name_encoding = options.utf8_names ? 1 : 0;
    header.major_version = options.major_version;
    SPackInfo info;
    // Counts the top-level items only; the folder records carry the counts below them.
    info.root_count = static_cast<std::uint32_t>(roots.size());
    info.directory_size = static_cast<std::uint32_t>(builder.directory.size());
    info.packed_directory_size = static_cast<std::uint32_t>(packed_directory.size());
    win::ByteWriter head;
    WritePackHeader(header, head);
    WritePackInfo(info, head);

    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(head.bytes().data()),
               static_cast<std::streamsize>(head.size()));
    file.write(reinterpret_cast<const char*>(packed_directory.data()),
               static_cast<std::streamsize>(packed_directory.size()));
    file.write(reinterpret_cast<const char*>(builder.data.data()),
               static_cast<std::streamsize>(builder.data.size()));
    // Closing flushes what is still buffered, so the check below also sees a failure of the last
    // write, as well as a failed open.
    file.close();
    if (!file) {
        *error = "cannot write " + out.string();
        return false;
    }
    return true;
}

// Calls itself for each subfolder with that item's children as the target. Items are appended, so
// `roots` keeps what it held, and after a failure it may hold some of the folder's items.
bool ReadPackTree(const std::filesystem::path& folder, std::vector<PackItem>* roots,
                  std::string* error) {
    std::error_code code;
    std::vector<std::filesystem::path> names;
    // The error_code overloads report failures through `code` instead of throwing. An error ends
    // the loop, and the check after it tells that apart from a normal end.
    for (std::filesystem::directory_iterator it(folder, code);
         !code && it != std::filesystem::directory_iterator(); it.increment(code)) {
        names.push_back(it->path());
    }
    if (code) {
        *error = "cannot read " + folder.string() + ": " + code.message();
        return false;
    }
    // Directory iteration has no defined order; sorting gives the same item order on each run.
    std::sort(names.begin(), names.end());
    for (const auto& path : names) {
        struct stat info {};
        // stat follows symbolic links: a link is packed as what it points to, and a dangling one
        // fails the whole read.
        if (::stat(path.c_str(), &info) != 0) {
            *error = "cannot read " + path.string();
            return false;
        }
        PackItem item;
        item.name = path.filename().string();
        item.last_write_time = win::FileTimeFromUnix(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
        if (S_ISDIR(info.st_mode)) {
            item.directory = true;
            if (!ReadPackTree(path, &item.children, error)) return false;
        } else if (S_ISREG(info.st_mode)) {
            std::ifstream in(path, std::ios::binary);
            item.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (!in.good() && !in.eof()) {
                *error = "cannot read " + path.string();
                return false;
            }
        } else {
            // Entries that are neither folders nor regular files, such as sockets and pipes, are
            // left out without an error.
            continue;
        }
        roots->push_back(std::move(item));
    }
    return true;
}

// When folders match, the one already in `into` keeps its spelling and write time: "data" merged
// into "Data" stays "Data". A failure can leave `into` partly merged.
bool MergePackTrees(std::vector<PackItem> from, std::vector<PackItem>* into, std::string* error) {
    const auto same_name = [](const std::string& a, const std::string& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            // toupper is undefined for negative values other than EOF, and bytes of non-ASCII
            // names may be negative as plain char, hence the casts.
            return std::toupper(static_cast<unsigned char>(x)) ==
                   std::toupper(static_cast<unsigned char>(y));
        });
    };
    for (PackItem& item : from) {
        const auto match = std::find_if(into->begin(), into->end(), [&](const PackItem& existing) {
            return same_name(existing.name, item.name);
        });
        if (match == into->end()) {
            into->push_back(std::move(item));
        } else if (match->directory && item.directory) {
            if (!MergePackTrees(std::move(item.children), &match->children, error)) return false;
        } else {
            *error = "two sources hold " + item.name;
            return false;
        }
    }
    // Sorts by bytes, so upper-case ASCII comes before lower case. Only levels that took part in a
    // merge are sorted; a folder moved over whole keeps its order.
    std::sort(into->begin(), into->end(),
              [](const PackItem& a, const PackItem& b) { return a.name < b.name; });
    return true;
}

}  // namespace tools
