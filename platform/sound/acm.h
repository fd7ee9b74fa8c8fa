// MPEG audio to PCM conversion shaped after the Audio Compression Manager's
// stream calls: suggest a PCM format, open a stream, estimate the output
// size, prepare a header, convert, unprepare, close. MPEG audio is decoded by
// libmpg123.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/sound/wave_format.h"

namespace sound {

// Result of the conversion calls: 0 success, otherwise a code of the
// multimedia (1..21) or compression-manager (512..515) ranges.
using AcmResult = Dword;
inline constexpr AcmResult kAcmOk = 0;
inline constexpr AcmResult kAcmErrorUnspecified = 1;
inline constexpr AcmResult kAcmErrorNoMemory = 7;
inline constexpr AcmResult kAcmErrorInvalidFlag = 10;
inline constexpr AcmResult kAcmErrorInvalidParam = 11;
inline constexpr AcmResult kAcmErrorNotPossible = 512;
inline constexpr AcmResult kAcmErrorUnprepared = 514;

inline constexpr Dword kAcmFormatSuggestTag = 0x00010000;
inline constexpr Dword kAcmStreamOpenNonRealtime = 0x00000004;
inline constexpr Dword kAcmStreamSizeSource = 0x00000000;

// The MPEG layer III source format: the wave format (extra size 12) and its
// twelve extra bytes.
struct MpegLayer3Format {
    WaveFormat wave;
    Word id = 0;  // 1: MPEG
    Dword flags = 0;
    Word block_size = 0;
    Word frames_per_block = 0;
    Word codec_delay = 0;
};

struct AcmStreamHeader {
    Dword struct_size = 84;
    Dword status = 0;
    const std::uint8_t* source = nullptr;
    Dword source_length = 0;
    Dword source_used = 0;
    std::uint8_t* destination = nullptr;
    Dword destination_length = 0;
    Dword destination_used = 0;
    bool prepared = false;
};

class AcmStream;
struct AcmStreamDeleter {
    void operator()(AcmStream* stream) const;
};
using AcmStreamPtr = std::unique_ptr<AcmStream, AcmStreamDeleter>;

AcmResult AcmFormatSuggest(const MpegLayer3Format* source, WaveFormat* destination,
                           Dword destination_size, Dword flags);
AcmResult AcmStreamOpen(AcmStreamPtr* out, const MpegLayer3Format* source,
                        const WaveFormat* destination, Dword flags);
// Estimated PCM bytes for `source_bytes` bytes of MPEG audio (rounded up to
// whole PCM blocks, with one frame of decoder slack).
AcmResult AcmStreamSize(AcmStream* stream, Dword source_bytes, Dword* destination_bytes,
                        Dword flags);
AcmResult AcmStreamPrepareHeader(AcmStream* stream, AcmStreamHeader* header, Dword flags);
// Decodes the whole source into the destination; destination_used is what
// was produced, the rest of the destination is left as it is.
AcmResult AcmStreamConvert(AcmStream* stream, AcmStreamHeader* header, Dword flags);
AcmResult AcmStreamUnprepareHeader(AcmStream* stream, AcmStreamHeader* header, Dword flags);
AcmResult AcmStreamClose(AcmStreamPtr stream, Dword flags);

}  // namespace sound
