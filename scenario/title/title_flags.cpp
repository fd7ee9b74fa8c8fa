// The title flag table and its scrambled file, the title modes and pages,
// and the balloon texts.
#include "scenario/title/title_flags.h"

#include <algorithm>
#include <cstring>

#include "core/log.h"
#include "core/random_engine.h"
#include "graphics/device/d3d_texture.h"
#include "vlib/file_access.h"
#include "vlib/pack.h"
#include "vlib/path_table.h"

namespace {

// Tracks which title items have been seen as one byte per item, with one bit for each
// '+'-separated piece of the item's text. Newly marked names are also collected in a NUL-separated
// list, and that list, scrambled, is the body of the flag file. Item names and the scramble code
// must be loaded before the flag file, because loading replays its names through SetMeFlag to
// rebuild the bits against the current items. Page limits and current pages are kept per mode and
// are reached through the selected mode. Balloon texts are a separate list that depends on none of
// this.
constexpr std::size_t kMaxPieces = 8;
constexpr std::size_t kTextRecordSize = 64;
constexpr std::size_t kFlagHeaderSize = 8;
// A flag file shorter than this holds no name and is taken as empty.
constexpr std::size_t kShortestFlagFile = 10;

title_flags_t g_flags;
title_pages_t g_pages;
std::vector<std::string> g_balloons;

bool IsPlaceholder(std::string_view name) {
    return !name.empty() && name.front() == '*';
}

// Names are equal when their MakeLowerKey results are, while AppendSeen stores the spelling it was
// handed.
bool SameName(const std::string& a, const char* b) {
    return MakeLowerKey(a.c_str()) == MakeLowerKey(b);
}

// The closing NUL is what separates the names when ReadTitleFlagNames splits the file body again.
void AppendSeen(std::string_view name) {
    g_flags.seen_names.insert(g_flags.seen_names.end(), name.begin(), name.end());
    g_flags.seen_names.push_back(0);
}

// Assembles the value byte by byte, lowest first, so the address needs no alignment: 01 02 00 00
// gives 513.
std::uint32_t ReadU32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

void WriteU32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The text of a fixed record: up to its first NUL, or the whole record when
// it holds none.
std::string RecordText(const std::uint8_t* record, std::size_t size) {
    const auto* begin = reinterpret_cast<const char*>(record);
    return std::string(begin, strnlen(begin, size));
}

std::optional<std::vector<std::uint8_t>> ReadDataFile(const char* file) {
    if (file == nullptr) return std::nullopt;
    return LoadWholeFile(CPathTable::Get(path_category::kData, file));
}

bool DataFileExists(const char* file) {
    if (file == nullptr) return false;
    SFileInfoA info;
    bool from_pack = false;
    return FindFile(CPathTable::Get(path_category::kData, file), &info, &from_pack);
}

// The entry of the current mode in `list`, grown on demand; null without a
// mode.
std::int32_t* ModeEntry(std::vector<std::int32_t>& list) {
    if (g_pages.mode < 0) return nullptr;
    const auto index = static_cast<std::size_t>(g_pages.mode);
    // Selecting mode 2 on an empty list makes three entries, and the skipped modes read 0. Growing
    // the list can move it, so a returned pointer must not be kept across another call.
    if (list.size() <= index) list.resize(index + 1, 0);
    return &list[index];
}

// Where `name` sits: the item and its bit. `error_format` is logged for an
// item of more than eight pieces, which the search passes over.
struct flag_place_t {
    std::size_t item = 0;
    std::uint8_t bit = 0;
};
std::optional<flag_place_t> FindFlag(const char* name, const char* error_format) {
    // The flag bytes can be fewer than the items, for instance before a flag file is loaded.
    // Checking both sizes means a returned index is valid in both lists.
    for (std::size_t i = 0; i < g_flags.items.size() && i < g_flags.bytes.size(); ++i) {
        const std::optional<std::vector<std::string>> pieces = SplitTitleFlagItem(g_flags.items[i]);
        if (!pieces) {
            log_printf(error_format, g_flags.items[i].c_str(), name);
            continue;
        }
        // The split yields at most eight pieces, so the bit always fits in the byte; the third
        // piece has bit 4. If a name occurs twice, the first place found wins.
        for (std::size_t k = 0; k < pieces->size(); ++k) {
            if (SameName((*pieces)[k], name))
                return flag_place_t{i, static_cast<std::uint8_t>(1u << k)};
        }
    }
    return std::nullopt;
}

// Rejecting '*' here keeps placeholder names from being marked or looked up, since FindFlag itself
// would match them.
bool IsMarkableName(const char* name) {
    return !g_flags.items.empty() && name != nullptr && name[0] != '\0' && name[0] != '*';
}

}  // namespace

title_flags_t& title_flags() {
    return g_flags;
}
title_pages_t& title_pages() {
    return g_pages;
}
std::vector<std::string>& title_balloon_texts() {
    return g_balloons;
}

// Empty pieces are dropped and take no bit: "a++b" gives "a" and "b" with bits 1 and 2. An empty
// text gives an empty list, whereas nothing is returned only when a ninth non-empty piece turns
// up. Changing this numbering changes the meaning of the flag bytes.
std::optional<std::vector<std::string>> SplitTitleFlagItem(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = text.find('+', begin);
        if (end == std::string_view::npos) end = text.size();
        if (end > begin) {
            if (pieces.size() == kMaxPieces) return std::nullopt;
            pieces.emplace_back(text.substr(begin, end - begin));
        }
        begin = end + 1;
    }
    return pieces;
}

// True means the name belongs to an item, whether or not it was marked already. The outcome of the
// file write is not reported.
bool SetMeFlag(const char* name, bool save) {
    if (!IsMarkableName(name)) return false;
    const std::optional<flag_place_t> place =
        FindFlag(name, "Title: SetMeFlag error: item(\"%s\") fname(\"%s\")");
    if (!place) return false;
    std::uint8_t& byte = g_flags.bytes[place->item];
    // Leaving early for a marked name keeps it from being listed twice in the seen names and
    // avoids a needless file write.
    if ((byte & place->bit) != 0) return true;
    byte |= place->bit;
    AppendSeen(name);
    if (save) WriteTitleFlagFile();
    return true;
}

// Works item by item, so when it stops on an error the marks made so far stay in memory and the
// file is not written.
bool SetFullCompFlag(bool save) {
    if (g_flags.items.empty()) return false;
    for (std::size_t i = 0; i < g_flags.items.size(); ++i) {
        if (i >= g_flags.bytes.size()) {
            log_printf("Title: SetFullCompFlag error: %d < %d",
                       static_cast<int>(g_flags.bytes.size()), static_cast<int>(i));
            return false;
        }
        const std::optional<std::vector<std::string>> pieces = SplitTitleFlagItem(g_flags.items[i]);
        if (!pieces) {
            log_printf("Title: SetFullCompFlag error: item(\"%s\") %d", g_flags.items[i].c_str(),
                       0);
            return false;
        }
        for (std::size_t k = 0; k < pieces->size(); ++k) {
            const auto bit = static_cast<std::uint8_t>(1u << k);
            // Already marked pieces are skipped so that their names are not appended a second
            // time.
            if (IsPlaceholder((*pieces)[k]) || (g_flags.bytes[i] & bit) != 0) continue;
            g_flags.bytes[i] |= bit;
            AppendSeen((*pieces)[k]);
        }
    }
    if (save) WriteTitleFlagFile();
    return true;
}

bool CheckFlag(const char* name) {
    if (!IsMarkableName(name)) return false;
    const std::optional<flag_place_t> place =
        FindFlag(name, "Title: FindFlag error: item(\"%s\") fname(\"%s\")");
    // An unknown name and an unmarked one both give false.
    return place && (g_flags.bytes[place->item] & place->bit) != 0;
}

// Placeholder pieces do not count: "a+*b+c" needs bits 1 and 4, so a byte of 5 passes. A non-empty
// list holding nothing but placeholders counts as complete.
bool CheckFullCompFlag() {
    if (g_flags.items.empty()) return false;
    for (std::size_t i = 0; i < g_flags.items.size(); ++i) {
        if (i >= g_flags.bytes.size()) {
            log_printf("Title: CheckFullCompFlag error: %d < %d",
                       static_cast<int>(g_flags.bytes.size()), static_cast<int>(i));
            return false;
        }
        const std::optional<std::vector<std::string>> pieces = SplitTitleFlagItem(g_flags.items[i]);
        if (!pieces) {
            log_printf("Title: CheckFullCompFlag error: item(\"%s\") %d", g_flags.items[i].c_str(),
                       0);
            return false;
        }
        for (std::size_t k = 0; k < pieces->size(); ++k) {
            if (!IsPlaceholder((*pieces)[k]) && (g_flags.bytes[i] & (1u << k)) == 0) return false;
        }
    }
    return true;
}

// Gives 0 for a bad index or a placeholder, 1 for an item with nothing seen and 2 once any bit is
// set. One seen piece of several is enough: "a+b" with byte 2 gives 2. Only the first character of
// the whole item decides whether it is a placeholder here.
int TitleFlagState(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= g_flags.items.size()) return 0;
    if (IsPlaceholder(g_flags.items[index])) return 0;
    // A flag byte that does not exist yet (no flag file loaded) reads as not
    // seen.
    const auto at = static_cast<std::size_t>(index);
    const std::uint8_t byte = at < g_flags.bytes.size() ? g_flags.bytes[at] : 0;
    return byte != 0 ? 2 : 1;
}

// XORs the data with a running key, so the same call scrambles and unscrambles as long as mode,
// seed and code are the same. An unknown mode fails before any data is touched.
bool ScrambleTitleFlags(title_flag_header_t& header, std::span<std::uint8_t> data,
                        std::uint32_t code) {
    if (header.mode == 0) return true;
    if (header.mode != 1 && header.mode != 2) return false;
    std::uint32_t key = header.seed;
    // Only whole 32-bit words change; with 10 bytes, two words are processed and the last two
    // bytes stay as they are, in both directions.
    const std::size_t words = data.size() / 4;
    for (std::size_t i = 0; i < words; ++i) {
        // The key is reworked before the first word and again every 256 words. Mode 1 reduces it
        // to 0 or 1, mode 2 inverts it. In mode 2 with seed 0 and code 5, the key becomes
        // 0xFFFFFFFF, then wraps to 4 for the first word and is 9 for the second.
        if ((i & 0xFF) == 0) key = header.mode == 1 ? (key == 0 ? 1u : 0u) : ~key;
        key += code;
        std::uint8_t* word = data.data() + 4 * i;
        WriteU32(word, ReadU32(word) ^ key);
    }
    // Mode 0 marks the data as plain, so a second call with this header changes nothing.
    header.mode = 0;
    return true;
}

bool WriteTitleFlagFile() {
    // Nothing is written without names or a scramble code, or while the existing file has to be
    // preserved.
    if (g_flags.seen_names.empty() || g_flags.scramble_code == 0 || g_flags.keep_file) return false;
    const std::uint32_t seed = vessik::core::random_u32();
    std::vector<std::uint8_t> image(kFlagHeaderSize + g_flags.seen_names.size());
    WriteU32(image.data(), 2);
    WriteU32(image.data() + 4, seed);
    std::copy(g_flags.seen_names.begin(), g_flags.seen_names.end(),
              image.begin() + kFlagHeaderSize);
    // The scrambler resets the mode in the header it is given. This separate copy takes that
    // change, while the image keeps mode 2 and the seed that the reader needs.
    title_flag_header_t header{2, seed};
    ScrambleTitleFlags(header, std::span(image).subspan(kFlagHeaderSize), g_flags.scramble_code);
    return SaveFile(g_flags.file_path.c_str(),
                    StandardWriter(image.data(), static_cast<win::Dword>(image.size())),
                    /*flush=*/true);
}

std::vector<std::string> ReadTitleTextRecords(std::span<const std::uint8_t> bytes) {
    std::vector<std::string> texts;
    // A trailing partial record is dropped: 130 bytes give two texts.
    for (std::size_t at = 0; at + kTextRecordSize <= bytes.size(); at += kTextRecordSize)
        texts.push_back(RecordText(bytes.data() + at, kTextRecordSize));
    return texts;
}

std::vector<std::int32_t> ReadTitlePageCounts(std::span<const std::uint8_t> bytes) {
    std::vector<std::int32_t> counts;
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4)
        counts.push_back(static_cast<std::int32_t>(ReadU32(bytes.data() + at)));
    return counts;
}

std::optional<std::uint32_t> ReadTitleScrambleCode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4) return std::nullopt;
    return ReadU32(bytes.data());
}

// Unscrambles in place, so the caller's image is changed. A file that is too short gives an empty
// list; nothing is returned only for an unknown scramble mode.
std::optional<std::vector<std::string>> ReadTitleFlagNames(std::span<std::uint8_t> image,
                                                           std::uint32_t code) {
    std::vector<std::string> names;
    if (image.size() < kShortestFlagFile) return names;
    title_flag_header_t header{ReadU32(image.data()), ReadU32(image.data() + 4)};
    const std::span<std::uint8_t> body = image.subspan(kFlagHeaderSize);
    if (!ScrambleTitleFlags(header, body, code)) return std::nullopt;
    // Each NUL-terminated name; an unterminated tail counts as one more.
    for (std::size_t begin = 0; begin < body.size();) {
        const auto* text = reinterpret_cast<const char*>(body.data() + begin);
        const std::size_t length = strnlen(text, body.size() - begin);
        names.emplace_back(text, length);
        // The extra one steps over the NUL. Two NULs in a row give an empty name, which SetMeFlag
        // later refuses.
        begin += length + 1;
    }
    return names;
}

bool LoadTitleNameData(const char* file) {
    const std::optional<std::vector<std::uint8_t>> bytes = ReadDataFile(file);
    if (!bytes || bytes->size() < kTextRecordSize) {
        log_printf("Title: LoadName error.");
        return false;
    }
    // The flag bytes are not resized here; LoadTitleFlagData does that, so it has to run after
    // this.
    g_flags.items = ReadTitleTextRecords(*bytes);
    return true;
}

bool LoadTitlePageData(const char* file) {
    const std::optional<std::vector<std::uint8_t>> bytes = ReadDataFile(file);
    if (!bytes || bytes->size() < 4) {
        // With no items left, marking and checking names fail and LoadTitleFlagData reports an
        // error, so a failed page load disables the flags too.
        g_flags.items.clear();
        log_printf("Title: LoadPage error.");
        return false;
    }
    const std::vector<std::int32_t> counts = ReadTitlePageCounts(*bytes);
    for (std::size_t mode = 0; mode < counts.size(); ++mode) {
        // SetTitlePageMax writes to the selected mode, so each mode is selected in turn to store
        // its count. Afterwards -1 leaves no mode selected.
        g_pages.mode = static_cast<std::int32_t>(mode);
        SetTitlePageMax(counts[mode]);
    }
    g_pages.mode = -1;
    return true;
}

bool LoadTitleScranbleData(const char* file) {
    const std::optional<std::vector<std::uint8_t>> bytes = ReadDataFile(file);
    const std::optional<std::uint32_t> code = bytes ? ReadTitleScrambleCode(*bytes) : std::nullopt;
    if (!code) {
        log_printf("Title: LoadScranbleCode error.");
        return false;
    }
    // A stored code of 0 is accepted here, but LoadTitleFlagData and WriteTitleFlagFile both treat
    // 0 as no code.
    g_flags.scramble_code = *code;
    return true;
}

bool LoadTitleFlagData(std::int32_t number) {
    g_flags.file_path = CPathTable::GetW(user_path_category::kSave, number);
    g_flags.seen_names.clear();
    g_flags.keep_file = false;
    if (g_flags.items.empty() || g_flags.scramble_code == 0) {
        g_flags.bytes.clear();
        log_printf("Title: LoadFlag error.");
        return false;
    }
    // One cleared byte per item makes the two lists match in size, which SetMeFlag relies on when
    // the names are replayed below.
    g_flags.bytes.assign(g_flags.items.size(), 0);
    SFileInfo info;
    bool from_pack = false;
    // No file, or one found only in a pack, is a normal start with nothing seen.
    if (!FindFileW(g_flags.file_path.c_str(), &info, &from_pack) || from_pack) return true;
    std::optional<std::vector<std::uint8_t>> bytes = LoadWholeFile(g_flags.file_path.c_str());
    // A file that is there but cannot be read keeps the marks of earlier
    // runs: this run's marks stay in memory only.
    g_flags.keep_file = !bytes;
    // A file that was read but is too short to hold a name leaves keep_file off, so the next write
    // replaces it.
    if (!bytes || bytes->size() < kShortestFlagFile) return true;
    const std::optional<std::vector<std::string>> names =
        ReadTitleFlagNames(*bytes, g_flags.scramble_code);
    if (!names) {
        // An unknown scramble mode means the names cannot be recovered, so the file is protected
        // from later writes.
        g_flags.keep_file = true;
        log_printf("Title: LoadFlag error.");
        return false;
    }
    // Names that match no current item are ignored. Saving is off so that the file is not
    // rewritten for each name.
    for (const std::string& name : *names) SetMeFlag(name.c_str(), /*save=*/false);
    // One write after the replay stores the recognised names under a new seed. If none was
    // recognised, the list is empty and the file stays as it was.
    WriteTitleFlagFile();
    return true;
}

bool LoadTitleBalloonData(const char* file) {
    // Balloon texts are optional: a missing file is a success and leaves the current texts in
    // place.
    if (!DataFileExists(file)) return true;
    const std::optional<std::vector<std::uint8_t>> bytes = ReadDataFile(file);
    if (!bytes || bytes->size() < kTextRecordSize) {
        log_printf("Title: LoadBalloon error.");
        return false;
    }
    g_balloons = ReadTitleTextRecords(*bytes);
    return true;
}

// Returns the item's raw flag byte, or 0 for an index without one.
std::int32_t GetSave99Flag(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= g_flags.bytes.size()) return 0;
    return g_flags.bytes[static_cast<std::size_t>(index)];
}

void SetSave99Flag(std::int32_t index, std::int32_t value) {
    if (index < 0 || static_cast<std::size_t>(index) >= g_flags.bytes.size()) return;
    // Only the low eight bits are kept, so 257 is stored as 1. This replaces the same byte that
    // holds the item's piece bits.
    g_flags.bytes[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(value);
    WriteTitleFlagFile();
}

// Any value is taken; a negative one means no mode, which turns the page setters and StepTitlePage
// into no-ops.
void SetTitleMode(std::int32_t mode) {
    g_pages.mode = mode;
}

void SetTitlePageMax(std::int32_t max) {
    if (std::int32_t* entry = ModeEntry(g_pages.page_max)) *entry = max;
}

void SetTitlePage(std::int32_t page) {
    if (std::int32_t* entry = ModeEntry(g_pages.current)) *entry = page;
}

std::int32_t GetTitleMode() {
    return g_pages.mode;
}

std::int32_t GetTitlePage() {
    // The current-page list grows only when a page is set, so a mode beyond its end gives -1, just
    // as no mode does.
    if (g_pages.mode < 0 || static_cast<std::size_t>(g_pages.mode) >= g_pages.current.size())
        return -1;
    return g_pages.current[static_cast<std::size_t>(g_pages.mode)];
}

void StepTitlePage(std::int32_t delta) {
    if (g_pages.mode < 0 || static_cast<std::size_t>(g_pages.mode) >= g_pages.page_max.size())
        return;
    const std::int32_t max = g_pages.page_max[static_cast<std::size_t>(g_pages.mode)];
    // A limit of -1 turns stepping off for this mode.
    if (max == -1) return;
    const std::int32_t page = GetTitlePage() + delta;
    // Pages run from 1 to max and wrap at both ends: with max 5, page 5 plus 1 gives 1, and page 1
    // minus 1 gives 5. A larger overshoot is not carried over: 4 plus 3 also gives 1.
    const std::int32_t next = page <= 0 ? max : page > max ? 1 : page;
    *ModeEntry(g_pages.current) = next;
}

// Sets all eight bits of each existing byte, including bits without a piece. The seen names are
// not extended and no file is written, so this lasts only until the flags are loaded again.
void OpenAllTitleFlags() {
    std::fill(g_flags.bytes.begin(), g_flags.bytes.end(), 0xFF);
}

void reset_title_flags_for_testing() {
    g_flags = {};
    g_pages = {};
    g_balloons.clear();
}
