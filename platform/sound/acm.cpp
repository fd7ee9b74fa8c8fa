// MPEG audio conversion over libmpg123.
#include "platform/sound/acm.h"

#include <mpg123.h>

#include <algorithm>
#include <mutex>

namespace sound {

// Decodes MPEG audio to 16-bit PCM behind calls shaped like the Windows audio compression
// manager's. A caller asks for a matching PCM format, opens a stream, sizes its output buffer,
// prepares a header, converts block by block, then unprepares the header and closes the stream.
// The stream owns one decoder, which keeps unread data between conversions, so blocks have to
// arrive in order. The header's prepared flag links the prepare, convert and unprepare calls.
class AcmStream {
public:
    AcmStream(const MpegLayer3Format& source, const WaveFormat& destination)
        : source_(source), destination_(destination) {}
    ~AcmStream() {
        if (handle_ != nullptr) mpg123_delete(handle_);
    }
    AcmStream(const AcmStream&) = delete;
    AcmStream& operator=(const AcmStream&) = delete;

    bool Open() {
        static std::once_flag init_once;
        // The library's setup runs once for the whole process, even when several threads open
        // streams at the same time.
        std::call_once(init_once, [] { mpg123_init(); });
        int error = MPG123_OK;
        handle_ = mpg123_new(nullptr, &error);
        if (handle_ == nullptr) return false;
        mpg123_param(handle_, MPG123_FLAGS, MPG123_QUIET, 0.0);
        // Clears the decoder's list of output formats so that the single one added below is the
        // only choice. Otherwise it could deliver a rate or channel count that differs from the
        // destination format.
        mpg123_format_none(handle_);
        const int channels = destination_.channels == 1 ? MPG123_MONO : MPG123_STEREO;
        if (mpg123_format(handle_, static_cast<long>(destination_.samples_per_sec), channels,
                          MPG123_ENC_SIGNED_16) != MPG123_OK) {
            // The handle stays in the object after a failure, and the destructor frees it.
            return false;
        }
        // Feed mode: the decoder reads no file and gets its input from mpg123_feed in
        // AcmStreamConvert.
        return mpg123_open_feed(handle_) == MPG123_OK;
    }

    const MpegLayer3Format& source() const { return source_; }
    const WaveFormat& destination() const { return destination_; }
    mpg123_handle* handle() { return handle_; }

private:
    MpegLayer3Format source_;
    WaveFormat destination_;
    mpg123_handle* handle_ = nullptr;
};

void AcmStreamDeleter::operator()(AcmStream* stream) const {
    delete stream;
}

namespace {

bool ValidSource(const MpegLayer3Format* source) {
    // The byte rate must not be 0 because AcmStreamSize divides by it.
    return source != nullptr && source->wave.format_tag == kWaveFormatMpegLayer3 &&
           (source->wave.channels == 1 || source->wave.channels == 2) &&
           source->wave.samples_per_sec > 0 && source->wave.avg_bytes_per_sec > 0;
}

}  // namespace

AcmResult AcmFormatSuggest(const MpegLayer3Format* source, WaveFormat* destination,
                           Dword destination_size, Dword flags) {
    if (!ValidSource(source) || destination == nullptr || destination_size < 18)
        return kAcmErrorInvalidParam;
    // The destination's format tag is an input here: the caller has to ask for PCM before the
    // other fields are filled in.
    if (flags != kAcmFormatSuggestTag || destination->format_tag != kWaveFormatPcm)
        return kAcmErrorInvalidFlag;
    destination->channels = source->wave.channels;
    destination->samples_per_sec = source->wave.samples_per_sec;
    destination->bits_per_sample = 16;
    // Two bytes per sample and channel, set before the byte rate that uses it. Stereo at 44100 Hz
    // gives 4 and 44100 * 4 = 176400.
    destination->block_align = static_cast<Word>(destination->channels * 2);
    destination->avg_bytes_per_sec = destination->samples_per_sec * destination->block_align;
    destination->extra_size = 0;
    return kAcmOk;
}

AcmResult AcmStreamOpen(AcmStreamPtr* out, const MpegLayer3Format* source,
                        const WaveFormat* destination, Dword) {
    if (out == nullptr || !ValidSource(source) || destination == nullptr)
        return kAcmErrorInvalidParam;
    // Only decoding is offered, with no resampling or channel mixing, so rate and channels must
    // equal the source's.
    if (destination->format_tag != kWaveFormatPcm || destination->bits_per_sample != 16 ||
        destination->channels != source->wave.channels ||
        destination->samples_per_sec != source->wave.samples_per_sec) {
        return kAcmErrorNotPossible;
    }
    // Held locally until opening succeeds, so on failure the stream is freed and the caller's
    // pointer is unchanged.
    AcmStreamPtr stream(new AcmStream(*source, *destination));
    if (!stream->Open()) return kAcmErrorNoMemory;
    *out = std::move(stream);
    return kAcmOk;
}

AcmResult AcmStreamSize(AcmStream* stream, Dword source_bytes, Dword* destination_bytes,
                        Dword flags) {
    if (stream == nullptr || destination_bytes == nullptr) return kAcmErrorInvalidParam;
    if (flags != kAcmStreamSizeSource) return kAcmErrorInvalidFlag;
    const WaveFormat& pcm = stream->destination();
    // Scales by the ratio of the byte rates, in 64 bits so that the product cannot overflow. For
    // 1600 bytes at 16000 bytes/s into 176400 bytes/s: 1600 * 176400 / 16000 = 17640, plus 4608 of
    // stereo slack makes 22248.
    const std::uint64_t estimate = static_cast<std::uint64_t>(source_bytes) *
                                   pcm.avg_bytes_per_sec / stream->source().wave.avg_bytes_per_sec;
    // One frame of 1152 samples of slack for the decoder's rounding.
    const std::uint64_t slack = 1152ull * pcm.block_align;
    std::uint64_t total = estimate + slack;
    // Rounds down to whole sample frames, so a buffer of this size never ends in the middle of
    // one.
    total -= total % pcm.block_align;
    if (total > 0xFFFFFFFFull) return kAcmErrorNotPossible;
    *destination_bytes = static_cast<Dword>(total);
    return kAcmOk;
}

AcmResult AcmStreamPrepareHeader(AcmStream* stream, AcmStreamHeader* header, Dword) {
    if (stream == nullptr || header == nullptr || header->struct_size != 84 ||
        header->source == nullptr || header->destination == nullptr) {
        return kAcmErrorInvalidParam;
    }
    header->prepared = true;
    return kAcmOk;
}

AcmResult AcmStreamConvert(AcmStream* stream, AcmStreamHeader* header, Dword) {
    if (stream == nullptr || header == nullptr) return kAcmErrorInvalidParam;
    if (!header->prepared) return kAcmErrorUnprepared;
    mpg123_handle* handle = stream->handle();
    // Zeroed first, so a failed feed reports that nothing was used or produced.
    header->source_used = 0;
    header->destination_used = 0;
    if (mpg123_feed(handle, header->source, header->source_length) != MPG123_OK)
        return kAcmErrorUnspecified;
    // The decoder copies what it is fed, so the whole source counts as used even if the output
    // does not fit into the destination.
    header->source_used = header->source_length;
    std::size_t produced = 0;
    for (;;) {
        std::size_t bytes = 0;
        const int result = mpg123_read(handle, header->destination + produced,
                                       header->destination_length - produced, &bytes);
        produced += bytes;
        // A new format is announced before its samples, possibly with 0 bytes, and reading must go
        // on. A plain success with 0 bytes ends the loop, which could otherwise spin forever.
        if (result == MPG123_NEW_FORMAT || (result == MPG123_OK && bytes > 0)) {
            // The destination is full. Decoded data that did not fit stays in the decoder and
            // comes out first at the next conversion.
            if (produced >= header->destination_length) break;
            continue;
        }
        break;  // needs more data (the whole source was fed), done, or a stream error
    }
    header->destination_used = static_cast<Dword>(produced);
    return kAcmOk;
}

AcmResult AcmStreamUnprepareHeader(AcmStream* stream, AcmStreamHeader* header, Dword) {
    if (stream == nullptr || header == nullptr) return kAcmErrorInvalidParam;
    if (!header->prepared) return kAcmErrorUnprepared;
    header->prepared = false;
    return kAcmOk;
}

// Taking the pointer by value moves ownership in, so the stream and its decoder are freed when the
// call ends.
AcmResult AcmStreamClose(AcmStreamPtr stream, Dword) {
    return stream == nullptr ? kAcmErrorInvalidParam : kAcmOk;
}

}  // namespace sound
