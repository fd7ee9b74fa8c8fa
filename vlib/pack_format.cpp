// Little-endian records of the pack archive format.
#include "vlib/pack_format.h"

#include <cstring>

namespace {

std::uint64_t Get(const std::uint8_t* in, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | in[i];
    return value;
}

void Put(std::uint8_t* out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

win::FileTime GetTime(const std::uint8_t* in) {
    return win::FileTime::FromTicks(Get(in, 8));
}

}  // namespace

SPackHeader ReadPackHeader(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* in = bytes.data();
    SPackHeader header;
    std::memcpy(header.magic, in, 4);
    header.header_size = static_cast<std::uint16_t>(Get(in + 4, 2));
    header.reserved0 = static_cast<std::uint16_t>(Get(in + 6, 2));
    header.name_encoding = static_cast<std::uint16_t>(Get(in + 8, 2));
    header.major_version = static_cast<std::uint16_t>(Get(in + 10, 2));
    header.reserved1 = static_cast<std::uint32_t>(Get(in + 12, 4));
    return header;
}

SPackInfo ReadPackInfo(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* in = bytes.data();
    SPackInfo info;
    info.info_size = static_cast<std::uint32_t>(Get(in, 4));
    info.reserved0 = static_cast<std::uint32_t>(Get(in + 4, 4));
    info.root_count = static_cast<std::uint32_t>(Get(in + 8, 4));
    info.directory_size = static_cast<std::uint32_t>(Get(in + 12, 4));
    info.packed_directory_size = static_cast<std::uint32_t>(Get(in + 16, 4));
    info.reserved1 = static_cast<std::uint32_t>(Get(in + 20, 4));
    return info;
}

SPackEntry ReadPackEntryRecord(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* in = bytes.data();
    SPackEntry entry;
    entry.data_offset = Get(in, 8);
    entry.size = Get(in + 8, 8);
    entry.packed_size = Get(in + 16, 8);
    entry.attributes = static_cast<std::uint32_t>(Get(in + 24, 4));
    entry.creation_time = GetTime(in + 28);
    entry.last_access_time = GetTime(in + 36);
    entry.last_write_time = GetTime(in + 44);
    return entry;
}

void WritePackHeader(const SPackHeader& header, std::uint8_t* out) {
    std::memcpy(out, header.magic, 4);
    Put(out + 4, header.header_size, 2);
    Put(out + 6, header.reserved0, 2);
    Put(out + 8, header.name_encoding, 2);
    Put(out + 10, header.major_version, 2);
    Put(out + 12, header.reserved1, 4);
}

void WritePackInfo(const SPackInfo& info, std::uint8_t* out) {
    Put(out, info.info_size, 4);
    Put(out + 4, info.reserved0, 4);
    Put(out + 8, info.root_count, 4);
    Put(out + 12, info.directory_size, 4);
    Put(out + 16, info.packed_directory_size, 4);
    Put(out + 20, info.reserved1, 4);
}

void WritePackEntryRecord(const SPackEntry& entry, std::uint8_t* out) {
    Put(out, entry.data_offset, 8);
    Put(out + 8, entry.size, 8);
    Put(out + 16, entry.packed_size, 8);
    Put(out + 24, entry.attributes, 4);
    Put(out + 28, entry.creation_time.Ticks(), 8);
    Put(out + 36, entry.last_access_time.Ticks(), 8);
    Put(out + 44, entry.last_write_time.Ticks(), 8);
}
