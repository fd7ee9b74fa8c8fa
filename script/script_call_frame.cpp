// Names of script call frames.
#include "script/script_call_frame.h"

#include <utility>

#include "platform/win/code_page.h"
#include "platform/win/format.h"
#include "platform/win/path.h"

namespace {

// Derives the names by which a script's label functions are found: a path is reduced to its bare
// file name, that to an identifier, and the identifier is set into a format such as "_%s_jump_".
constexpr std::size_t kNameLimit = 255;

bool IsIdentifierByte(unsigned char byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= 'a' && byte <= 'z') || byte == '_';
}

}  // namespace

// Relies on the field order in the struct: path is filled first, base_name reads the member and
// symbol reads base_name.
ScriptCallFrame::ScriptCallFrame(std::string path_, std::string label_)
    : path(std::move(path_)),
      base_name(ScriptBaseName(path)),
      label(std::move(label_)),
      symbol(ScriptSymbol(base_name)) {}

std::string ScriptBaseName(const std::string& path) {
    std::string name(win::PathFindBaseName(path));
    if (name.size() > kNameLimit) name.resize(kNameLimit);
    return name;
}

std::string ScriptSymbol(const std::string& base_name) {
    std::string symbol;
    symbol.reserve(base_name.size());
    for (std::size_t i = 0; i < base_name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(base_name[i]);
        // A lead byte without its trail byte is an ordinary odd byte.
        if (win::IsLeadByte932(byte) && i + 1 < base_name.size()) {
            // Two underscores for two bytes keep the symbol exactly as long as base_name.
            symbol += "__";
            ++i;
        } else {
            // A leading digit may stay, because the label formats put "_" before the symbol:
            // "01-a" gives "01_a", then "_01_a_jump_".
            symbol += IsIdentifierByte(byte) ? static_cast<char>(byte) : '_';
        }
    }
    return symbol;
}

std::string ScriptLabelFunction(const char* format, const std::string& symbol) {
    std::string name = win::Format(format, symbol.c_str());
    if (name.size() > kNameLimit) name.resize(kNameLimit);
    return name;
}
