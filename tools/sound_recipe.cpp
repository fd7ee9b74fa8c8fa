// Reading sound recipes and rendering them.
#include "tools/sound_recipe.h"

#include "tools/recipe_lines.h"
#include "tools/sound_synth.h"

namespace tools {
namespace {

// Renders a sound recipe by walking its lines in order. The volume, wave and envelope commands
// change a Tone that is kept between lines, while tone, click and rest append samples at the
// current rate to the one result. Each command's arguments are checked before they are used, and
// the first bad line drops the sound rendered so far.
constexpr double kMaxLengthMs = 60000;

std::optional<Waveform> ParseWaveform(const std::string& word) {
    if (word == "sine") return Waveform::kSine;
    if (word == "square") return Waveform::kSquare;
    if (word == "triangle") return Waveform::kTriangle;
    if (word == "saw") return Waveform::kSaw;
    return std::nullopt;
}

// The numbers after the command word, when there are `least` to `most`.
std::optional<std::vector<double>> Numbers(const RecipeLine& line, std::size_t least,
                                           std::size_t most) {
    // A split line has at least its command word, so the subtraction cannot wrap below zero.
    const std::size_t count = line.words.size() - 1;
    if (count < least || count > most) return std::nullopt;
    std::vector<double> values;
    for (std::size_t i = 1; i < line.words.size(); ++i) {
        const auto value = ParseRecipeNumber(line.words[i]);
        if (!value) return std::nullopt;
        values.push_back(*value);
    }
    return values;
}

bool InRange(double value, double low, double high) {
    return value >= low && value <= high;
}

}  // namespace

std::optional<RenderedSound> RenderSoundRecipe(std::string_view text, std::string& error) {
    std::vector<RecipeLine> lines;
    if (!SplitRecipe(text, &lines, error)) return std::nullopt;
    RenderedSound sound;
    Tone tone;
    // Returns nullopt, so a branch can set the error and leave the function in one statement.
    const auto fail = [&](const RecipeLine& line, std::string_view message) {
        error = RecipeError(line, message);
        return std::nullopt;
    };
    for (const RecipeLine& line : lines) {
        const std::string& command = line.words[0];
        // Handled before the others because its argument is a name, which Numbers would refuse.
        if (command == "wave") {
            const auto waveform =
                line.words.size() == 2 ? ParseWaveform(line.words[1]) : std::nullopt;
            if (!waveform) return fail(line, "expected sine, square, triangle or saw");
            tone.waveform = *waveform;
            continue;
        }
        // Commands other than tone and envelope get one number. An unknown command may fail that
        // count as well, but it still ends in its own message below.
        const std::size_t most = command == "tone" ? 3 : command == "envelope" ? 4 : 1;
        const std::size_t least = command == "tone" ? 2 : most;
        const auto v = Numbers(line, least, most);
        if (command == "rate") {
            // The range is tested first, so the cast to int is in range; 22050.5 becomes 22050,
            // differs and is refused.
            if (!v || !InRange((*v)[0], 8000, 96000) || (*v)[0] != static_cast<int>((*v)[0])) {
                return fail(line, "expected a whole rate of 8000 to 96000");
            }
            // Samples already made were spaced for the old rate and would play at the wrong speed
            // and pitch under a new one.
            if (!sound.samples.empty()) return fail(line, "the rate comes before any sound");
            sound.rate = static_cast<std::uint32_t>((*v)[0]);
        } else if (command == "volume") {
            if (!v || !InRange((*v)[0], 0, 1)) return fail(line, "expected a volume of 0 to 1");
            tone.volume = (*v)[0];
        } else if (command == "envelope") {
            if (!v || !InRange((*v)[0], 0, kMaxLengthMs) || !InRange((*v)[1], 0, kMaxLengthMs) ||
                !InRange((*v)[2], 0, 1) || !InRange((*v)[3], 0, kMaxLengthMs)) {
                return fail(line, "expected attack, decay, sustain 0 to 1 and release");
            }
            tone.envelope = {(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
        } else if (command == "tone") {
            // Samples cannot represent a frequency above half their rate; it would be heard as a
            // lower one. At 22050 the limit is 11025 Hz.
            const double nyquist = sound.rate / 2.0;
            // The test for missing numbers comes first, so the later ones can read v; the end
            // frequency is looked at when three numbers were given.
            if (!v || !InRange((*v)[1], 0, kMaxLengthMs) || (*v)[0] <= 0 || (*v)[0] > nyquist ||
                (v->size() == 3 && ((*v)[2] <= 0 || (*v)[2] > nyquist))) {
                return fail(line, "expected frequencies up to half the rate and a length");
            }
            tone.frequency = (*v)[0];
            tone.length_ms = (*v)[1];
            // Set on every tone, because the Tone is reused: otherwise a plain tone after a sweep
            // would glide to the sweep's end frequency.
            tone.end_frequency = v->size() == 3 ? (*v)[2] : tone.frequency;
            AppendTone(sound.samples, sound.rate, tone);
        } else if (command == "click" || command == "rest") {
            if (!v || !InRange((*v)[0], 0, kMaxLengthMs)) return fail(line, "expected a length");
            if (command == "click") {
                // Takes the current volume, but not the waveform or envelope.
                AppendClick(sound.samples, sound.rate, (*v)[0], tone.volume);
            } else {
                AppendRest(sound.samples, sound.rate, (*v)[0]);
            }
        } else {
            return fail(line, "unknown command " + command);
        }
    }
    return sound;
}

}  // namespace tools
