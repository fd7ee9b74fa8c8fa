// The registration of the variable, text and layer families and the binding
// errors of their functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario/layers/scenario_layers.h"
#include "script/api/tests/scenario_api_fixture.h"

namespace {

// Keeps the order of the table, so comparing the result checks the order and the number of
// functions as well as their names.
std::vector<std::string> Names(std::span<const script_function_t> functions) {
    std::vector<std::string> names;
    for (const script_function_t& function : functions) names.push_back(function.name);
    return names;
}

// Reads the family tables directly and needs no script host. A function that is added, removed or
// moved within a family has to be changed in these lists too.
TEST(ScenarioFamiliesTest, FamiliesRegisterTheirFunctionsInDeclarationOrder) {
    EXPECT_EQ(Names(variable_api_functions()),
              (std::vector<std::string>{
                  "GetVar", "GetVarF", "_GetVarB1st", "_GetVarB2nd", "SetVar", "SetVarF",
                  "_SetVarB", "HasVar", "EraseVar", "InitGlobalVar", "GetGlobalVar", "SetGlobalVar",
                  "HasGlobalVar", "_AddMemoryVerName", "_RedefinitionMemoryVar", "_include"}));
    EXPECT_EQ(Names(text_api_functions()),
              (std::vector<std::string>{"_text", "_font", "_frame", "_name", "_page", "_setbgcolor",
                                        "_effect"}));
    EXPECT_EQ(Names(layer_api_functions()),
              (std::vector<std::string>{"_layer",           "_skip",     "_wait",
                                        "_strict_wait",     "_patch",    "_preload_animepage",
                                        "_apply_animepage", "_setanime", "_playanime",
                                        "_sprite",          "_rename",   "_block_thumbnail",
                                        "_trans",           "_capture",  "_clear",
                                        "_priority",        "_haslink",  "_clearlink",
                                        "_setlink",         "_startlink"}));
}

// Each function's parameters: n number, s string, b boolean.
struct Signature {
    const char* name;
    const char* parameters;
};
// Follows the order of the three families: variables, text, layers. Nothing compares it with the
// lists above, so a function left out here is simply not tried for errors. An empty text stands
// for a function without arguments.
constexpr Signature kSignatures[] = {
    {"GetVar", "s"},
    {"GetVarF", "s"},
    {"_GetVarB1st", "s"},
    {"_GetVarB2nd", "s"},
    {"SetVar", "sn"},
    {"SetVarF", "sn"},
    {"_SetVarB", "snn"},
    {"HasVar", "s"},
    {"EraseVar", "s"},
    {"InitGlobalVar", ""},
    {"GetGlobalVar", "s"},
    {"SetGlobalVar", "sn"},
    {"HasGlobalVar", "s"},
    {"_AddMemoryVerName", "s"},
    {"_RedefinitionMemoryVar", "s"},
    {"_include", "s"},
    {"_text", "s"},
    {"_font", "nnbbbsnnn"},
    {"_frame", "ssb"},
    {"_name", "s"},
    {"_page", "nnb"},
    {"_setbgcolor", "nnn"},
    {"_effect", "nnnnnnnsnn"},
    {"_layer", "ssnnnnnnn"},
    {"_skip", "n"},
    {"_wait", "snb"},
    {"_strict_wait", "nb"},
    {"_patch", "ssnn"},
    {"_preload_animepage", "ssnn"},
    {"_apply_animepage", "ns"},
    {"_setanime", "sss"},
    {"_playanime", "ss"},
    {"_sprite", "ssnnsb"},
    {"_rename", "ss"},
    {"_block_thumbnail", "sb"},
    {"_trans", "ssn"},
    {"_capture", "ssnnn"},
    {"_clear", "s"},
    {"_priority", "sn"},
    {"_haslink", "s"},
    {"_clearlink", ""},
    {"_setlink", "snsssss"},
    {"_startlink", "bss"},
};

// Whatever is neither 'n' nor 's' counts as boolean here and in Good, so the table must keep to
// the three letters.
const char* Expected(char parameter) {
    return parameter == 'n' ? "number" : parameter == 's' ? "string" : "boolean";
}
// A value of the parameter's type, and one of a type it refuses.
const char* Good(char parameter) {
    // The string names the layer that the test creates. A call that got through by mistake would
    // thus act on something real and show in the final checks.
    return parameter == 'n' ? "1" : parameter == 's' ? "'BG'" : "true";
}
// Lua itself converts between numbers and numeric strings, so a table is used for both, being
// neither. The type names expected in the test, "number" for a boolean's place and "table"
// otherwise, must match these values.
const char* Bad(char parameter) {
    return parameter == 'b' ? "1" : "{}";
}
// Joins the ready-made Lua texts into a call: "_wait" with 'BG', 1 and true gives "_wait('BG', 1,
// true)". No arguments give empty brackets.
std::string Call(const char* name, const std::vector<std::string>& arguments) {
    std::string call = std::string(name) + "(";
    for (std::size_t i = 0; i < arguments.size(); ++i) call += (i ? ", " : "") + arguments[i];
    return call + ")";
}
// Arguments count from 1. "[no object]" serves both ways: as the given type when an argument is
// missing, and as the expected one when there is one too many.
std::string Error(const char* name, std::size_t argument, const char* given, const char* expected) {
    return "error in function '" + std::string(name) + "'.\n     argument #" +
           std::to_string(argument) + " is '" + given + "'; '" + expected + "' expected.\n";
}

using ScenarioFamiliesApiTest = ScenarioApiTest;

// A missing last argument, a wrong type for each argument in turn and one
// argument too many each raise the binding's error and change nothing.
TEST_F(ScenarioFamiliesApiTest, WrongArgumentsRaiseTheBindingErrorAndChangeNothing) {
    // Gives the good arguments a layer to name, and the checks after the loop a known state to
    // compare with: one layer without commands.
    ASSERT_EQ(CreateColourLayer("BG", 0xFF000000u, 0, 8, 8), gpu::kOk);
    for (const Signature& signature : kSignatures) {
        const std::string parameters = signature.parameters;
        std::vector<std::string> good;
        for (char parameter : parameters) good.push_back(Good(parameter));
        const auto expect_error = [&](const std::vector<std::string>& arguments,
                                      const std::string& error) {
            // A call that runs gives an empty message, which holds no error text, so wrongly
            // accepted arguments fail here as well. The text is searched for inside the message
            // rather than compared whole.
            const std::string message = ErrorOf(Call(signature.name, arguments));
            EXPECT_NE(message.find(error), std::string::npos)
                << Call(signature.name, arguments) << " gave: " << message;
        };
        // A function without parameters has nothing to leave out. For the others only the last
        // argument is dropped: "_wait" with two arguments must complain that #3 is missing and
        // should be a boolean.
        if (!parameters.empty()) {
            std::vector<std::string> missing(good.begin(), good.end() - 1);
            expect_error(missing, Error(signature.name, parameters.size(), "[no object]",
                                        Expected(parameters.back())));
        }
        // Only one argument is wrong at a time, so the number in the message has to be that of the
        // argument changed.
        for (std::size_t at = 0; at < parameters.size(); ++at) {
            std::vector<std::string> wrong = good;
            wrong[at] = Bad(parameters[at]);
            expect_error(wrong,
                         Error(signature.name, at + 1, parameters[at] == 'b' ? "number" : "table",
                               Expected(parameters[at])));
        }
        // All the proper arguments are valid here, so the complaint must be about the extra one:
        // "_clearlink(1)" reports argument #1, and "_wait" with four arguments reports #4.
        std::vector<std::string> surplus = good;
        surplus.push_back("1");
        expect_error(surplus,
                     Error(signature.name, parameters.size() + 1, "number", "[no object]"));
    }
    // Looked at once, after all the calls. A failure from here on means that some call acted
    // before its arguments were checked, but does not tell which one.
    EXPECT_TRUE(script_variables().empty());
    EXPECT_TRUE(global_script_variables().empty());
    EXPECT_TRUE(message_window(0).pending_texts.empty());
    EXPECT_TRUE(scenario_functions::pending_layer_commands().empty());
    EXPECT_EQ(scene_background_colour(), 0xFF000000u);
    EXPECT_EQ(scenario_layers().size(), 1u);
    EXPECT_EQ(FindLayer("BG")->commands.size(), 0u);
    EXPECT_EQ(replay_state().page_counter, 0u);
}

}  // namespace
