// The text stream of the battle's diagnostic output and its way into the
// program's log: numbers in the classic "C" form whatever the global locale,
// lines ending in CR LF, the text handed to the log in batches that end at a
// line end once more than 16383 characters wait, and a word-wrapping
// appender for long lists.
#pragma once

#include <cstdint>
#include <ios>
#include <sstream>
#include <string>
#include <vector>

namespace vessik::battle::diagnostics {

// Gives the stream a copy of the global locale whose numeric category is the
// classic one: no digit grouping, '.' as the decimal point.
void use_classic_numbers(std::ios_base& stream);

// Where the batches of dump text go: the log (log_write_narrow, skipped
// while logging is off), or kept in the writer for its reader.
enum class dump_sink_t { log, kept };

class dump_writer_t {
public:
    explicit dump_writer_t(dump_sink_t sink = dump_sink_t::log);

    std::ostream& stream() { return stream_; }
    // Appends CR LF and starts a new line; hands the text on once the
    // stream holds more than kBatchLimit characters.
    void end_line();
    // Hands what the stream holds to the output (nothing when it is empty)
    // and starts a new empty stream with the same locale.
    void flush();
    // Characters of the current line so far.
    std::streamoff line_length();
    // The batches handed on so far, when the writer keeps them.
    const std::vector<std::string>& batches() const { return batches_; }

    static constexpr std::streamoff kBatchLimit = 16383;

private:
    std::ostringstream stream_;
    std::streamoff line_start_ = 0;
    dump_sink_t sink_;
    std::vector<std::string> batches_;
};

// Appends a space and `text` (nothing for a null or empty text); a line that
// is then longer than 150 characters is ended after that word.
void dump_append_word(dump_writer_t& writer, const char* text);

// The next representable double above `value` (towards +infinity for a
// positive value, towards zero for a negative one); the smallest subnormal
// for either zero. Infinities and NaN stay.
double next_double_up(double value);

}  // namespace vessik::battle::diagnostics
