// The diagnostic dump's stream, batches and word wrapping.
#include "battle/diagnostics/dump_writer.h"

#include <bit>
#include <cmath>
#include <limits>
#include <locale>

#include "core/log.h"

namespace vessik::battle::diagnostics {
namespace {

// Gathers dump text in a string stream and passes it on in batches, to the log or to a kept list.
// end_line checks the size only after a full line, so the batches it sends never split one. The
// owner must call flush at the end, because text still in the stream is not handed on by
// destruction.
constexpr std::streamoff kWrapLength = 150;

void write_to_log(const std::string& text) {
    if (log_enabled != 0) log_write_narrow(text.c_str());
}

}  // namespace

void use_classic_numbers(std::ios_base& stream) {
    stream.imbue(std::locale(std::locale(), std::locale::classic(), std::locale::numeric));
}

dump_writer_t::dump_writer_t(dump_sink_t sink) : sink_(sink) {
    use_classic_numbers(stream_);
}

void dump_writer_t::end_line() {
    stream_ << "\r\n";
    if (stream_.tellp() > kBatchLimit) flush();
    // Read after the possible flush, so it is 0 for a fresh batch.
    line_start_ = stream_.tellp();
}

void dump_writer_t::flush() {
    std::string text = stream_.str();
    if (text.empty()) return;
    if (sink_ == dump_sink_t::log)
        write_to_log(text);
    else
        batches_.push_back(std::move(text));
    const std::locale locale = stream_.getloc();
    stream_.str({});
    stream_.clear();
    stream_.imbue(locale);
    line_start_ = 0;
}

std::streamoff dump_writer_t::line_length() {
    return stream_.tellp() - line_start_;
}

void dump_append_word(dump_writer_t& writer, const char* text) {
    if (text == nullptr || *text == '\0') return;
    writer.stream() << ' ' << text;
    if (writer.line_length() > kWrapLength) writer.end_line();
}

double next_double_up(double value) {
    if (std::isnan(value) || std::isinf(value)) return value;
    if (value == 0.0) return std::numeric_limits<double>::denorm_min();
    auto bits = std::bit_cast<std::uint64_t>(value);
    // A negative double's bits grow with its magnitude, so stepping up means subtracting: -1.0
    // moves towards zero, while 1.0 becomes 1 + 2^-52.
    bits = value > 0.0 ? bits + 1 : bits - 1;
    return std::bit_cast<double>(bits);
}

}  // namespace vessik::battle::diagnostics
