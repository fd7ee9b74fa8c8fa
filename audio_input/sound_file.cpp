// Sound file decoding and the sound-driver report.
#include "audio_input/sound_file.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/log.h"
#include "platform/sound/acm.h"
#include "platform/sound/device.h"
#include "platform/win/byte_order.h"
#include "vlib/file_access.h"

namespace sound {
namespace {

// The plain PCM wave header: 12 bytes of RIFF header, a 24-byte format chunk and the 8-byte head
// of the data chunk.
constexpr Dword kWaveHeaderSize = 44;

// At least one byte is requested because calloc may return null for zero bytes, which callers
// would take for running out of memory. Zeroing makes any part a decoder leaves unfilled well
// defined.
void* AllocateZeroed(Dword bytes) {
    return std::calloc(std::max<Dword>(bytes, 1), 1);
}

// Hands a result block to the caller: into the caller's block, or as the new
// block. `owned` is freed when it was copied.
void Deliver(void** data, std::uint8_t* owned, Dword bytes) {
    // A null *data asks for a new block, and ownership passes to the caller. Otherwise the
    // caller's block must have room for `bytes`.
    if (*data == nullptr) {
        *data = owned;
        return;
    }
    std::memcpy(*data, owned, bytes);
    std::free(owned);
}

// Describes the stream to ACM from its first frame header, then converts it all in one call. The
// size returned is ACM's estimate, cut to `limit`; whatever the conversion leaves unfilled stays
// zero.
Dword DecodeMpeg(const char* path, const std::uint8_t* bytes, Dword length, WaveFormat* format,
                 void** data, Dword limit) {
    MpegFrameInfo info;
    if (length < 4 || !ParseMpegFrameHeader(bytes, &info)) return 0;
    MpegLayer3Format source;
    source.wave.format_tag = kWaveFormatMpegLayer3;
    source.wave.channels = info.channels;
    source.wave.samples_per_sec = info.sample_rate;
    // Kilobits per second to bytes per second: 1000 / 8 is 125, so 128 kbit/s gives 16000.
    source.wave.avg_bytes_per_sec = info.kbits * 125;
    source.wave.block_align = 1;
    source.wave.bits_per_sample = 0;
    // The bytes of the fields that follow the basic wave format: id 2, flags 4, block size 2,
    // frames per block 2 and codec delay 2.
    source.wave.extra_size = 12;
    source.id = 1;
    source.flags = 2;
    source.block_size = info.block_size;
    source.frames_per_block = 1;
    source.codec_delay = 1393;

    // An ID3v1 tag fills the last 128 bytes of a file and starts with "TAG"; it is cut off so that
    // it is not decoded as audio.
    if (length >= 128 && std::memcmp(bytes + length - 128, "TAG", 3) == 0) length -= 128;
    const std::uint8_t* stream = bytes + 4;
    // Cutting the tag can leave fewer than 4 bytes, and the unsigned subtraction would then wrap
    // to a huge length.
    const Dword stream_length = length >= 4 ? length - 4 : 0;

    auto fail = [path](AcmResult code) {
        log_printf("%s:ACM Error(%s): %s", "dslib", path, AcmErrorText(code));
        return Dword{0};
    };
    WaveFormat pcm;
    pcm.format_tag = kWaveFormatPcm;
    // Only the PCM tag is fixed here; ACM fills in the matching rate, channels and sample size. 18
    // is the size of the basic wave format structure.
    AcmResult result = AcmFormatSuggest(&source, &pcm, 18, kAcmFormatSuggestTag);
    if (result != kAcmOk) return fail(result);
    AcmStreamPtr acm;
    // The file is converted ahead of playing, so the codec need not keep up with real time.
    result = AcmStreamOpen(&acm, &source, &pcm, kAcmStreamOpenNonRealtime);
    if (result != kAcmOk) return fail(result);
    Dword estimated = 0;
    result = AcmStreamSize(acm.get(), stream_length, &estimated, kAcmStreamSizeSource);
    if (result != kAcmOk) {
        AcmStreamClose(std::move(acm), 0);
        return fail(result);
    }
    auto* block = static_cast<std::uint8_t*>(AllocateZeroed(estimated));
    if (block == nullptr) {
        AcmStreamClose(std::move(acm), 0);
        return 0;
    }
    AcmStreamHeader header;
    header.source = stream;
    header.source_length = stream_length;
    header.destination = block;
    header.destination_length = estimated;
    // Each step runs only if the one before succeeded, but the stream is closed in either case. An
    // error from closing counts only when nothing failed earlier, so the first error is the one
    // logged.
    result = AcmStreamPrepareHeader(acm.get(), &header, 0);
    if (result == kAcmOk) result = AcmStreamConvert(acm.get(), &header, 0);
    if (result == kAcmOk) result = AcmStreamUnprepareHeader(acm.get(), &header, 0);
    const AcmResult closed = AcmStreamClose(std::move(acm), 0);
    if (result == kAcmOk) result = closed;
    if (result != kAcmOk) {
        std::free(block);
        return fail(result);
    }
    // The limit bounds what is reported and copied, not what is converted: a newly handed-over
    // block still has the full estimated length.
    const Dword size = limit != 0 ? std::min(estimated, limit) : estimated;
    if (format != nullptr) *format = pcm;
    // Without `data` the caller wants the size and format only, so the converted block is dropped.
    if (data == nullptr) {
        std::free(block);
    } else {
        Deliver(data, block, size);
    }
    return size;
}

// Null for codes without a text, which DecodeOgg then does not log.
const char* OggOpenErrorText(int code) {
    switch (code) {
        case OV_EVERSION:
            return "Vorbis version mismatch.";
        case OV_EBADHEADER:
            return "Invalid Vorbis bitstream header.";
        case OV_ENOTVORBIS:
            return "Bitstream does not contain any Vorbis data.";
        case OV_EFAULT:
            return "Internal logic fault; indicates a bug or heap/stack corruption.";
        case OV_EREAD:
            return "A read from media returned an error.";
        default:
            return nullptr;
    }
}

// With `data`, the result is the number of bytes really decoded, which may fall short of `limit`;
// without it, the result is the expected size.
Dword DecodeOgg(const char* path, const std::uint8_t* bytes, Dword length, WaveFormat* format,
                void** data, Dword limit) {
    // The callbacks read through this local reader, so the file must be cleared before the
    // function returns.
    MemoryReader reader{bytes, length, 0};
    const ov_callbacks callbacks{mem_read, mem_seek, mem_close, mem_tell};
    OggVorbis_File file;
    const int opened = ov_open_callbacks(&reader, &file, nullptr, 0, callbacks);
    if (opened != 0) {
        if (const char* text = OggOpenErrorText(opened)) {
            log_printf("%s:Ogg/Vorbis Error(%s): %s", "dslib", path, text);
        }
        // Any other refusal leaves nothing open to decode.
        return 0;
    }
    const vorbis_info* info = ov_info(&file, -1);
    // Only mono and stereo are accepted; the format built below depends on that range.
    if (info == nullptr || info->channels < 1 || info->channels > 2) {
        ov_clear(&file);
        return 0;
    }
    const auto channels = static_cast<Word>(info->channels);
    const auto rate = static_cast<Dword>(info->rate);
    WaveFormat pcm;
    pcm.format_tag = kWaveFormatPcm;
    pcm.channels = channels;
    pcm.samples_per_sec = rate;
    pcm.bits_per_sample = 16;
    pcm.block_align = static_cast<Word>(channels * 2);
    pcm.avg_bytes_per_sec = rate * pcm.block_align;
    if (format != nullptr) *format = pcm;

    Dword size = limit;
    // Without a limit the size is that of the whole stream: 44100 stereo samples take 44100 * 2 *
    // 2 = 176400 bytes. A negative total, vorbisfile's error result, counts as 0.
    if (size == 0) {
        const ogg_int64_t total = ov_pcm_total(&file, -1);
        size = total > 0 ? static_cast<Dword>(total * channels * 2) : 0;
    }
    if (data == nullptr) {
        ov_clear(&file);
        return size;
    }
    std::uint8_t* block = static_cast<std::uint8_t*>(*data);
    const bool allocated = block == nullptr;
    if (allocated) block = static_cast<std::uint8_t*>(AllocateZeroed(size));
    if (block == nullptr) {
        ov_clear(&file);
        return 0;
    }
    Dword count = 0;
    int section = 0;
    // ov_read usually returns much less than asked for, so it is called until the block is full.
    // Zero is the end of the stream and a negative value an error; both end the loop and keep what
    // was decoded so far.
    while (count < size) {
        // The trailing arguments ask for little-endian, 16-bit, signed samples, matching the
        // format filled in above.
        const long got =
            ov_read(&file, reinterpret_cast<char*>(block + count),
                    static_cast<int>(std::min<Dword>(size - count, 1u << 30)), 0, 2, 1, &section);
        if (got <= 0) break;
        count += static_cast<Dword>(got);
    }
    // The new block is handed over even when count is 0, so the caller then owns a block despite
    // the zero result.
    if (allocated) *data = block;
    ov_clear(&file);
    return count;
}

// Takes the fields from the fixed offsets of the 44-byte header and the samples from right behind
// it. The result is the limit if one is given, else the data length.
Dword DecodeWave(const std::uint8_t* bytes, Dword length, bool whole_file, WaveFormat* format,
                 void** data, Dword limit) {
    // A file shorter than the header has no usable format.
    if (length < kWaveHeaderSize) return 0;
    const Word channels = win::ReadLe16(bytes + 22);
    const Dword rate = win::ReadLe32(bytes + 24);
    const Word block_align = win::ReadLe16(bytes + 32);
    const Word bits = win::ReadLe16(bytes + 34);
    Dword data_length = win::ReadLe32(bytes + 40);
    const Dword present = length - kWaveHeaderSize;
    // Only a whole file tells how many sample bytes really follow.
    if (whole_file) data_length = std::min(data_length, present);
    const Dword size = limit != 0 ? limit : data_length;
    if (data != nullptr) {
        auto* block = static_cast<std::uint8_t*>(*data);
        const bool allocated = block == nullptr;
        if (allocated) block = static_cast<std::uint8_t*>(AllocateZeroed(size));
        if (block == nullptr) return 0;
        // Bounded by the header's length, the block and the bytes at hand. A limit of 6000 over
        // 4000 bytes of samples copies 4000 and leaves 2000 zero.
        const Dword copy = std::min({data_length, size, present});
        std::memcpy(block, bytes + kWaveHeaderSize, copy);
        // A block allocated here is zeroed already; the caller's block may hold old data behind
        // the copied part.
        if (!allocated && size > copy) std::memset(block + copy, 0, size - copy);
        if (allocated) *data = block;
    }
    if (format != nullptr) {
        format->format_tag = kWaveFormatPcm;
        format->channels = channels;
        format->samples_per_sec = rate;
        // Computed from the two fields instead of read from the header, so it agrees with them: 4
        // * 44100 = 176400.
        format->avg_bytes_per_sec = static_cast<Dword>(block_align) * rate;
        format->block_align = block_align;
        format->bits_per_sample = bits;
        format->extra_size = 0;
    }
    return size;
}

// Scales the samples in place. Sample sizes other than 8 and 16 bits are left unchanged.
void ApplyGain(void* data, Dword bytes, const WaveFormat& format, float gain) {
    if (format.bits_per_sample == 16) {
        auto* p = static_cast<std::uint8_t*>(data);
        // The bound i + 1 < bytes leaves an odd last byte alone instead of reading past the end.
        for (Dword i = 0; i + 1 < bytes; i += 2) {
            const auto sample = static_cast<std::int16_t>(p[i] | p[i + 1] << 8);
            const double scaled = std::trunc(static_cast<double>(sample) * gain);
            // Without the clamp a loud sample would wrap to the opposite sign: 20000 at gain 2 is
            // 40000, stored as 32767.
            const auto value = static_cast<std::int16_t>(std::clamp(scaled, -32768.0, 32767.0));
            p[i] = static_cast<std::uint8_t>(value & 0xFF);
            p[i + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
        }
    } else if (format.bits_per_sample == 8) {
        auto* p = static_cast<std::uint8_t*>(data);
        for (Dword i = 0; i < bytes; ++i) {
            // 8-bit samples are unsigned around 128, so the gain applies to the distance from
            // there: 100 at gain 1.5 becomes 128 - 42 = 86.
            const double scaled = 128.0 + std::trunc((static_cast<double>(p[i]) - 128.0) * gain);
            p[i] = static_cast<std::uint8_t>(std::clamp(scaled, 0.0, 255.0));
        }
    }
}

}  // namespace

void FreeSoundData(void* data) {
    std::free(data);
}

// Reads only as much of the file as the request needs; a read limit of 0 means all of it. Without
// a limit and without `data`, the header is enough to answer for a wave file.
Dword LoadSoundFile(const char* path, WaveFormat* format, void** data, Dword limit, float gain) {
    Dword read_limit = 0;
    if (limit != 0) {
        // A limit of 1000 reads 1044 bytes. Near the top of the 32-bit range the sum would wrap to
        // a tiny number, so the whole file is read instead.
        read_limit = limit > 0xFFFFFFFFu - kWaveHeaderSize ? 0 : limit + kWaveHeaderSize;
    } else if (data == nullptr) {
        read_limit = kWaveHeaderSize;
    }
    const std::optional<std::vector<std::uint8_t>> file = LoadWholeFile(path, read_limit);
    if (!file) return 0;
    return DecodeSoundFile(path, *file, read_limit == 0, format, data, limit, gain);
}

// Picks the decoder by the leading bytes, not the file name, after skipping an ID3v2 tag. Whatever
// is neither MPEG nor Ogg is treated as a wave file.
Dword DecodeSoundFile(const char* name, std::span<const std::uint8_t> file, bool whole,
                      WaveFormat* format, void** data, Dword limit, float gain) {
    const std::uint8_t* bytes = file.data();
    auto length = static_cast<Dword>(file.size());

    if (length >= 10 && std::memcmp(bytes, "ID3", 3) == 0) {
        // The tag length has 7 bits in each of four bytes and leaves out the 10-byte tag header:
        // 0, 0, 2, 1 means 2 * 128 + 1 = 257, so 267 bytes are skipped.
        const Dword tag = 10 + ((bytes[6] & 0x7Fu) << 21 | (bytes[7] & 0x7Fu) << 14 |
                                (bytes[8] & 0x7Fu) << 7 | (bytes[9] & 0x7Fu));
        // A tag that runs past the bytes at hand is not skipped, since `length` would wrap below
        // zero.
        if (tag <= length) {
            bytes += tag;
            length -= tag;
        }
    }

    WaveFormat local_format;
    // ApplyGain needs the sample size even when the caller did not ask for the format.
    WaveFormat* out_format = format != nullptr ? format : &local_format;
    Dword result = 0;
    // An MPEG frame starts with eleven set bits: all of the first byte and the top three of the
    // second.
    if (length >= 2 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0) {
        result = DecodeMpeg(name, bytes, length, out_format, data, limit);
    } else if (length >= 3 && std::memcmp(bytes, "Ogg", 3) == 0) {
        result = DecodeOgg(name, bytes, length, out_format, data, limit);
    } else {
        result = DecodeWave(bytes, length, whole, out_format, data, limit);
    }
    if (result != 0 && gain != 1.0f && data != nullptr && *data != nullptr &&
        out_format->format_tag == kWaveFormatPcm) {
        ApplyGain(*data, result, *out_format, gain);
    }
    return result;
}

Dword LoadSoundFileAll(const char* path, WaveFormat* format, void** data, float gain) {
    return LoadSoundFile(path, format, data, 0, gain);
}

// Counts like fread, in whole items: with 10 bytes left and a size of 4, it copies 2 items and
// moves on by 8.
std::size_t mem_read(void* destination, std::size_t size, std::size_t count, void* reader) {
    auto* r = static_cast<MemoryReader*>(reader);
    if (r == nullptr) return static_cast<std::size_t>(-1);
    if (size == 0 || count == 0 || r->position >= r->size) return 0;
    const std::size_t left = r->size - r->position;
    // Comparing through a division avoids computing size * count before it is known to fit.
    if (count > left / size) count = left / size;
    std::memcpy(destination, r->data + r->position, size * count);
    r->position += static_cast<Dword>(size * count);
    return count;
}

// Returns the new position, not 0 as fseek does; vorbisfile treats only -1 as failure.
int mem_seek(void* reader, std::int64_t offset, int origin) {
    auto* r = static_cast<MemoryReader*>(reader);
    if (r == nullptr) return -1;
    std::int64_t target = 0;
    switch (origin) {
        case SEEK_SET:
            target = offset;
            break;
        case SEEK_CUR:
            target = static_cast<std::int64_t>(r->position) + offset;
            break;
        case SEEK_END:
            target = static_cast<std::int64_t>(r->size) + offset;
            break;
        default:
            target = 0;
            break;
    }
    if (target < 0) return -1;
    // A target beyond the end stops at the end, where mem_read returns 0.
    r->position = static_cast<Dword>(std::min<std::int64_t>(target, r->size));
    return static_cast<int>(r->position);
}

// Frees nothing: the bytes and the reader belong to the code that opened the file.
int mem_close(void* reader) {
    return reader == nullptr ? -1 : 0;
}

// vorbisfile seeks to the end and asks for the position to learn the file's length.
long mem_tell(void* reader) {
    auto* r = static_cast<MemoryReader*>(reader);
    return r == nullptr ? -1 : static_cast<long>(r->position);
}

// Expects four readable bytes whose sync bits the caller has checked. FF FB 90 00 is MPEG-1 layer
// III with bit rate index 9: 128 kbit/s, 44100 Hz, two channels, block size 128 * 144000 / 44100 =
// 417.
bool ParseMpegFrameHeader(const std::uint8_t* header, MpegFrameInfo* info) {
    static constexpr Word kMpeg1[3][16] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    };
    static constexpr Word kMpeg2[2][16] = {
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
    };
    static constexpr Dword kRates[3][3] = {
        {44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    const std::uint8_t b1 = header[1];
    const std::uint8_t b2 = header[2];
    const int version = (b1 & 0x10) == 0 ? 2 : ((b1 & 0x08) != 0 ? 0 : 1);  // 0: MPEG-1
    const int layer_bits = (b1 >> 1) & 3;  // 3: layer I, 2: layer II, 1: layer III
    const int index = b2 >> 4;
    Dword kbits = 0;
    if (version == 0) {
        // Layer bits 3, 2 and 1 select rows 0, 1 and 2. The reserved value 0 would index past the
        // table, so it leaves kbits at 0 and the header is refused.
        if (layer_bits != 0) kbits = kMpeg1[3 - layer_bits][index];
    } else if (version == 1 && layer_bits == 3) {
        kbits = kMpeg2[0][index];
    } else if (version == 2 || layer_bits != 0) {
        kbits = kMpeg2[1][index];
    }
    const int rate_index = (b2 >> 2) & 3;
    const Dword rate = rate_index == 3 ? 0 : kRates[version][rate_index];
    // The first and last columns of the bit rate tables are 0, so those indexes are refused here,
    // as is the reserved rate index 3. This also keeps the division below from dividing by zero.
    if (rate == 0 || kbits == 0) return false;
    info->sample_rate = rate;
    info->channels = (header[3] >> 6) == 3 ? 1 : 2;
    info->kbits = kbits;
    info->block_size = static_cast<Word>(kbits * 144000 / rate);
    return true;
}

const char* AcmErrorText(Dword code) {
    static const char* const kTexts[] = {
        "unspecified error.",         "device ID out of range.",
        "driver failed enable.",      "device already allocated.",
        "device handle is invalid.",  "no device driver present.",
        "memory allocation error.",   "function isn't supported.",
        "error value out of range.",  "invalid flag passed.",
        "invalid parameter passed.",  "handle being used.",
        "specified alias not found.", "bad registry database.",
        "registry key not found.",    "registry read error.",
        "registry write error.",      "registry delete error.",
        "registry value not found.",  "driver does not call DriverCallback.",
        "more data to be returned.",
    };
    // Codes start at 1 and the table at 0, so code 7 reads entry 6, "memory allocation error."
    if (code >= 1 && code <= 21) return kTexts[code - 1];
    switch (code) {
        case 512:
            return "The requested operation cannot be performed.";
        case 513:
            return "busy.";
        case 514:
            return "The stream header specified in pash is currently not prepared.";
        case 515:
            return "The user chose the Cancel button or the Close command on the System menu to "
                   "close the dialog box.";
        default:
            return "unknown error.";
    }
}

std::vector<SoundDriverInfo>& sound_driver_list() {
    static std::vector<SoundDriverInfo> list;
    return list;
}

// Splits the value into four 16-bit parts, highest first: 0x0001000200030000 prints as
// 1.02.03.0000.
void LogDriverVersion(std::uint64_t version) {
    log_printf("Driver Version: %d.%02d.%02d.%04d", static_cast<int>((version >> 48) & 0xFFFF),
               static_cast<int>((version >> 32) & 0xFFFF),
               static_cast<int>((version >> 16) & 0xFFFF), static_cast<int>(version & 0xFFFF));
}

// Enumeration callback: true goes on to the next driver, false ends the search. Entries without a
// GUID and devices that cannot be opened are passed over, so the first one that opens is listed
// and logged.
bool EnumerateSoundDriver(const win::Guid* guid, const char* description, const char* module,
                          void* context) {
    if (guid == nullptr) return true;
    std::unique_ptr<Device> device;
    if (Device::Create(guid, &device) < 0) return true;
    // There are no audio endpoint property stores here: the driver's own
    // facts (the audio library's driver and version) describe the device.
    const DriverFacts facts = GetDriverFacts();
    SoundDriverInfo info;
    info.name = description != nullptr ? description : "";
    info.file = module != nullptr ? module : "";
    // Packed in the layout LogDriverVersion takes apart; the lowest 16 bits stay 0.
    info.version = static_cast<std::uint64_t>(facts.version_major & 0xFFFF) << 48 |
                   static_cast<std::uint64_t>(facts.version_minor & 0xFFFF) << 32 |
                   static_cast<std::uint64_t>(facts.version_patch & 0xFFFF) << 16;
    if (context != nullptr) {
        auto* choice = static_cast<SoundDriverChoice*>(context);
        choice->guid = *guid;
        // The opened device moves to the caller's choice. Without a context it was opened just as
        // a test and closes when this function returns.
        choice->device = std::move(device);
    }
    sound_driver_list().push_back(info);
    log_printf("Sound Driver Name: %s", info.name.c_str());
    if (!info.file.empty()) log_printf("Driver File Name: %s", info.file.c_str());
    LogDriverVersion(info.version);
    return false;
}

}  // namespace sound
