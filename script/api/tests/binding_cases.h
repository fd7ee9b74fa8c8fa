// The argument checks every script function makes, as cases made from its
// declared parameters: one argument missing, the first of the wrong type,
// and one too many, each with the binding's error text.
#pragma once

#include <string>
#include <vector>

namespace script_api_testing {

// A function and its parameters: 's' string, 'n' number, 'b' boolean.
struct signature_t {
    const char* name;
    const char* parameters;
};

struct binding_case_t {
    std::string call;
    std::string error;  // without the script position in front
};

inline std::string BindingError(const std::string& name, std::size_t argument,
                                const std::string& given, const std::string& expected) {
    return "error in function '" + name + "'.\n     argument #" + std::to_string(argument) +
           " is '" + given + "'; '" + expected + "' expected.\n";
}

// The error without the position of the chunk that raised it (Lua shortens
// long chunk names there).
inline std::string WithoutPosition(const std::string& error) {
    const std::size_t at = error.find("]:1: ");
    return at == std::string::npos ? error : error.substr(at + 5);
}

inline std::vector<binding_case_t> BindingCases(const signature_t& signature) {
    const std::string name = signature.name;
    const std::string parameters = signature.parameters;
    const auto value = [](char type) -> std::string {
        return type == 's' ? "'s'" : type == 'n' ? "1" : "true";
    };
    const auto expected = [](char type) -> std::string {
        return type == 's' ? "string" : type == 'n' ? "number" : "boolean";
    };
    // The arguments from `first` on, each after a comma.
    const auto rest = [&](std::size_t first, std::size_t end) {
        std::string text;
        for (std::size_t i = first; i < end; ++i) text += ", " + value(parameters[i]);
        return text;
    };
    std::vector<binding_case_t> cases;
    const std::size_t count = parameters.size();
    if (count > 0) {
        const std::string all_but_last =
            count > 1 ? value(parameters[0]) + rest(1, count - 1) : std::string();
        cases.push_back({name + "(" + all_but_last + ")",
                         BindingError(name, count, "[no object]", expected(parameters.back()))});
        cases.push_back({name + "({}" + rest(1, count) + ")",
                         BindingError(name, 1, "table", expected(parameters[0]))});
    }
    const std::string all = count > 0 ? value(parameters[0]) + rest(1, count) + ", " : "";
    cases.push_back(
        {name + "(" + all + "2)", BindingError(name, count + 1, "number", "[no object]")});
    return cases;
}

}  // namespace script_api_testing
