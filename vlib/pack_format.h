// The pack archive format (all integers little-endian):
//   header (16 bytes): "PAK\0", header size (u16, offset of the info block),
//     reserved (u16), name encoding (u16; 0 code page 932, else UTF-8),
//     major version (u16, must be 0), reserved (u32);
//   info (24 bytes at header size): info size (u32; the packed directory
//     starts at header size + info size), reserved (u32), root count (u32),
//     directory size (u32, inflated), packed directory size (u32),
//     reserved (u32);
//   the directory, one raw deflate stream: records in pre-order, each a
//     52-byte entry followed by its NUL-terminated name (one path
//     component); a directory's children follow it, as many as the low 32
//     bits of its size;
//   the data area: each file's raw deflate stream at its data offset.
// The reader and the pack builder share these definitions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/win/byte_writer.h"
#include "platform/win/file.h"

inline constexpr std::size_t kPackHeaderSize = 16;
inline constexpr std::size_t kPackInfoSize = 24;
inline constexpr std::size_t kPackEntrySize = 52;

struct SPackHeader {
    char magic[4] = {'P', 'A', 'K', '\0'};
    std::uint16_t header_size = kPackHeaderSize;
    std::uint16_t reserved0 = 0;
    std::uint16_t name_encoding = 0;
    std::uint16_t major_version = 0;
    std::uint32_t reserved1 = 0;
};

struct SPackInfo {
    std::uint32_t info_size = kPackInfoSize;
    std::uint32_t reserved0 = 0;
    std::uint32_t root_count = 0;
    std::uint32_t directory_size = 0;
    std::uint32_t packed_directory_size = 0;
    std::uint32_t reserved1 = 0;
};

struct SPackEntry {
    std::uint64_t data_offset = 0;  // from the start of the data area
    std::uint64_t size = 0;         // inflated bytes; children of a directory
    std::uint64_t packed_size = 0;  // stored as 64 bits; reading takes the low 32
    std::uint32_t attributes = 0;   // 0x10: directory
    win::FileTime creation_time;
    win::FileTime last_access_time;
    win::FileTime last_write_time;

    bool is_directory() const { return (attributes & win::kFileAttributeDirectory) != 0; }
    std::uint32_t child_count() const { return static_cast<std::uint32_t>(size); }
    // The bytes an entry read streams from the data area: archives written
    // with garbage in the high dword still read.
    std::uint32_t packed_read_size() const { return static_cast<std::uint32_t>(packed_size); }
};

// Field-by-field (de)serialisation. A record cut short reads its missing
// fields as zeros (the magic as NULs); writing appends the record.
SPackHeader ReadPackHeader(std::span<const std::uint8_t> bytes);
SPackInfo ReadPackInfo(std::span<const std::uint8_t> bytes);
SPackEntry ReadPackEntryRecord(std::span<const std::uint8_t> bytes);
void WritePackHeader(const SPackHeader& header, win::ByteWriter& out);
void WritePackInfo(const SPackInfo& info, win::ByteWriter& out);
void WritePackEntryRecord(const SPackEntry& entry, win::ByteWriter& out);
