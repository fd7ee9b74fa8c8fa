// Little-endian records of the pack archive format.
#include "vlib/pack_format.h"

#include "platform/win/byte_reader.h"
#include "platform/win/byte_writer.h"

// Converts the three fixed-size pack records between bytes and structs, one field at a time. Each
// reader or writer call moves on by its field's width, so the order of calls is the layout and
// each Read function must stay in step with its Write twin. Values pass through unjudged, reserved
// ones included.
SPackHeader ReadPackHeader(std::span<const std::uint8_t> bytes) {
    win::ByteReader in(bytes);
    SPackHeader header;
    const std::span<const std::uint8_t> magic = in.Bytes(sizeof header.magic);
    // With an empty span there is nothing to index, so the magic becomes four NULs, which cannot
    // match "PAK".
    for (std::size_t i = 0; i < sizeof header.magic; ++i)
        header.magic[i] = magic.empty() ? '\0' : static_cast<char>(magic[i]);
    header.header_size = in.U16();
    header.reserved0 = in.U16();
    header.name_encoding = in.U16();
    header.major_version = in.U16();
    header.reserved1 = in.U32();
    return header;
}

SPackInfo ReadPackInfo(std::span<const std::uint8_t> bytes) {
    win::ByteReader in(bytes);
    SPackInfo info;
    info.info_size = in.U32();
    info.reserved0 = in.U32();
    info.root_count = in.U32();
    info.directory_size = in.U32();
    info.packed_directory_size = in.U32();
    info.reserved1 = in.U32();
    return info;
}

// The fields take 3*8 + 4 + 3*8 = 52 bytes; the times start at byte 28, off 8-byte alignment, so a
// plain struct copy would misread them.
SPackEntry ReadPackEntryRecord(std::span<const std::uint8_t> bytes) {
    win::ByteReader in(bytes);
    SPackEntry entry;
    entry.data_offset = in.U64();
    entry.size = in.U64();
    entry.packed_size = in.U64();
    entry.attributes = in.U32();
    entry.creation_time = win::FileTime::FromTicks(in.U64());
    entry.last_access_time = win::FileTime::FromTicks(in.U64());
    entry.last_write_time = win::FileTime::FromTicks(in.U64());
    return entry;
}

void WritePackHeader(const SPackHeader& header, win::ByteWriter& out) {
    // The fourth byte, normally NUL, is written too, keeping header_size at byte 4.
    out.Bytes(std::span(reinterpret_cast<const std::uint8_t*>(header.magic), 4));
    out.U16(header.header_size);
    out.U16(header.reserved0);
    out.U16(header.name_encoding);
    out.U16(header.major_version);
    out.U32(header.reserved1);
}

void WritePackInfo(const SPackInfo& info, win::ByteWriter& out) {
    out.U32(info.info_size);
    out.U32(info.reserved0);
    out.U32(info.root_count);
    out.U32(info.directory_size);
    out.U32(info.packed_directory_size);
    out.U32(info.reserved1);
}

void WritePackEntryRecord(const SPackEntry& entry, win::ByteWriter& out) {
    out.U64(entry.data_offset);
    out.U64(entry.size);
    out.U64(entry.packed_size);
    out.U32(entry.attributes);
    out.U64(entry.creation_time.Ticks());
    out.U64(entry.last_access_time.Ticks());
    out.U64(entry.last_write_time.Ticks());
}
