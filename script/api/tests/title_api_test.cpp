// The script functions of the user icon sheet, the title screen, the ambient
// scene and the staff roll: their registration, argument checks and what
// they change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <tolua++.h>

#include "core/registry_values.h"
#include "effect/engine/scene_manager.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/text/d3d_font.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/tests/title_files.h"
#include "scenario/title/staff_roll.h"
#include "scenario/title/title_flags.h"
#include "scenario/title/title_menu.h"
#include "scenario/title/title_screen.h"
#include "script/api/tests/binding_cases.h"
#include "script/api/tests/scenario_api_fixture.h"
#include "vlib/file_access.h"

namespace {

using script_api_testing::BindingCases;
using script_api_testing::signature_t;
using script_api_testing::WithoutPosition;

// The three families in registration order, with their parameters.
constexpr signature_t kUserIconFunctions[] = {
    {"_LoadUserIcon", "snnn"},
    {"_ReleaseUserIcon", ""},
    {"_GetUserIconPath", ""},
    {"_GetUserIconInfo", ""},
};
// One letter stands for each parameter: s for text, n for a number, b for a boolean. The test
// compares the names position by position, so a function added to the binding must be added here
// at the same place.
constexpr signature_t kTitleFunctions[] = {
    {"LoadTitleScranbleData", "s"},
    {"LoadTitleNameData", "s"},
    {"LoadTitleBalloonData", "s"},
    {"LoadTitlePageData", "s"},
    {"LoadTitleFlagData", "n"},
    {"InitTitle", ""},
    {"_ExecTitle", ""},
    {"ExitTitle", ""},
    {"CaptureTitle", ""},
    {"InitMouse", ""},
    {"ActiveMouse", ""},
    {"InterruptSkip", ""},
    {"BeginAddTitleItem", ""},
    {"_AddTitleItem", "sns"},
    {"EndAddTitleItem", ""},
    {"CaptureVisual", "n"},
    {"_CallVisual", "nsss"},
    {"_MeMenu", "nssssssss"},
    {"_MeCall", "ns"},
    {"GetSave99Flag", "n"},
    {"SetSave99Flag", "nn"},
    {"CheckFlag", "s"},
    {"SetFullCompFlag", "b"},
    {"CheckFullCompFlag", ""},
    {"SetTitleMode", "n"},
    {"GetTitleMode", ""},
    {"SetTitlePageMax", "n"},
    {"SetTitlePage", "n"},
    {"GetTitlePage", ""},
    {"NextTitlePage", ""},
    {"BackTitlePage", ""},
};
constexpr signature_t kSceneFunctions[] = {
    {"_SceneIsActive", ""},     {"_SceneIsVisible", ""},   {"_SceneSetActive", "b"},
    {"_SceneSetVisible", "b"},  {"_SceneRelease", ""},     {"_SceneExec", "b"},
    {"_SceneSetInfo", "nnnns"}, {"_SceneSetArea", "nnn"},  {"_SceneSetCamera", "nnnn"},
    {"_SceneSetFov", "n"},      {"_BeginStaffroll", "sb"},
};

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// 64-byte text records.
std::vector<std::uint8_t> Records(const std::vector<std::string>& texts) {
    // Each text starts at offset 0 of its own 64-byte record, so a loader can find record i at
    // byte 64 * i.
    std::vector<title_testing::record_bytes_t> records;
    for (const std::string& text : texts)
        records.push_back(title_testing::record_bytes_t(64).Text(0, text));
    return title_testing::Join(records);
}

// Packs each value into four bytes at offset 4 * i, the form of the page table, the scramble code
// and the header of the flag file.
std::vector<std::uint8_t> Words(const std::vector<std::int32_t>& values) {
    title_testing::record_bytes_t words(4 * values.size());
    for (std::size_t i = 0; i < values.size(); ++i) words.I32(4 * i, values[i]);
    return words.bytes();
}

class TitleApiTest : public ScenarioApiTest {
protected:
    // The title, scene, staff roll, icon sheet and registry values live outside the fixture
    // object, so what one test leaves there would reach the next. They are reset before the base
    // teardown, which takes down the surroundings they were made in.
    void TearDown() override {
        reset_title_screen_for_testing();
        ResetTitleMenu();
        title_menu_state() = {};
        reset_title_flags_for_testing();
        reset_scene_manager_for_testing();
        reset_staff_roll_for_testing();
        ReleaseFontIconTexture();
        reset_registry_values_for_testing();
        ScenarioApiTest::TearDown();
    }
    void AddData(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        // The path goes through the path table, so that a script which gives the bare name finds
        // the file.
        AddFile(CPathTable::Get(path_category::kData, name.c_str()), bytes);
    }
    // The BOOL user-type value of the global `name`.
    std::int32_t BoolGlobal(const char* name) {
        lua_getglobal(L(), name);
        const auto* value = static_cast<const std::int32_t*>(tolua_tousertype(L(), -1, nullptr));
        // The pointer stays good after the pop because the global still holds the userdata. The -1
        // below marks a missing value, which a plain 0 could not be told from.
        lua_pop(L(), 1);
        return value != nullptr ? *value : -1;
    }
    // The flag file's names as the program wrote them, with its seed.
    static std::vector<std::string> FlagFileNames(std::uint32_t* seed) {
        std::optional<std::vector<std::uint8_t>> image =
            LoadWholeFile(title_flags().file_path.c_str());
        // The first 8 bytes are the header, with the seed in bytes 4 to 7, lowest byte first. A
        // shorter file returns before the seed is written, so the caller's preset value stays. The
        // top byte is widened to unsigned before its shift, since shifting it by 24 as an int
        // could run into the sign bit.
        if (!image || image->size() < 8) return {};
        *seed =
            (*image)[4] | (*image)[5] << 8 | (*image)[6] << 16 | std::uint32_t{(*image)[7]} << 24;
        // Names that cannot be read come back as an empty list, so the caller's comparison fails
        // and no empty optional is read.
        return ReadTitleFlagNames(*image, title_flags().scramble_code)
            .value_or(std::vector<std::string>{});
    }
};

TEST_F(TitleApiTest, FortySixFunctionsRegisterInOrderAndCheckTheirArguments) {
    const auto names = [](std::span<const script_function_t> functions) {
        std::vector<std::string> list;
        for (const script_function_t& function : functions) list.push_back(function.name);
        return list;
    };
    const auto expected = [](std::span<const signature_t> signatures) {
        std::vector<std::string> list;
        for (const signature_t& signature : signatures) list.push_back(signature.name);
        return list;
    };
    // The lists are compared as whole vectors, so a missing, extra or moved function fails as well
    // as a misspelt one. The three tables hold 4 + 31 + 11 = 46 names.
    EXPECT_EQ(names(user_icon_api_functions()), expected(kUserIconFunctions));
    EXPECT_EQ(names(title_api_functions()), expected(kTitleFunctions));
    EXPECT_EQ(names(scene_api_functions()), expected(kSceneFunctions));

    // These two values differ from the fresh state on purpose: a loader or setter that ran its
    // body in spite of bad arguments would change them, and the checks at the end would see it.
    title_flags().items = {"a"};
    title_pages().mode = 4;
    std::vector<signature_t> all(std::begin(kUserIconFunctions), std::end(kUserIconFunctions));
    all.insert(all.end(), std::begin(kTitleFunctions), std::end(kTitleFunctions));
    all.insert(all.end(), std::begin(kSceneFunctions), std::end(kSceneFunctions));
    for (const signature_t& function : all) {
        EXPECT_EQ(Eval(std::string("type(") + function.name + ")"), "function") << function.name;
        // The error text carries the place in the chunk where it was raised, which is cut off so
        // that only the binding's own message is compared.
        for (const auto& c : BindingCases(function))
            EXPECT_EQ(WithoutPosition(ErrorOf(c.call)), c.error) << c.call;
    }
    // Nothing ran: no title, scene or staff roll, the store and the sheet as
    // they were.
    EXPECT_EQ(title_screen(), nullptr);
    EXPECT_EQ(title_process(), nullptr);
    EXPECT_EQ(SceneManager(), nullptr);
    EXPECT_EQ(staff_state().process, nullptr);
    EXPECT_EQ(title_flags().items, std::vector<std::string>{"a"});
    EXPECT_EQ(title_pages().mode, 4);
    EXPECT_EQ(FontIconNumbers().columns, 16);
}

TEST_F(TitleApiTest, TheUserIconSheetKeepsTheNumbersGivenEvenWhenItDoesNotLoad) {
    // With nil for the name the numbers 8, 8 and 32 are not taken over and the defaults of 16
    // stay. The next call names a picture that is absent, and there the numbers are kept although
    // the load fails.
    ASSERT_TRUE(Run("b = _LoadUserIcon(nil, 8, 8, 32) i = _GetUserIconInfo()"));
    EXPECT_EQ(BoolGlobal("b"), 0);
    // Lua counts only nil and false as false, so a script that writes "if b" takes the true branch
    // even for a failed load. The number inside has to be read through BoolGlobal.
    EXPECT_EQ(Eval("b and 'truthy' or 'false'"), "truthy") << "a BOOL value is a userdata";
    EXPECT_EQ(Eval("i.div_x .. ',' .. i.div_y .. ',' .. i.size"), "16,16,16");
    EXPECT_EQ(Eval("_GetUserIconPath()"), "");

    ASSERT_TRUE(Run("b = _LoadUserIcon('missing', 4, 2, 0) i = _GetUserIconInfo()"));
    EXPECT_EQ(BoolGlobal("b"), 0);
    EXPECT_EQ(Eval("i.div_x .. ',' .. i.div_y .. ',' .. i.size"), "4,2,0");
    EXPECT_EQ(FontIconTexture(), nullptr);
    EXPECT_EQ(Eval("_GetUserIconPath()"), "");

    // The picture is 64 by 32 pixels, which matches the 2 columns, 1 row and size 32 of the load
    // below.
    AddFile(CPathTable::Get(path_category::kPicture, "icons"),
            Png(std::vector<std::uint32_t>(64 * 32, 0xFFFF0000u), 64, 32));
    ASSERT_TRUE(Run("b = _LoadUserIcon('icons', 2, 1, 32)"));
    EXPECT_EQ(BoolGlobal("b"), 1);
    D3DTexture* first = FontIconTexture();
    ASSERT_NE(first, nullptr);
    const std::string path = CPathTable::Get(path_category::kPicture, "icons");
    EXPECT_EQ(Eval("_GetUserIconPath()"), path);
    // The reload takes the cached picture before it lets the old one go.
    ASSERT_TRUE(Run("b = _LoadUserIcon('icons', 0, 1, 32)"));
    EXPECT_EQ(FontIconTexture(), first);
    // The count goes from 1 to 2 when the reload takes the picture and back to 1 when the old hold
    // is dropped. Dropping first would reach 0 and could free the picture that is about to be used
    // again.
    EXPECT_EQ(first->references, 1);
    EXPECT_EQ(FontIconNumbers().columns, 0) << "kept as given; icon tags then draw nothing";
    ASSERT_TRUE(Run("_ReleaseUserIcon() i = _GetUserIconInfo()"));
    EXPECT_EQ(Eval("i.div_x .. ',' .. i.div_y .. ',' .. i.size"), "16,16,16");
    EXPECT_EQ(Eval("_GetUserIconPath()"), "");
}

TEST_F(TitleApiTest, TheLoadersReadPagesNamesAndTheScrambleCode) {
    AddData("names", Records({"a+b", "c"}));
    AddData("pages", Words({-1, 2, 3}));
    // The code is one 4-byte word. The file "short" has 3 bytes, too few for it, so loading that
    // one fails and leaves the code at 0.
    AddData("code", Words({0x1234}));
    AddData("short", Bytes("abc"));
    // The flag loader depends on the scramble code, so scripts have to load the code first. Until
    // then it logs an error and answers false.
    EXPECT_EQ(Eval("LoadTitleFlagData(1)"), "false") << "no scramble code yet";
    EXPECT_TRUE(Logged("Title: LoadFlag error."));
    ASSERT_EQ(Eval("tostring(LoadTitleNameData('names')) .. tostring(LoadTitlePageData('pages'))"),
              "truetrue");
    // The entries are kept as read, including the -1 for a mode that has no pages.
    EXPECT_EQ(title_pages().page_max, (std::vector<std::int32_t>{-1, 2, 3}));
    EXPECT_EQ(Eval("GetTitleMode()"), "-1");
    EXPECT_EQ(Eval("LoadTitleScranbleData('short')"), "false");
    EXPECT_TRUE(Logged("Title: LoadScranbleCode error."));
    EXPECT_EQ(title_flags().scramble_code, 0u);
    EXPECT_EQ(Eval("LoadTitleScranbleData('code')"), "true");
    EXPECT_EQ(title_flags().scramble_code, 0x1234u);
    EXPECT_EQ(Eval("LoadTitleNameData('short')"), "false");
    EXPECT_EQ(title_flags().items.size(), 2u) << "a short name file changes nothing";
    // A page file that does not load empties the item names too.
    EXPECT_EQ(Eval("LoadTitlePageData('missing')"), "false");
    EXPECT_TRUE(Logged("Title: LoadPage error."));
    EXPECT_TRUE(title_flags().items.empty());
}

TEST_F(TitleApiTest, TheFlagFileIsReadByItsLengthAndRewrittenWithTheKnownNamesOnly) {
    AddData("names", Records({"a+b", "c"}));
    AddData("code", Words({0x5A5A}));
    ASSERT_TRUE(Run("LoadTitleNameData('names') LoadTitleScranbleData('code')"));
    // A flag file that does not exist yet counts as success, because a first start has nothing to
    // read.
    ASSERT_EQ(Eval("LoadTitleFlagData(7)"), "true") << "no file yet";
    const std::wstring path = title_flags().file_path;
    const auto write = [&](const std::vector<std::uint8_t>& bytes) {
        ASSERT_TRUE(SaveFile(path.c_str(),
                             StandardWriter(bytes.data(), static_cast<win::Dword>(bytes.size())),
                             /*flush=*/false));
    };
    // 8 bytes are just the two header words, and 9 bytes add a single 'c'. Although "c" is a known
    // item, its flag stays 0, because names are read only from ten bytes on.
    for (const std::size_t size : {8u, 9u}) {
        std::vector<std::uint8_t> bytes = Words({0, 0});
        bytes.resize(size, 'c');
        write(bytes);
        EXPECT_EQ(Eval("LoadTitleFlagData(7)"), "true") << size;
        EXPECT_EQ(Eval("GetSave99Flag(1)"), "0") << "a file of " << size << " bytes holds no name";
    }
    // A plain file of ten bytes and more: its names are marked, the unknown
    // one is dropped, and the file is written again scrambled with a new seed.
    std::vector<std::uint8_t> plain = Words({0, 77});
    // The length of 13 is given because the text holds zero bytes: 2 for "c", 9 for "stranger" and
    // 2 for "b", each with its closing zero. Without it the string would end after the first
    // letter.
    for (const char c : std::string("c\0stranger\0b", 13))
        plain.push_back(static_cast<std::uint8_t>(c));
    write(plain);
    ASSERT_EQ(Eval("LoadTitleFlagData(7)"), "true");
    // Each part of an item has one bit, counted from the first. In "a+b" only b was in the file,
    // which gives bit 1 and so 2; the single part of "c" gives 1.
    EXPECT_EQ(Eval("GetSave99Flag(0) .. ',' .. GetSave99Flag(1)"), "2,1");
    // Preset to the old seed, so a file that cannot be read also fails the check for a new one.
    // The names come back in the order of the file, c before b, and not in the order of the items.
    std::uint32_t seed = 77;
    EXPECT_EQ(FlagFileNames(&seed), (std::vector<std::string>{"c", "b"}));
    EXPECT_NE(seed, 77u);
    std::optional<std::vector<std::uint8_t>> image = LoadWholeFile(path.c_str());
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ((*image)[0], 2) << "mode 2";
    // An unknown mode is refused.
    write(Words({5, 0, 0x41414141}));
    // The first word is the mode. 0 was read as plain and 2 is what the program writes, while 5 is
    // neither and makes the load fail.
    EXPECT_EQ(Eval("LoadTitleFlagData(7)"), "false");
}

TEST_F(TitleApiTest, PagesWrapAndCompletionCountsPlaceholders) {
    ASSERT_TRUE(Run("SetTitleMode(1) SetTitlePageMax(3) SetTitlePage(1)"));
    std::string pages;
    // Starting on page 1 of 3, the three steps give 2, 3 and then 1 again, and the step back from
    // 1 gives 3. The call is wrapped in a function because Eval takes an expression, not a
    // statement.
    for (int i = 0; i < 3; ++i)
        pages += Eval("(function() NextTitlePage() return GetTitlePage() end)()");
    EXPECT_EQ(pages, "231");
    ASSERT_TRUE(Run("BackTitlePage()"));
    EXPECT_EQ(Eval("GetTitlePage()"), "3");
    ASSERT_TRUE(Run("SetTitleMode(0) SetTitlePageMax(-1) SetTitlePage(2) NextTitlePage()"));
    EXPECT_EQ(Eval("GetTitlePage()"), "2") << "a mode that does not page";
    ASSERT_TRUE(Run("SetTitleMode(-1)"));
    EXPECT_EQ(Eval("GetTitlePage()"), "-1");

    // Only the part "a" has to be seen, so byte 0 is incomplete and byte 1 is complete although
    // the bit of "*b" is clear.
    title_flags().items = {"a+*b"};
    title_flags().bytes = {0};
    EXPECT_EQ(Eval("CheckFullCompFlag()"), "false");
    title_flags().bytes = {1};
    EXPECT_EQ(Eval("CheckFullCompFlag()"), "true") << "the '*' part passes unseen";
    // Nine parts need nine bits, but an item has one byte. The item is reported as an error even
    // with all eight bits set, and the answer is false.
    title_flags().items = {"a+*b", "1+2+3+4+5+6+7+8+9"};
    title_flags().bytes = {1, 0xFF};
    EXPECT_EQ(Eval("CheckFullCompFlag()"), "false");
    EXPECT_TRUE(Logged("Title: CheckFullCompFlag error: item(\"1+2+3+4+5+6+7+8+9\") 0"));
    // Now there are two items but one byte. Index 1 is outside the bytes, which gives the "1 < 1"
    // in the log, and the check answers false without reading past the end.
    title_flags().bytes = {1};
    EXPECT_EQ(Eval("CheckFullCompFlag()"), "false");
    EXPECT_TRUE(Logged("Title: CheckFullCompFlag error: 1 < 1"));
}

TEST_F(TitleApiTest, TitleItemsTakeTheNumberOnlyThroughIntegerConversions) {
    // Each file holds one item with its own result number, so left_result later tells which file
    // name was really opened.
    const auto one_item = [](std::int32_t result) {
        return title_testing::ItemRecord(1, "", "", 100, 100, result, "go").bytes();
    };
    AddData("items2", one_item(2));
    AddData("items%d", one_item(-1));
    AddData("it%s%n", one_item(5));
    AddData("w00002", one_item(6));
    AddData("h%9999d", one_item(7));
    EXPECT_EQ(Eval("_AddTitleItem('items%d', 2, nil)"), "false") << "no title screen";
    ASSERT_TRUE(Run("InitTitle() BeginAddTitleItem()"));
    // The number 2 replaces %d and opens "items2". With -1 in the next call no replacement is
    // made, and the file whose name really contains "%d" is opened.
    EXPECT_EQ(Eval("_AddTitleItem('items%d', 2, '')"), "true");
    EXPECT_EQ(Eval("_AddTitleItem('items%d', -1, nil)"), "true") << "used unchanged";
    // %s and %n are not integer conversions, so they stay in the name as plain characters. Passing
    // them to a printf call with one integer would make it read or write through a bad pointer.
    EXPECT_EQ(Eval("_AddTitleItem('it%s%n', 3, nil)"), "true") << "copied as they stand";
    // Zero fill to width 5 turns 2 into 00002, so the file is "w00002". A width of 9999 is not
    // carried out, and the name stays as written.
    EXPECT_EQ(Eval("_AddTitleItem('w%05d', 2, nil)"), "true") << "flags and width";
    EXPECT_EQ(Eval("_AddTitleItem('h%9999d', 2, nil)"), "true") << "no width that long";
    EXPECT_EQ(Eval("_AddTitleItem('nothing%d', 1, nil)"), "false");
    EXPECT_TRUE(Logged("Title: AddItem error."));
    ASSERT_TRUE(Run("EndAddTitleItem()"));
    ASSERT_NE(title_screen(), nullptr);
    // Five of the six calls made on the open title add an item, in call order. The failed one
    // leaves no empty place behind.
    ASSERT_EQ(title_screen()->items.size(), 5u);
    EXPECT_EQ(title_screen()->items[0]->left_result, 2);
    EXPECT_EQ(title_screen()->items[1]->left_result, -1);
    EXPECT_EQ(title_screen()->items[2]->left_result, 5);
    EXPECT_EQ(title_screen()->items[4]->left_result, 7);
}

TEST_F(TitleApiTest, WithoutATitleTheMouseAndCaptureFunctionsDoNothing) {
    // Each of these needs a title screen, and a script may call them before InitTitle or after
    // ExitTitle, so they have to run without an error and leave neither an input guard nor a
    // layer.
    ASSERT_TRUE(Run("ActiveMouse() CaptureTitle() InitMouse() ExitTitle() EndAddTitleItem()"));
    EXPECT_FALSE(title_input_guard());
    EXPECT_EQ(FindLayer("title"), nullptr);
    // A part menu of a one-part item chooses its part at once.
    title_flags().items = {"solo", "a+b"};
    title_flags().bytes = {0, 1};
    ASSERT_TRUE(Run("_MeMenu(0, 'x', nil, nil, nil, nil, nil, nil, nil)"));
    EXPECT_EQ(title_menu_state().result, 0);
    EXPECT_FALSE(IsTitleMenuOpen());
    // Item 5 is past the two items of the list, yet the menu state records the number as it was
    // given.
    ASSERT_TRUE(Run("_MeMenu(5, 'x', nil, nil, nil, nil, nil, nil, nil)"));
    EXPECT_EQ(title_menu_state().item, 5);
    ASSERT_TRUE(Run("_ExecTitle()"));
    ASSERT_NE(title_process(), nullptr);
    EXPECT_EQ(title_screen(), nullptr) << "a process without a screen";
}

TEST_F(TitleApiTest, SceneSettingsAreaAndCameraTurns) {
    EXPECT_EQ(Eval("_SceneIsActive()"), "false");
    // There is no scene manager before _SceneExec, so these setters have nothing to change and
    // both questions still answer false.
    ASSERT_TRUE(Run("_SceneSetActive(true) _SceneSetVisible(true)"));
    EXPECT_EQ(Eval("tostring(_SceneIsActive()) .. tostring(_SceneIsVisible())"), "falsefalse");

    ASSERT_TRUE(Run("_SceneSetInfo(1, 0.5, 2, 1.5, nil)"));
    // A reference to the shared settings, so the checks after each later call see the new values
    // without fetching them again.
    const SSceneSettings& settings = SceneSettings();
    EXPECT_EQ(settings.picture, "firefly");
    EXPECT_EQ(settings.half_x, 50);
    EXPECT_EQ(settings.half_z, 50);
    EXPECT_EQ(settings.top, 20);
    EXPECT_EQ(settings.bottom, -20);
    EXPECT_EQ(settings.first, 0.5f);
    EXPECT_EQ(settings.rate, 1.5);
    // Kind 3 brings its own area and picture. A name that starts with "*" is not used as a
    // picture, so the kind's own "ball_02" is taken, as nil led to "firefly" for kind 1.
    ASSERT_TRUE(Run("_SceneSetInfo(3, 0, 0, 1, '*x')"));
    EXPECT_EQ(settings.picture, "ball_02");
    EXPECT_EQ(settings.top, 50);
    ASSERT_TRUE(Run("_SceneSetArea(10, 5, -6) _SceneSetInfo(7, 0, 0, 0, 'mist')"));
    EXPECT_EQ(settings.kind, 7);
    EXPECT_EQ(settings.picture, "mist");
    EXPECT_EQ(settings.half_x, 10) << "kind 7 keeps the area";
    EXPECT_EQ(settings.top, 5);
    EXPECT_EQ(settings.bottom, -6);

    // This call creates the manager, active and visible. The settings made before it are kept
    // apart from the manager, and a picture that is missing does not stop the scene from starting.
    ASSERT_TRUE(Run("_SceneExec(false)"));
    EXPECT_EQ(Eval("tostring(_SceneIsActive()) .. tostring(_SceneIsVisible())"), "truetrue");
    EXPECT_EQ(SceneManager()->picture, nullptr) << "no such effect picture";
    ASSERT_TRUE(Run("_SceneSetVisible(nil)"));
    EXPECT_EQ(Eval("_SceneIsVisible()"), "false");

    // Two turns in quick succession: the second starts from the first's
    // target, not from where the camera got to.
    ASSERT_TRUE(Run("_SceneSetCamera(0, 10, 0, 0) _SceneSetCamera(2, 90, 0, 0)"));
    SceneManager()->Update(1.0);
    ASSERT_TRUE(Run("_SceneSetCamera(2, 90, 45, 0)"));
    EXPECT_FLOAT_EQ(SceneCamera().start[0], 90 * 0.017453292f);
    EXPECT_FLOAT_EQ(SceneCamera().target[1], 45 * 0.017453292f);
    EXPECT_EQ(SceneCamera().elapsed, 0.0);

    ASSERT_TRUE(Run("_SceneSetFov(30)"));
    EXPECT_FLOAT_EQ(SceneCamera().fov, 30 * 0.017453292f);
    // An angle of 0 makes the projection use 60 degrees, 1.0471976 in radians. Element [1][1]
    // depends on the view angle alone and not on the aspect ratio or the depth range, so it is
    // enough to compare.
    ASSERT_TRUE(Run("_SceneSetFov(0)"));
    const gpu::Matrix sixty = gpu::MatrixPerspectiveFovLH(1.0471976f, 16.0f / 9, 1, 2000);
    EXPECT_EQ(SceneManager()->Projection(16.0f / 9).m[1][1], sixty.m[1][1]);
    ASSERT_TRUE(Run("_SceneRelease()"));
    EXPECT_EQ(Eval("_SceneIsActive()"), "false");
}

TEST_F(TitleApiTest, AStaffRollWhoseDataDoesNotLoadLeavesItsProcess) {
    EXPECT_EQ(Eval("_BeginStaffroll('missing', false)"), "false");
    // The process is created before the data is read and is not removed when the load fails, so a
    // script that gets false still has a staff roll process running.
    EXPECT_NE(FindProcess("Staffroll"), 0u);
    EXPECT_TRUE(Logged("staffroll begin error(new CStaffRoll)"));
    // Starts at 0, so the 1 below can only come from the registry value that the call wrote.
    win::Dword skip = 0;
    ASSERT_TRUE(read_registry_dword(L"main", win::kHkeyCurrentUser, "StaffSkip", &skip));
    EXPECT_EQ(skip, 1u) << "written when it was absent";
}

}  // namespace
