// The effect file reader and the effect object.
#include "platform/gpu/effect.h"

#include <strings.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>

#include "platform/gpu/backend.h"
#include "platform/win/debug_output.h"

namespace gpu {
namespace {

// Reads a text description of techniques, passes, states, parameters and shader sources, then
// compiles it and plays it on a device. Effect::Create has EffectParser fill the new object's
// vectors, then Compile builds a program for each pass. Drawing runs Begin, BeginPass, EndPass,
// End: Begin notes the device's current states, BeginPass sets the pass's own and hands over a
// program with the address of the parameter list, and End restores the noted values. The setters
// write into that same list. Variant parameters also become #define lines, so a changed value can
// select or compile another program.
struct Named {
    const char* name;
    std::uint32_t value;
};

// Names accepted after the "state" keyword. A name missing from this table is a parse error, so
// supporting another state in effect files starts with a row here.
constexpr Named kRenderStates[] = {
    {"ZEnable", kRsZEnable},
    {"FillMode", kRsFillMode},
    {"ShadeMode", kRsShadeMode},
    {"ZWriteEnable", kRsZWriteEnable},
    {"AlphaTestEnable", kRsAlphaTestEnable},
    {"SrcBlend", kRsSrcBlend},
    {"DestBlend", kRsDestBlend},
    {"CullMode", kRsCullMode},
    {"ZFunc", kRsZFunc},
    {"AlphaRef", kRsAlphaRef},
    {"AlphaFunc", kRsAlphaFunc},
    {"AlphaBlendEnable", kRsAlphaBlendEnable},
    {"FogEnable", kRsFogEnable},
    {"SpecularEnable", kRsSpecularEnable},
    {"StencilEnable", kRsStencilEnable},
    {"StencilFail", kRsStencilFail},
    {"StencilZFail", kRsStencilZFail},
    {"StencilPass", kRsStencilPass},
    {"StencilFunc", kRsStencilFunc},
    {"StencilRef", kRsStencilRef},
    {"StencilMask", kRsStencilMask},
    {"StencilWriteMask", kRsStencilWriteMask},
    {"TextureFactor", kRsTextureFactor},
    {"Lighting", kRsLighting},
    {"Ambient", kRsAmbient},
    {"ColorWriteEnable", kRsColorWriteEnable},
    {"BlendOp", kRsBlendOp},
    {"ScissorTestEnable", kRsScissorTestEnable},
    {"SeparateAlphaBlendEnable", kRsSeparateAlphaBlendEnable},
    {"SrcBlendAlpha", kRsSrcBlendAlpha},
    {"DestBlendAlpha", kRsDestBlendAlpha},
    {"BlendOpAlpha", kRsBlendOpAlpha},
    {"BlendFactor", kRsBlendFactor},
};

// Kept apart from the render states because the keyword on the line, "sampler" or "state", decides
// which table is searched.
constexpr Named kSamplerStates[] = {
    {"AddressU", kSampAddressU},   {"AddressV", kSampAddressV},
    {"AddressW", kSampAddressW},   {"BorderColor", kSampBorderColor},
    {"MagFilter", kSampMagFilter}, {"MinFilter", kSampMinFilter},
    {"MipFilter", kSampMipFilter}, {"MaxAnisotropy", kSampMaxAnisotropy},
};

// Value names, good for every state (the numbers do not clash where a name
// could be meant for two states).
constexpr Named kValues[] = {
    {"false", 0},
    {"true", 1},
    {"Zero", kBlendZero},
    {"One", kBlendOne},
    {"SrcColor", kBlendSrcColor},
    {"InvSrcColor", kBlendInvSrcColor},
    {"SrcAlpha", kBlendSrcAlpha},
    {"InvSrcAlpha", kBlendInvSrcAlpha},
    {"DestAlpha", kBlendDestAlpha},
    {"InvDestAlpha", kBlendInvDestAlpha},
    {"DestColor", kBlendDestColor},
    {"InvDestColor", kBlendInvDestColor},
    {"SrcAlphaSat", kBlendSrcAlphaSat},
    {"BlendFactor", kBlendBlendFactor},
    {"InvBlendFactor", kBlendInvBlendFactor},
    {"Add", kBlendOpAdd},
    {"Subtract", kBlendOpSubtract},
    {"RevSubtract", kBlendOpRevSubtract},
    {"Min", kBlendOpMin},
    {"Max", kBlendOpMax},
    {"Never", kCmpNever},
    {"Less", kCmpLess},
    {"Equal", kCmpEqual},
    {"LessEqual", kCmpLessEqual},
    {"Greater", kCmpGreater},
    {"NotEqual", kCmpNotEqual},
    {"GreaterEqual", kCmpGreaterEqual},
    {"Always", kCmpAlways},
    {"Keep", kStencilOpKeep},
    {"Replace", kStencilOpReplace},
    {"IncrSat", kStencilOpIncrSat},
    {"DecrSat", kStencilOpDecrSat},
    {"Invert", kStencilOpInvert},
    {"Incr", kStencilOpIncr},
    {"Decr", kStencilOpDecr},
    {"None", kCullNone},
    {"CW", kCullCw},
    {"CCW", kCullCcw},
    {"Wrap", kTAddressWrap},
    {"Mirror", kTAddressMirror},
    {"Clamp", kTAddressClamp},
    {"Border", kTAddressBorder},
    {"Point", kTexFPoint},
    {"Linear", kTexFLinear},
    {"Anisotropic", kTexFAnisotropic},
    {"Solid", kFillSolid},
    {"Wireframe", kFillWireframe},
};

// Linear search that ignores case; the first match wins. On a miss `out` is left untouched, so
// ParseValue can go on to other readings of the word.
bool Lookup(const Named* table, std::size_t count, const std::string& name, std::uint32_t* out) {
    for (std::size_t i = 0; i < count; ++i) {
        if (strcasecmp(table[i].name, name.c_str()) == 0) {
            *out = table[i].value;
            return true;
        }
    }
    return false;
}

// Tries the names first and a number last. Base 0 lets the prefix choose the radix: "0x10" is 16,
// "010" is 8 and "10" is 10.
bool ParseValue(const std::string& text, std::uint32_t* out) {
    if (Lookup(kValues, std::size(kValues), text, out)) return true;
    // Filters "None" is 0 for samplers but cull None is 1: samplers say "NoFilter".
    if (strcasecmp(text.c_str(), "NoFilter") == 0) {
        *out = kTexFNone;
        return true;
    }
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    // Empty text would otherwise pass as 0, since strtoull then stops right at the terminator.
    // "-1" wraps to the largest 64-bit number and fails the range test.
    if (text.empty() || *end != '\0' || v > 0xFFFFFFFFull) return false;
    *out = std::uint32_t(v);
    return true;
}

// Shape of a declared type. Rows times columns times the array size gives the number of floats a
// parameter stores, so float4x4 with 3 elements takes 48.
struct TypeInfo {
    const char* name;
    ShaderConstant::Kind kind;
    std::uint32_t rows, columns;
};

// Matched with exact case, unlike state names. "bool" shares the integer kind, and the 1 by 1
// shape of "texture" goes unused for storage because textures get no values.
constexpr TypeInfo kTypes[] = {
    {"float", ShaderConstant::Kind::kFloat, 1, 1},
    {"float2", ShaderConstant::Kind::kFloat, 1, 2},
    {"float3", ShaderConstant::Kind::kFloat, 1, 3},
    {"float4", ShaderConstant::Kind::kFloat, 1, 4},
    {"float3x3", ShaderConstant::Kind::kFloat, 3, 3},
    {"float4x4", ShaderConstant::Kind::kFloat, 4, 4},
    {"int", ShaderConstant::Kind::kInt, 1, 1},
    {"bool", ShaderConstant::Kind::kInt, 1, 1},
    {"texture", ShaderConstant::Kind::kTexture, 1, 1},
};

// Strips '\r' as well, so lines from a file with CRLF endings compare equal to a closing tag. A
// blank line yields an empty string.
std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

}  // namespace

// Reads the text format line by line; collects every error with its line.
class EffectParser {
public:
    // Splits the whole source up front, so that ReadBlock can run ahead through the lines and step
    // back to report an error. A null or empty name shows as "effect" in messages.
    EffectParser(Effect* effect, const std::string& source, const char* name)
        : effect_(effect), name_(name && *name ? name : "effect") {
        std::istringstream in(source);
        for (std::string line; std::getline(in, line);) lines_.push_back(line);
    }

    // Dispatches on the first word of a line. Most errors are collected and reading goes on, so
    // one run reports several. The position is the member line_, not a local, because ReadBlock
    // moves it past a program's body and the loop then resumes after the closing tag.
    bool Parse(std::string* errors) {
        bool header = false;
        for (line_ = 0; line_ < lines_.size(); ++line_) {
            std::string text = lines_[line_];
            // Comments are cut from this copy only. ReadBlock takes its text from lines_, so "//"
            // inside a shader reaches the compiler unchanged.
            const auto comment = text.find("//");
            if (comment != std::string::npos) text.resize(comment);
            const auto words = Words(text);
            if (words.empty()) continue;
            if (!header) {
                if (words.size() != 2 || words[0] != "effect" || words[1] != "1") {
                    Error("the file must begin with \"effect 1\"");
                    // Without the stop, each later line would fail the same header test and add
                    // its own message.
                    break;
                }
                header = true;
                continue;
            }
            const std::string& key = words[0];
            if (key == "shader")
                ParseShader(words);
            else if (key == "parameter")
                ParseParameter(words, text);
            else if (key == "variant")
                ParseVariant(words);
            else if (key == "technique")
                ParseTechnique(words);
            else if (key == "pass")
                ParsePass(words);
            else if (key == "state")
                ParseState(words, false);
            else if (key == "sampler")
                ParseState(words, true);
            else if (key == "vertex" || key == "fragment")
                ParseProgram(words);
            else
                Error("unknown keyword '" + key + "'");
        }
        // A wrong header has already been reported, so this covers files holding nothing but blank
        // lines and comments.
        if (!header && errors_.empty()) Error("the file is empty");
        if (errors_.empty() && effect_->techniques_.empty()) Error("no technique");
        // Completeness can be judged only once the whole file is read, as a pass may receive its
        // programs on any later line. The line number in these messages therefore lies beyond the
        // last line.
        for (const auto& t : effect_->techniques_) {
            if (t.passes.empty()) Error("technique '" + t.name + "' has no pass");
            for (const auto& p : t.passes)
                if (p.vertex.empty() || p.fragment.empty())
                    Error("pass '" + p.name + "' of technique '" + t.name +
                          "' lacks a vertex or fragment program");
        }
        *errors = errors_;
        return errors_.empty();
    }

private:
    // line_ counts from zero while messages count from one. Any text added here makes Parse fail,
    // since success is judged by errors_ being empty.
    void Error(const std::string& text) {
        errors_ += name_ + "(" + std::to_string(line_ + 1) + "): error: " + text + "\n";
    }

    // Reads the lines after a "<<TAG" up to the line holding TAG alone.
    bool ReadBlock(const std::string& opener, std::string* out) {
        // Three characters is the least that leaves a tag after "<<"; an empty tag would be closed
        // by the first blank line.
        if (opener.size() < 3 || opener.compare(0, 2, "<<") != 0) {
            Error("a program is written as <<TAG ... TAG");
            return false;
        }
        const std::string tag = opener.substr(2);
        const std::size_t start = line_;
        for (++line_; line_ < lines_.size(); ++line_) {
            // The tag may be indented but must stand alone on its line; a longer line that merely
            // contains it is program text.
            if (Trim(lines_[line_]) == tag) return true;
            *out += lines_[line_] + "\n";
        }
        // Goes back so the message names the line that opened the block, then jumps to the end so
        // that Parse does not read the unfinished program as keywords.
        line_ = start;
        Error("no closing '" + tag + "'");
        line_ = lines_.size();
        return false;
    }

    void ParseShader(const std::vector<std::string>& words) {
        if (words.size() != 3) return Error("usage: shader <name> <<TAG");
        std::string text;
        // Kept only when the block was closed. Names are not checked for repeats; ParseProgram
        // takes the first match.
        if (ReadBlock(words[2], &text)) shaders_.emplace_back(words[1], text);
    }

    // Gets the line both as words and as text, since values after '=' may be separated by commas,
    // spaces or both. The parameter joins the effect only as the last step, so a faulty line adds
    // nothing.
    void ParseParameter(const std::vector<std::string>& words, const std::string& text) {
        if (words.size() < 3) return Error("usage: parameter <type> <name> [= values]");
        const TypeInfo* type = nullptr;
        for (const TypeInfo& t : kTypes)
            if (words[1] == t.name) type = &t;
        if (!type) return Error("unknown parameter type '" + words[1] + "'");
        ShaderConstant c;
        c.kind = type->kind;
        c.rows = type->rows;
        c.columns = type->columns;
        std::string name = words[2];
        const auto bracket = name.find('[');
        if (bracket != std::string::npos) {
            const auto close = name.find(']', bracket);
            // A missing ']' counts as 0 and is refused together with non-numeric sizes, which atoi
            // also turns into 0. "m[64]" gives 64.
            const int count =
                close == std::string::npos
                    ? 0
                    : std::atoi(name.substr(bracket + 1, close - bracket - 1).c_str());
            if (count <= 0 || count > 1024) return Error("bad array size in '" + name + "'");
            c.count = std::uint32_t(count);
            name.resize(bracket);
        }
        // Tested after the bracket is cut off, so "m" and "m[4]" count as the same name. Variants
        // live in the same list and clash too.
        if (effect_->Find(name.c_str())) return Error("parameter '" + name + "' is declared twice");
        c.name = name;
        if (c.kind != ShaderConstant::Kind::kTexture)
            c.values.assign(std::size_t(c.rows) * c.columns * c.count, 0.0f);
        const auto equals = text.find('=');
        if (equals != std::string::npos) {
            if (c.kind == ShaderConstant::Kind::kTexture) return Error("a texture has no value");
            std::string list = text.substr(equals + 1);
            std::replace(list.begin(), list.end(), ',', ' ');
            std::size_t i = 0;
            for (const std::string& v : Words(list)) {
                char* end = nullptr;
                const float f = std::strtof(v.c_str(), &end);
                if (*end != '\0') return Error("bad value '" + v + "'");
                // Too many values is an error, too few is not: "float4 c = 1, 2" stores 1, 2, 0, 0
                // because the list was filled with zeros.
                if (i == c.values.size()) return Error("too many values for '" + name + "'");
                c.values[i++] = f;
            }
        }
        effect_->parameters_.push_back(std::move(c));
    }

    // "variant <name> = <int>": an int parameter the programs see as the
    // macro <name>.
    void ParseVariant(const std::vector<std::string>& words) {
        // The "=" must stand as a word of its own, so spaces are required around it, unlike in a
        // parameter line.
        if (words.size() != 4 || words[2] != "=") return Error("usage: variant <name> = <integer>");
        const std::string& name = words[1];
        if (effect_->Find(name.c_str())) return Error("parameter '" + name + "' is declared twice");
        char* end = nullptr;
        const long value = std::strtol(words[3].c_str(), &end, 0);
        // long can be wider than 32 bits, so the range is tested here before VariantKey later
        // narrows the value to int32.
        if (words[3].empty() || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
            return Error("bad value '" + words[3] + "'");
        ShaderConstant c;
        c.kind = ShaderConstant::Kind::kInt;
        c.name = name;
        c.values.assign(1, float(value));
        // Taken before the push, so it is the index of the new entry. An index stays good when
        // parameters_ grows and moves its elements; a pointer would not.
        effect_->variants_.push_back(effect_->parameters_.size());
        effect_->parameters_.push_back(std::move(c));
    }

    void ParseTechnique(const std::vector<std::string>& words) {
        if (words.size() != 2) return Error("usage: technique <name>");
        // Compared without case because SetTechnique looks names up that way; two names differing
        // only in case could not both be reached.
        for (const auto& t : effect_->techniques_)
            if (strcasecmp(t.name.c_str(), words[1].c_str()) == 0)
                return Error("technique '" + words[1] + "' is declared twice");
        effect_->techniques_.push_back({words[1], {}});
    }

    // Yields the newest pass of the newest technique, or reports an error and returns null. A
    // technique that has no pass yet does not fall back to the one before it. The pointer is good
    // only until another pass or technique is added.
    Effect::Pass* CurrentPass() {
        if (effect_->techniques_.empty() || effect_->techniques_.back().passes.empty()) {
            Error("states and programs belong to a pass");
            return nullptr;
        }
        return &effect_->techniques_.back().passes.back();
    }

    void ParsePass(const std::vector<std::string>& words) {
        if (words.size() != 2) return Error("usage: pass <name>");
        if (effect_->techniques_.empty()) return Error("a pass belongs to a technique");
        // The program stays null until Effect::Compile fills it in.
        effect_->techniques_.back().passes.push_back({words[1], {}, {}, {}, nullptr, {}});
    }

    void ParseState(const std::vector<std::string>& words, bool sampler) {
        Effect::Pass* pass = CurrentPass();
        if (!pass) return;
        // Index of the state's name among the words: 1 in "state ZEnable true", 2 in "sampler 0
        // MinFilter Linear". The value follows it.
        const std::size_t base = sampler ? 2 : 1;
        if (words.size() != base + 2)
            return Error(sampler ? "usage: sampler <n> <state> <value>"
                                 : "usage: state <state> <value>");
        Effect::StateSetting s;
        s.sampler = sampler;
        if (sampler) {
            char* end = nullptr;
            const long index = std::strtol(words[1].c_str(), &end, 10);
            // The upper bound matters beyond parsing, as Begin uses this number to index the
            // device's sampler states directly.
            if (*end != '\0' || index < 0 || index >= long(kMaxSamplers))
                return Error("bad sampler number '" + words[1] + "'");
            s.index = std::uint32_t(index);
        }
        const bool known =
            sampler ? Lookup(kSamplerStates, std::size(kSamplerStates), words[base], &s.state)
                    : Lookup(kRenderStates, std::size(kRenderStates), words[base], &s.state);
        if (!known)
            return Error(std::string("unknown ") + (sampler ? "sampler" : "render") + " state '" +
                         words[base] + "'");
        if (!ParseValue(words[base + 1], &s.value))
            return Error("bad value '" + words[base + 1] + "' for '" + words[base] + "'");
        pass->states.push_back(s);
    }

    void ParseProgram(const std::vector<std::string>& words) {
        Effect::Pass* pass = CurrentPass();
        if (!pass) return;
        // Parse calls this for "vertex" and "fragment" only, so anything else here means fragment.
        std::string* target = words[0] == "vertex" ? &pass->vertex : &pass->fragment;
        if (words.size() == 3 && words[1] == "use") {
            // Searches the shaders read so far, so a shared shader must appear in the file before
            // the pass that uses it. The text is copied into the pass.
            for (const auto& [name, text] : shaders_)
                if (name == words[2]) {
                    *target = text;
                    return;
                }
            return Error("no shader named '" + words[2] + "'");
        }
        if (words.size() != 2)
            return Error("usage: " + words[0] + " <<TAG or " + words[0] + " use <name>");
        ReadBlock(words[1], target);
    }

    Effect* effect_;
    std::string name_;
    std::vector<std::string> lines_;
    // Zero-based current line, shared by Parse, ReadBlock and Error.
    std::size_t line_ = 0;
    std::vector<std::pair<std::string, std::string>> shaders_;
    std::string errors_;
};

Effect::Effect(Device* device) : device_(Ref<Device>::Share(device)) {}

// An effect destroyed between Begin and End still gives the device its saved states back.
Effect::~Effect() {
    if (begun_) End();
}

// Builds the effect completely before handing it out: `*effect` is null on a parse or compile
// failure, and `errors`, when given, is written only then. Both failures return kErrInvalidData;
// the unnamed argument is ignored.
Hresult Effect::Create(Device* device, const void* data, std::uint32_t size,
                       const char* source_name, std::uint32_t, Effect** effect,
                       std::string* errors) {
    if (!device || !data || !effect) return kErrInvalidCall;
    *effect = nullptr;
    Ref<Effect> made(new Effect(device));
    // The length is given explicitly, so the data need not end in a zero byte.
    const std::string source(static_cast<const char*>(data), size);
    std::string messages;
    EffectParser parser(made.Get(), source, source_name);
    // The order matters: Compile runs only after a parse without errors, which ensures that the
    // passes have both programs.
    if (!parser.Parse(&messages) || Failed(made->Compile(&messages, source_name))) {
        if (errors) *errors = messages;
        return kErrInvalidData;
    }
    *effect = made.Detach();
    return kOk;
}

namespace {

// `source` with `defines` put after its "#version" line, which must come
// first.
std::string WithDefines(const std::string& source, const std::string& defines) {
    if (defines.empty()) return source;
    std::size_t insert = 0;
    if (source.rfind("#version", 0) == 0) {
        insert = source.find('\n');
        // Inserts after the newline: for "#version 330" that newline is at index 12, so the
        // defines go in at 13.
        insert = insert == std::string::npos ? source.size() : insert + 1;
    }
    std::string out = source;
    out.insert(insert, defines);
    return out;
}

}  // namespace

// Current variant values in declaration order, cut to integers, so a stored 2.7 counts as 2.
// values[0] exists because ParseVariant gives each variant one value and the setters do not resize
// the list.
std::vector<std::int32_t> Effect::VariantKey() const {
    std::vector<std::int32_t> key;
    key.reserve(variants_.size());
    for (const std::size_t i : variants_) key.push_back(std::int32_t(parameters_[i].values[0]));
    return key;
}

// key[i] belongs to variants_[i], so the key must have an entry for each variant. A variant
// QUALITY with key 2 adds "#define QUALITY 2" to both the vertex and the fragment source.
Hresult Effect::CompileVariant(const Pass& pass, const std::vector<std::int32_t>& key,
                               std::shared_ptr<NativeProgram>* program, std::string* log) {
    std::string defines;
    for (std::size_t i = 0; i < variants_.size(); ++i)
        defines +=
            "#define " + parameters_[variants_[i]].name + " " + std::to_string(key[i]) + "\n";
    return device_->effect_programs().Get(device_->backend(), WithDefines(pass.vertex, defines),
                                          WithDefines(pass.fragment, defines), program, log);
}

// Picks the program for the current variant values: the loaded one when there are no variants or
// they still equal loaded_key_, otherwise one from the pass's own table, compiled at first use.
// That first use can therefore cost a compile in the middle of drawing.
NativeProgram* Effect::ProgramOf(Pass& pass) {
    if (variants_.empty()) return pass.program.get();
    std::vector<std::int32_t> key = VariantKey();
    if (key == loaded_key_) return pass.program.get();
    auto found = pass.variants.find(key);
    if (found == pass.variants.end()) {
        std::shared_ptr<NativeProgram> program;
        std::string log;
        if (Failed(CompileVariant(pass, key, &program, &log))) {
            // The pass draws with the program of the values it loaded with.
            program.reset();
            const std::string text =
                "effect: pass '" + pass.name + "' does not compile for its variant values: " + log;
            win::OutputDebugText(std::wstring(text.begin(), text.end()));
        }
        // A failed compile is stored too, as a null program, so the same values are not compiled
        // and reported again at the next draw. The key can be moved because this is its last use.
        found = pass.variants.emplace(std::move(key), std::move(program)).first;
    }
    return found->second ? found->second.get() : pass.program.get();
}

Hresult Effect::Compile(std::string* errors, const char* source_name) {
    loaded_key_ = VariantKey();
    for (Technique& t : techniques_) {
        for (Pass& p : t.passes) {
            std::string log;
            if (Failed(CompileVariant(p, loaded_key_, &p.program, &log))) {
                *errors += std::string(source_name && *source_name ? source_name : "effect") +
                           ": error: technique '" + t.name + "' pass '" + p.name + "': " + log;
                // The compiler's log may already end its line; this adds a newline only where one
                // is lacking.
                if (errors->empty() || errors->back() != '\n') *errors += "\n";
                return kErrInvalidData;
            }
        }
    }
    return kOk;
}

// Ignores case and keeps the present technique when the name is null or unknown. Begin, BeginPass
// and CommitChanges all read current_, so change it outside a Begin and End pair.
Hresult Effect::SetTechnique(const char* name) {
    for (std::size_t i = 0; i < techniques_.size(); ++i) {
        if (name && strcasecmp(techniques_[i].name.c_str(), name) == 0) {
            current_ = i;
            return kOk;
        }
    }
    return kErrInvalidCall;
}

// Indexing needs at least one technique, which holds because the parser refuses a file without
// any.
const std::string& Effect::technique() const {
    return techniques_[current_].name;
}

bool Effect::HasTechnique(const char* name) const {
    for (const auto& t : techniques_)
        if (name && strcasecmp(t.name.c_str(), name) == 0) return true;
    return false;
}

// True for textures and variants as well, since they share the one parameter list.
bool Effect::HasParameter(const char* name) const {
    return Find(name) != nullptr;
}

// Exact-case lookup, unlike techniques; a null name finds nothing. The list grows only during
// parsing, so pointers into it hold once the effect is made.
ShaderConstant* Effect::Find(const char* name) {
    for (auto& p : parameters_)
        if (name && p.name == name) return &p;
    return nullptr;
}

const ShaderConstant* Effect::Find(const char* name) const {
    for (const auto& p : parameters_)
        if (name && p.name == name) return &p;
    return nullptr;
}

// Copies at most as many floats as the parameter holds: four given to a float3 store three, and
// two given to a float4 leave the last two as they were. A new variant value takes effect at the
// next BeginPass or CommitChanges, where the program is chosen.
Hresult Effect::SetFloatArray(const char* name, const float* values, std::uint32_t count) {
    ShaderConstant* c = Find(name);
    if (!c || !values || c->kind == ShaderConstant::Kind::kTexture) return kErrInvalidCall;
    std::copy_n(values, std::min<std::size_t>(count, c->values.size()), c->values.begin());
    return kOk;
}

// Reads raw 4-byte words, dropping an incomplete last one, so 10 bytes give 2 words. Storage is
// float throughout: an integer parameter has each word converted by value, 3 becoming 3.0, while a
// float parameter takes the bits as they are. memcpy allows data of any alignment.
Hresult Effect::SetValue(const char* name, const void* data, std::uint32_t bytes) {
    ShaderConstant* c = Find(name);
    if (!c || !data || c->kind == ShaderConstant::Kind::kTexture) return kErrInvalidCall;
    const std::size_t words = std::min<std::size_t>(bytes / 4, c->values.size());
    const auto* from = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < words; ++i) {
        if (c->kind == ShaderConstant::Kind::kInt) {
            std::int32_t word;
            std::memcpy(&word, from + i * 4, 4);
            c->values[i] = float(word);
        } else {
            std::memcpy(&c->values[i], from + i * 4, 4);
        }
    }
    return kOk;
}

// Changes the first element only; the rest of a vector or array keeps its values.
Hresult Effect::SetFloat(const char* name, float value) {
    return SetFloatArray(name, &value, 1);
}

Hresult Effect::SetInt(const char* name, std::int32_t value) {
    const float f = float(value);
    return SetFloatArray(name, &f, 1);
}

// Any nonzero value is stored as 1, so a variant set through here sees just 0 or 1.
Hresult Effect::SetBool(const char* name, std::int32_t value) {
    return SetInt(name, value ? 1 : 0);
}

// Reads four floats starting at x, so the components of Vector4 must lie next to each other in
// memory.
Hresult Effect::SetVector(const char* name, const Vector4* value) {
    if (!value) return kErrInvalidCall;
    return SetFloatArray(name, &value->x, 4);
}

Hresult Effect::SetMatrix(const char* name, const Matrix* value) {
    if (!value) return kErrInvalidCall;
    return SetFloatArray(name, &value->m[0][0], 16);
}

// The count is in matrices, 16 floats each: 3 matrices offer 48 floats, of which the parameter
// takes as many as it holds.
Hresult Effect::SetMatrixArray(const char* name, const Matrix* values, std::uint32_t count) {
    if (!values) return kErrInvalidCall;
    return SetFloatArray(name, &values[0].m[0][0], count * 16);
}

// The parameter holds a bare pointer and texture_refs_ keeps the object alive. The new reference
// is taken before old ones are dropped, so setting the same texture again cannot release it in
// between. Null clears the parameter.
Hresult Effect::SetTexture(const char* name, BaseTexture* texture) {
    ShaderConstant* c = Find(name);
    if (!c || c->kind != ShaderConstant::Kind::kTexture) return kErrInvalidCall;
    if (texture) texture_refs_.push_back(Ref<BaseTexture>::Share(texture));
    c->texture = texture;
    // Keep only the references of textures still set.
    std::erase_if(texture_refs_, [this](const Ref<BaseTexture>& ref) {
        // Several parameters may use one texture; its reference goes only when none of them points
        // to it.
        for (const auto& p : parameters_)
            if (p.texture == ref.Get()) return false;
        return true;
    });
    return kOk;
}

// Gives the live values, not a copy, so later setter calls show through the pointer. Null for an
// unknown name or a texture.
const std::vector<float>* Effect::GetValues(const char* name) const {
    const ShaderConstant* c = Find(name);
    return c && c->kind != ShaderConstant::Kind::kTexture ? &c->values : nullptr;
}

// Opens the technique without setting any state; a second Begin before End is refused. With
// kFxDoNotSaveState the saved list stays empty and End has nothing to restore.
Hresult Effect::Begin(std::uint32_t* passes, std::uint32_t flags) {
    if (begun_) return kErrInvalidCall;
    const Technique& t = techniques_[current_];
    if (passes) *passes = std::uint32_t(t.passes.size());
    begun_ = true;
    begin_flags_ = flags;
    saved_.clear();
    if (!(flags & kFxDoNotSaveState)) {
        for (const Pass& p : t.passes) {
            for (const StateSetting& s : p.states) {
                // Copies the target of the setting and swaps in the device's present value. All
                // passes are noted before any is applied, so a state used by two passes is saved
                // twice with the same old value.
                StateSetting old = s;
                const DeviceState& st = device_->state();
                old.value = s.sampler ? st.sampler[s.index][s.state] : st.render[s.state];
                saved_.push_back(old);
            }
        }
    }
    return kOk;
}

void Effect::Apply(Pass& pass) {
    for (const StateSetting& s : pass.states) {
        if (s.sampler)
            device_->SetSamplerState(s.index, s.state, s.value);
        else
            device_->SetRenderState(s.state, s.value);
    }
    device_->SetActiveProgram({ProgramOf(pass), &parameters_});
}

// A pass_ of 0 or more means a pass is open, so passes cannot nest, and Begin must have come
// first.
Hresult Effect::BeginPass(std::uint32_t pass) {
    Technique& t = techniques_[current_];
    if (!begun_ || pass_ >= 0 || pass >= t.passes.size()) return kErrInvalidCall;
    pass_ = std::int32_t(pass);
    Apply(t.passes[pass]);
    return kOk;
}

// Chooses the program again, because a variant set since BeginPass may call for another one. The
// states of the pass are not applied again.
Hresult Effect::CommitChanges() {
    if (pass_ < 0) return kErrInvalidCall;
    device_->SetActiveProgram({ProgramOf(techniques_[current_].passes[pass_]), &parameters_});
    return kOk;
}

// Takes the program off the device but leaves the pass's states in place; they are undone in End.
Hresult Effect::EndPass() {
    if (pass_ < 0) return kErrInvalidCall;
    pass_ = -1;
    device_->SetActiveProgram({});
    return kOk;
}

Hresult Effect::End() {
    if (!begun_) return kErrInvalidCall;
    // Closing a pass left open also removes the effect's program from the device.
    if (pass_ >= 0) EndPass();
    // Restored in reverse, so the value from before Begin wins.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->sampler)
            device_->SetSamplerState(it->index, it->state, it->value);
        else
            device_->SetRenderState(it->state, it->value);
    }
    saved_.clear();
    begun_ = false;
    return kOk;
}

// Losing or resetting the device only flips this flag; programs, parameters and textures are kept
// as they are.
Hresult Effect::OnLostDevice() {
    lost_ = true;
    return kOk;
}

Hresult Effect::OnResetDevice() {
    lost_ = false;
    return kOk;
}

}  // namespace gpu
