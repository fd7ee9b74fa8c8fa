// Ogg Vorbis files made on the spot with libvorbisenc (tests and benchmarks).
#pragma once

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace audio_test {

// Encodes `frames` frames of a stereo tone at 44100 Hz with libvorbisenc.
inline std::vector<std::uint8_t> EncodeOgg(long frames) {
    vorbis_info info;
    vorbis_info_init(&info);
    // The mode is chosen by quality (0.4), not by a bit rate, so the size of the result varies
    // with the signal. If libvorbisenc refuses it, the caller gets an empty vector.
    if (vorbis_encode_init_vbr(&info, 2, 44100, 0.4f) != 0) return {};
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    std::vector<std::uint8_t> out;
    ogg_page page;
    auto append = [&out](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    ogg_packet header;
    ogg_packet header_comment;
    ogg_packet header_code;
    vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
    // A Vorbis stream opens with these three packets in this order: identification, comment,
    // codebooks. The flush then closes their page, so that the audio starts on a fresh one, as the
    // format demands.
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &header_comment);
    ogg_stream_packetin(&stream, &header_code);
    while (ogg_stream_flush(&stream, &page) != 0) append(page);
    long written = 0;
    bool done = false;
    while (!done) {
        // For 2500 frames the chunks are 1024, 1024 and 452; the next pass gets 0 and takes the
        // other branch.
        const long chunk = std::min<long>(1024, frames - written);
        if (chunk > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(chunk));
            for (long i = 0; i < chunk; ++i) {
                // The phase comes from the running frame index, so the tone has no jump between
                // chunks. The right channel is its negation, which lets a reader check that the
                // two sum to about zero.
                const float v = 0.3f * std::sin(static_cast<float>(written + i) * 0.05f);
                buffer[0][i] = v;
                buffer[1][i] = -v;
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(chunk));
            written += chunk;
        } else {
            // Zero samples tell libvorbis that the input has ended. Without it no page would carry
            // the end-of-stream mark, and the loop, which stops on that mark alone, would not
            // finish.
            vorbis_analysis_wrote(&dsp, 0);
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    append(page);
                    if (ogg_page_eos(&page)) done = true;
                }
            }
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

}  // namespace audio_test
