// Reading picture recipes and drawing them.
#include "tools/picture_recipe.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "tools/recipe_lines.h"

namespace tools {
namespace {

// Turns a picture recipe into a canvas in one pass over its split lines. For each line a Words
// reader hands out the arguments in order and keeps the first failure; the drawing call is made
// when that reader reports no error, and the first failing line ends the run without a picture.
// The canvas and the current origin carry over from line to line, so the order of commands decides
// both what is covered and where it lands.
constexpr int kMaxSide = 4096;
constexpr double kMaxPosition = 65536;

std::optional<Rgba> ParseColour(const std::string& word) {
    if ((word.size() != 7 && word.size() != 9) || word[0] != '#') return std::nullopt;
    // Alpha starts at 255 and is overwritten when a fourth pair is present: "#ff8000" fills
    // channels 0 to 2 from offsets 1, 3 and 5 and stays opaque.
    std::uint8_t channels[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; 1 + 2 * i < word.size(); ++i) {
        const char* pair = word.data() + 1 + 2 * i;
        const auto [end, code] = std::from_chars(pair, pair + 2, channels[i], 16);
        // from_chars stops quietly at the first character that is no hex digit, so "1g" would pass
        // as 1 without the end check.
        if (code != std::errc() || end != pair + 2) return std::nullopt;
    }
    return Rgba{channels[0], channels[1], channels[2], channels[3]};
}

// Reads the words of one command in order, remembering the first failure.
class Words {
public:
    // Keeps a reference, so the line must outlive the reader.
    explicit Words(const RecipeLine& line) : line_(line) {}

    double Position() {
        const auto value = Take<double>(ParseRecipeNumber);
        if (value && std::abs(*value) <= kMaxPosition) return *value;
        Fail("expected a position");
        return 0;
    }
    int Whole() {
        const auto value = Take<std::int32_t>(ParseRecipeInteger);
        // The limit also leaves room for the origin: 65536 + 65536 = 131072 still fits an int.
        if (value && std::abs(*value) <= kMaxPosition) return *value;
        Fail("expected a whole number");
        return 0;
    }
    Rgba Colour() {
        const auto value = Take<Rgba>(ParseColour);
        // Like the number readers, returns a stand-by value after a failure so that the caller can
        // read on; it must check Error() before using what it read.
        if (!value) Fail("expected a colour #rrggbb or #rrggbbaa");
        return value.value_or(Rgba{});
    }
    // The remaining words as points "x,y", moved by (dx, dy).
    std::vector<CanvasPoint> Points(double dx, double dy) {
        std::vector<CanvasPoint> points;
        for (; next_ < line_.words.size(); ++next_) {
            const std::string& word = line_.words[next_];
            const std::size_t comma = word.find(',');
            // Without a comma, substr takes the whole word and y stays empty, so the point is
            // refused. "1,2,3" fails too, as "2,3" is not a number. With the origin at (5, 5),
            // "10,20" becomes (15, 25).
            const auto x = ParseRecipeNumber(word.substr(0, comma));
            const auto y = comma == std::string::npos ? std::nullopt
                                                      : ParseRecipeNumber(word.substr(comma + 1));
            if (!x || !y || std::abs(*x) > kMaxPosition || std::abs(*y) > kMaxPosition) {
                Fail("expected a point x,y");
            } else {
                points.push_back({*x + dx, *y + dy});
            }
        }
        return points;
    }
    std::string Word() { return next_ < line_.words.size() ? line_.words[next_++] : ""; }
    void Fail(std::string_view message) {
        // Later failures are often consequences of the first, so they do not replace it.
        if (error_.empty()) error_ = RecipeError(line_, message);
    }
    // The first failure, or "too many words" when words are left over.
    std::string Error() {
        // Call this after the last argument has been read: words not yet taken count as left over,
        // and the failure recorded for them stays.
        if (error_.empty() && next_ < line_.words.size()) Fail("too many words");
        return error_;
    }

private:
    template <typename T, typename Parser>
    std::optional<T> Take(Parser parse) {
        // A missing word gives the same empty result as a malformed one, so both get the caller's
        // message.
        if (next_ >= line_.words.size()) return std::nullopt;
        return parse(line_.words[next_++]);
    }

    const RecipeLine& line_;
    // Word 0 is the command itself.
    std::size_t next_ = 1;
    std::string error_;
};

}  // namespace

std::optional<PictureCanvas> DrawPictureRecipe(std::string_view text, std::string& error) {
    std::vector<RecipeLine> lines;
    if (!SplitRecipe(text, &lines, error)) return std::nullopt;
    // Later commands use the canvas without testing it, which relies on this check: the first line
    // either creates the canvas or ends the run. SplitRecipe keeps no line without words, so
    // words[0] exists.
    if (lines.empty() || lines[0].words[0] != "size") {
        error =
            lines.empty() ? "the recipe is empty" : RecipeError(lines[0], "expected size first");
        return std::nullopt;
    }
    std::optional<PictureCanvas> canvas;
    int origin_x = 0, origin_y = 0;
    for (const RecipeLine& line : lines) {
        Words in(line);
        const std::string& command = line.words[0];
        if (command == "size") {
            // Separate declarators are evaluated left to right. Reading the words inside a call's
            // argument list would leave their order unspecified and could swap them.
            const int width = in.Whole(), height = in.Whole();
            if (canvas) in.Fail("size given twice");
            // After a failed Whole() the value is 0 and this test holds as well, but the earlier
            // message is kept.
            if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
                in.Fail("size must be 1 to 4096 pixels a side");
            }
            if (in.Error().empty()) canvas.emplace(width, height);
        } else if (command == "origin") {
            // Replaces the former origin rather than adding to it: after "origin 10 10" and
            // "origin 5 0" the offset is (5, 0).
            origin_x = in.Whole();
            origin_y = in.Whole();
        } else if (command == "fill") {
            const Rgba colour = in.Colour();
            if (in.Error().empty()) canvas->Fill(colour);
        } else if (command == "copy") {
            const int x = in.Whole(), y = in.Whole(), w = in.Whole(), h = in.Whole();
            const int to_x = in.Whole(), to_y = in.Whole();
            if (in.Error().empty()) {
                canvas->Copy(x + origin_x, y + origin_y, w, h, to_x + origin_x, to_y + origin_y);
            }
        } else if (command == "box") {
            const int x = in.Whole(), y = in.Whole(), w = in.Whole(), h = in.Whole();
            const Rgba colour = in.Colour();
            if (in.Error().empty()) canvas->Box(x + origin_x, y + origin_y, w, h, colour);
        } else if (command == "frame") {
            const int x = in.Whole(), y = in.Whole(), w = in.Whole(), h = in.Whole();
            const int thickness = in.Whole();
            const Rgba colour = in.Colour();
            if (in.Error().empty())
                canvas->Frame(x + origin_x, y + origin_y, w, h, thickness, colour);
        } else if (command == "gradient") {
            const int x = in.Whole(), y = in.Whole(), w = in.Whole(), h = in.Whole();
            const std::string direction = in.Word();
            const Rgba from = in.Colour(), to = in.Colour();
            // Checked after the colours are read, so a bad colour is reported ahead of a bad
            // direction. A missing direction makes Word() take the first colour, and the reader
            // then runs out of colours.
            if (direction != "horizontal" && direction != "vertical") {
                in.Fail("expected horizontal or vertical");
            }
            if (in.Error().empty()) {
                canvas->Gradient(x + origin_x, y + origin_y, w, h,
                                 direction == "horizontal" ? GradientDirection::kHorizontal
                                                           : GradientDirection::kVertical,
                                 from, to);
            }
        } else if (command == "circle") {
            const double cx = in.Position(), cy = in.Position(), radius = in.Position();
            const Rgba colour = in.Colour();
            if (in.Error().empty()) canvas->Circle(cx + origin_x, cy + origin_y, radius, colour);
        } else if (command == "ring") {
            const double cx = in.Position(), cy = in.Position(), radius = in.Position();
            const double thickness = in.Position();
            const Rgba colour = in.Colour();
            if (in.Error().empty()) {
                canvas->Ring(cx + origin_x, cy + origin_y, radius, thickness, colour);
            }
        } else if (command == "polygon") {
            const Rgba colour = in.Colour();
            const std::vector<CanvasPoint> points = in.Points(origin_x, origin_y);
            // Points() leaves out malformed points, so the count can fall short because of one;
            // the message about that point came first and stays.
            if (points.size() < 3) in.Fail("a polygon needs at least 3 points");
            if (in.Error().empty()) canvas->Polygon(points, colour);
        } else if (command == "outline") {
            const double thickness = in.Position();
            const Rgba colour = in.Colour();
            const std::vector<CanvasPoint> points = in.Points(origin_x, origin_y);
            if (points.size() < 2) in.Fail("an outline needs at least 2 points");
            if (in.Error().empty()) canvas->Outline(points, thickness, colour);
        } else {
            in.Fail("unknown command " + command);
        }
        // Catches failures from every branch, including origin and unknown commands, which do not
        // ask for the error themselves.
        if (std::string failure = in.Error(); !failure.empty()) {
            error = std::move(failure);
            return std::nullopt;
        }
    }
    return canvas;
}

}  // namespace tools
