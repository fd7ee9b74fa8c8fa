// Mounting pack archives, merging their directories, lookups and entry reads.
#include "vlib/pack.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "platform/win/byte_writer.h"
#include "platform/win/code_page.h"
#include "vlib/file_access.h"
#include "vlib/tests/vlib_test_support.h"

namespace {

using vlib_test::Dir;
using vlib_test::File;

// Builds archives in the test's own program folder, mounts them and checks what lookups and reads
// then return. The usual path is WritePack, then MountAll, which waits for the archives' events,
// then FindFileW, FindPackEntry or ReadEntry. Where the builder cannot produce the wanted damage,
// RawArchive assembles the bytes and the test waits on its own event after OpenPack. The calls
// share one index that is not passed around, so a test that mounts several sets in a loop resets
// it before each set.
class PackTest : public vlib_test::VlibTest {
protected:
    // Returns the bytes that were read, or the marker "<failed>", so an empty entry and a failed
    // read stay distinct in one comparison. The default count exceeds the entries used here, so
    // they come back whole; a smaller count asks for a prefix.
    std::string ReadEntry(const wchar_t* path, win::Dword count = 65536) {
        std::string data(count, '\0');
        win::Dword read = 0;
        if (!ReadPackEntry(path, data.data(), count, &read)) return "<failed>";
        data.resize(read);
        return data;
    }
};

TEST_F(PackTest, MountsOneEventPerArchiveAndFindsEntriesInAnyCase) {
    WritePack("a.pak", {Dir("data", {File("a.dat", "alpha")})});
    WritePack("B.PAK", {File("top.txt", "top")});
    ASSERT_TRUE(MountAll());
    EXPECT_EQ(pack_events().size(), 2u);

    const std::wstring prefixed = ProgramFolder() + L"data\\a.dat";
    for (const wchar_t* path :
         {L"data\\a.dat", L"\\DATA\\A.DAT", L"Data\\A.Dat", prefixed.c_str()}) {
        SFileInfo info;
        bool from_pack = false;
        ASSERT_TRUE(FindFileW(path, &info, &from_pack)) << path;
        EXPECT_TRUE(from_pack);
        // A packed hit reports just the entry's name, in upper case and without its folder; a
        // loose hit reports a full path instead.
        EXPECT_EQ(info.path, L"A.DAT");
        EXPECT_EQ(info.size, 5u);
        EXPECT_EQ(ReadEntry(path), "alpha");
    }
    EXPECT_EQ(ReadEntry(L"top.TXT"), "top");
    bool from_pack = false;
    // from_pack starts false and must be true afterwards: a miss also sets it, so callers have to
    // test the return value before they rely on it.
    EXPECT_FALSE(FindFileW(L"data\\missing.dat", nullptr, &from_pack));
    EXPECT_TRUE(from_pack);
    EXPECT_FALSE(FindFileW(L"a.dat", nullptr, nullptr));  // not at the root
    EXPECT_FALSE(FindFileW(L"top.txt\\x", nullptr, nullptr));

    SFileInfoA narrow;
    ASSERT_TRUE(FindFile("data\\A.DAT", &narrow, nullptr));
    EXPECT_EQ(narrow.path, "A.DAT");
}

TEST_F(PackTest, PacksAFolderFromDisk) {
    const std::filesystem::path source = solvenk::testing::TempHome() / "content";
    std::filesystem::create_directories(source / "script" / "sub");
    std::ofstream(source / "script" / "top.lua", std::ios::binary) << "print(1)";
    std::ofstream(source / "script" / "sub" / "empty.lua", std::ios::binary);
    std::vector<tools::PackItem> roots;
    std::string error;
    ASSERT_TRUE(tools::ReadPackTree(source, &roots, &error)) << error;
    WritePack("content.pak", roots);
    ASSERT_TRUE(MountAll());
    EXPECT_EQ(ReadEntry(L"script\\top.lua"), "print(1)");
    EXPECT_EQ(ReadEntry(L"script\\sub\\empty.lua"), "");
    SPackFind find;
    ASSERT_TRUE(FindPackEntry(find, L"script\\top.lua"));
    win::FileAttributeData disk;
    ASSERT_TRUE(win::GetFileAttributesEx(win::FromHostPath(source / "script" / "top.lua"), &disk));
    EXPECT_EQ(find.last_write_time.Ticks(), disk.last_write_time.Ticks());
}

TEST_F(PackTest, LooseFileShadowsPackedEntry) {
    WritePack("a.pak", {Dir("data", {File("a.dat", "packed")})});
    WriteLoose("Data/A.dat", "loose!");
    ASSERT_TRUE(MountAll());
    SFileInfo info;
    bool from_pack = true;
    ASSERT_TRUE(FindFileW(L"data\\a.dat", &info, &from_pack));
    EXPECT_FALSE(from_pack);
    // The folder keeps the caller's spelling and the file name takes the one on disk: "data\a.dat"
    // finds Data/A.dat and reports data\A.dat.
    EXPECT_EQ(info.path, ProgramFolder() + L"data\\A.dat");
    EXPECT_EQ(info.size, 6u);
    // The index still holds the packed one.
    EXPECT_EQ(ReadEntry(L"data\\a.dat"), "packed");
}

// Lookups keep folder listings between calls; a file that appears or goes
// after a lookup, written through the file layer or by anyone else, in a
// folder that existed or not, is seen by the next lookup.
TEST_F(PackTest, LooseFileChangesAfterALookupAreSeenByTheNextLookup) {
    WritePack("a.pak", {Dir("data", {File("a.dat", "packed")})});
    ASSERT_TRUE(MountAll());
    struct Case {
        const char* what;
        const wchar_t* lookup;
        const char* host;  // under the program folder
        bool through_save_file;
        bool packed;  // whether the index also holds it
    };
    const Case cases[] = {
        {"saved beside a packed entry", L"data\\new.dat", "data/new.dat", true, false},
        {"written beside a packed entry", L"DATA\\NEW2.DAT", "data/New2.dat", false, false},
        {"saved into a new folder", L"fresh\\deep\\x.dat", "fresh/deep/x.dat", true, false},
        {"written into a new folder", L"other\\Y.DAT", "OTHER/y.dat", false, false},
        {"shadowing a packed entry", L"data\\a.dat", "data/A.DAT", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool from_pack = false;
        // This lookup comes before the file exists and lets any kept folder listing form, which
        // the write below must then make stale. It succeeds just for the entry that is packed as
        // well.
        EXPECT_EQ(FindFileW(c.lookup, nullptr, &from_pack), c.packed);
        EXPECT_TRUE(from_pack);

        const std::filesystem::path host = program_ / c.host;
        if (c.through_save_file) {
            ASSERT_TRUE(SaveFileBuffer((ProgramFolder() + c.lookup).c_str(), "loose", 5, false));
        } else {
            WriteLoose(c.host, "loose");
        }
        SFileInfo info;
        ASSERT_TRUE(FindFileW(c.lookup, &info, &from_pack));
        EXPECT_FALSE(from_pack);
        // Five bytes mean the loose text; the packed entry has six.
        EXPECT_EQ(info.size, 5u);

        std::filesystem::remove(host);
        // With the file gone, the shadowed entry must show again and the others must be missing,
        // so a listing kept from the previous hit may not answer here.
        EXPECT_EQ(FindFileW(c.lookup, nullptr, &from_pack), c.packed);
        EXPECT_TRUE(from_pack);
    }
}

// a.pak holds time 200 and b.pak 100 on the first pass, and the reverse on the second; "newer"
// must come back both times. Deciding by mount order would fail one of the passes.
TEST_F(PackTest, LaterWriteTimeWinsWhicheverArchiveMountsFirst) {
    for (const bool newer_first : {true, false}) {
        SCOPED_TRACE(newer_first);
        reset_packs_for_testing();
        std::filesystem::remove(program_ / "a.pak");
        std::filesystem::remove(program_ / "b.pak");
        WritePack("a.pak", {Dir("DATA", {File("A.DAT", newer_first ? "newer" : "older",
                                              newer_first ? 200 : 100)})});
        WritePack("b.pak", {Dir("data", {File("a.dat", newer_first ? "older" : "newer",
                                              newer_first ? 100 : 200)})});
        ASSERT_TRUE(MountAll());
        EXPECT_EQ(ReadEntry(L"data\\a.dat"), "newer");
        SPackFind find;
        ASSERT_TRUE(FindPackEntry(find, L"data\\a.dat"));
        EXPECT_EQ(find.last_write_time.Ticks(), 200u);
    }
}

// Both levels overlap in different case: data gets one.dat and two.dat, and data\deep gets x and
// y. Replacing a folder instead of merging its children would lose one side.
TEST_F(PackTest, DirectoryInTwoArchivesShowsBothChildren) {
    WritePack("a.pak", {Dir("data", {File("one.dat", "1"), Dir("deep", {File("x", "x")})})});
    WritePack("b.pak", {Dir("DATA", {File("two.dat", "2"), Dir("Deep", {File("y", "y")})})});
    ASSERT_TRUE(MountAll());
    EXPECT_EQ(ReadEntry(L"data\\one.dat"), "1");
    EXPECT_EQ(ReadEntry(L"data\\two.dat"), "2");
    EXPECT_EQ(ReadEntry(L"data\\deep\\x"), "x");
    EXPECT_EQ(ReadEntry(L"data\\deep\\y"), "y");
}

TEST_F(PackTest, ReadsEmptyPartialAndSizeOnly) {
    std::string big(1000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    WritePack("a.pak", {File("empty.bin", ""), File("big.bin", big)});
    ASSERT_TRUE(MountAll());

    EXPECT_EQ(ReadEntry(L"empty.bin"), "");
    EXPECT_EQ(ReadEntry(L"big.bin", 16), big.substr(0, 16));
    EXPECT_EQ(ReadEntry(L"big.bin"), big);
    win::Dword size = 0;
    // A null buffer with count 0 asks for the size: the call succeeds and stores the full 1000,
    // not the number of bytes copied.
    EXPECT_TRUE(ReadPackEntry(L"big.bin", nullptr, 0, &size));
    EXPECT_EQ(size, 1000u);
    EXPECT_FALSE(ReadPackEntry(L"none.bin", nullptr, 0, &size));
}

TEST_F(PackTest, WildcardsMatchTheLastComponent) {
    WritePack("a.pak", {Dir("d", {File("AB", "ab"), File("c.txt", "c")})});
    ASSERT_TRUE(MountAll());
    SPackFind find;
    EXPECT_FALSE(FindPackEntry(find, L"d\\A?"));  // tried as "AB."
    // A name without a dot is matched as if it ended in one. The pattern "A?." covers "AB." while
    // "A?" has nothing for the dot, and the name reported afterwards is still plain "AB".
    ASSERT_TRUE(FindPackEntry(find, L"d\\A?."));
    EXPECT_EQ(find.name, L"AB");
    ASSERT_TRUE(FindPackEntry(find, L"d\\*.TXT"));
    EXPECT_EQ(find.name, L"C.TXT");
    ASSERT_TRUE(FindPackEntry(find, L"d\\a*.*"));  // a name without "." matches "*.*"
    EXPECT_EQ(find.name, L"AB");
}

// a.pak is mounted, b.pak is refused for its version, and that ends the run: c.pak is valid but is
// not reached, so there are two events and not three. What was mounted before the refusal stays
// usable although the call returns false.
TEST_F(PackTest, MajorVersionOneStopsLaterArchives) {
    tools::PackOptions version_one;
    version_one.major_version = 1;
    WritePack("a.pak", {File("a.txt", "a")});
    WritePack("b.pak", {File("b.txt", "b")}, version_one);
    WritePack("c.pak", {File("c.txt", "c")});
    EXPECT_FALSE(MountAll());
    EXPECT_EQ(pack_events().size(), 2u);  // a and the rejected b, both signalled
    EXPECT_TRUE(FindFileW(L"a.txt", nullptr, nullptr));
    EXPECT_FALSE(FindFileW(L"b.txt", nullptr, nullptr));
    EXPECT_FALSE(FindFileW(L"c.txt", nullptr, nullptr));
}

TEST_F(PackTest, NoArchivesFindsOnlyLooseFiles) {
    WriteLoose("data/loose.dat", "x");
    EXPECT_FALSE(MountAll());
    EXPECT_TRUE(pack_events().empty());
    bool from_pack = true;
    EXPECT_TRUE(FindFileW(L"DATA\\LOOSE.DAT", nullptr, &from_pack));
    EXPECT_FALSE(from_pack);
    EXPECT_FALSE(FindFileW(L"data\\other.dat", nullptr, nullptr));
}

// Without its data the game shows nothing: a missing or unreadable archive
// leaves a line with the archive's name and the error code.
TEST_F(PackTest, MissingOrUnreadableArchivesAreLoggedWithTheReason) {
    const std::wstring pattern = ProgramFolder() + L"*.pak";
    struct Case {
        const char* what;
        void (*make)(const std::filesystem::path& program);
        std::wstring expected;
    };
    const Case cases[] = {
        {"no archive", [](const std::filesystem::path&) {},
         L"MountPacks:FindFirstFile: error. 2 \"" + pattern + L"\""},
        {"a folder",
         [](const std::filesystem::path& p) {
             std::filesystem::create_directories(p / "content.pak");
         },
         L"OpenPack:_CFile::open: error. 5 \"" + ProgramFolder() + L"content.pak\""},
        {"shorter than its header",
         [](const std::filesystem::path& p) {
             std::ofstream(p / "content.pak", std::ios::binary) << "PAK";
         },
         L"OpenPack:header: error. 38 \"" + ProgramFolder() + L"content.pak\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_packs_for_testing();
        // The cases reuse one name, once as a folder and once as a file. A folder left behind
        // would keep the stream of the next case from creating its file.
        std::filesystem::remove_all(program_ / "content.pak");
        c.make(program_);
        EXPECT_FALSE(MountAll());
        EXPECT_NE(Log().find(c.expected), std::wstring::npos)
            << win::ToNarrow(win::kCodePageUtf8, Log());
    }
}

TEST_F(PackTest, NamesInCodePage932AndUtf8) {
    tools::PackOptions ansi;
    ansi.utf8_names = false;
    // Builder names are UTF-8; narrow literals here are code page 932.
    auto utf8 = [](const char8_t* text) {
        return std::string(reinterpret_cast<const char*>(text));
    };
    // 0x5C is also the backslash. A lookup that split the narrow path into components before
    // converting it would cut "ソ" in half and take its second byte for a separator.
    WritePack("a.pak", {Dir(utf8(u8"データ"), {File(utf8(u8"ソ.bin"), "sjis")})}, ansi);
    WritePack("b.pak", {File(utf8(u8"ｕｔｆ８.txt"), "utf8")});
    ASSERT_TRUE(MountAll());
    EXPECT_EQ(ReadEntry(L"データ\\ソ.bin"), "sjis");
    EXPECT_EQ(ReadEntry(L"ｕｔｆ８.txt"), "utf8");
    // The narrow lookup converts from code page 932, whose "ソ" ends in 0x5C.
    EXPECT_TRUE(FindFile("データ\\ソ.bin", nullptr, nullptr));
}

TEST_F(PackTest, TwentyArchivesMergeOneAtATime) {
    // Every archive shares one folder, adds its own files and holds a
    // contested entry; the latest write time wins wherever it mounts.
    constexpr int kArchives = 20;
    for (int i = 0; i < kArchives; ++i) {
        std::vector<tools::PackItem> files;
        for (int j = 0; j < 50; ++j) {
            files.push_back(File("f" + std::to_string(i) + "_" + std::to_string(j),
                                 std::to_string(i * 1000 + j)));
        }
        // 7 and 20 have no common factor, so the times 0 to 19 occur once each in shuffled order.
        // Archive 17 gets 119 % 20 = 19, so the winner mounts neither first nor last.
        const int time = (i * 7) % kArchives;  // archive 0 (time 0) .. the latest is time 19
        files.push_back(File("contested", "from " + std::to_string(time), 1000 + time));
        char name[32];
        std::snprintf(name, sizeof name, "p%02d.pak", i);
        WritePack(name, {Dir("shared", std::move(files))});
    }
    ASSERT_TRUE(MountAll());
    EXPECT_EQ(pack_events().size(), static_cast<size_t>(kArchives));
    for (int i = 0; i < kArchives; ++i) {
        for (int j = 0; j < 50; j += 7) {
            const std::wstring path = L"shared\\F" + std::to_wstring(i) + L"_" + std::to_wstring(j);
            EXPECT_EQ(ReadEntry(path.c_str()), std::to_string(i * 1000 + j));
        }
    }
    EXPECT_EQ(ReadEntry(L"shared\\contested"), "from 19");
}

// An archive assembled from raw parts, for damaged ones.
struct RawArchive {
    SPackHeader header;
    // The test sets root_count. Write fills in the packed size, and the plain size too if it was
    // left at 0.
    SPackInfo info;
    std::vector<std::uint8_t> directory;
    std::vector<std::uint8_t> data;
    // Bytes of the deflated directory to keep (-1: all).
    long packed_keep = -1;

    // Makes a raw deflate stream: the negative window bits leave out the zlib header and trailer.
    // The buffer has deflateBound bytes, so one call with Z_FINISH completes the stream and no
    // loop is needed.
    static std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& bytes) {
        z_stream stream{};
        deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        std::vector<std::uint8_t> out(deflateBound(&stream, bytes.size()));
        stream.next_in = const_cast<Bytef*>(bytes.data());
        stream.avail_in = static_cast<uInt>(bytes.size());
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, Z_FINISH);
        out.resize(stream.total_out);
        deflateEnd(&stream);
        return out;
    }

    static std::vector<std::uint8_t> EntryBytes(const SPackEntry& entry) {
        win::ByteWriter out;
        WritePackEntryRecord(entry, out);
        return out.Take();
    }

    // Appends the fixed part, then the name and its NUL, so the distance to the next record
    // depends on the name: "good" takes kPackEntrySize + 5 bytes. Callers add records in directory
    // order and set the counts themselves.
    void Record(const SPackEntry& entry, const std::string& name) {
        const std::vector<std::uint8_t> record = EntryBytes(entry);
        directory.insert(directory.end(), record.begin(), record.end());
        directory.insert(directory.end(), name.begin(), name.end());
        directory.push_back(0);
    }

    // Lays out header, info block, packed directory and data, in that order. It also stores sizes
    // in info, so a second call on the same object would keep the directory size of the first.
    void Write(const std::filesystem::path& path) {
        std::vector<std::uint8_t> packed = Deflate(directory);
        // The cut is made before the packed size is recorded below, so the info block agrees with
        // the file and the reader meets a stream that ends early, not a wrong length.
        if (packed_keep >= 0) packed.resize(static_cast<size_t>(packed_keep));
        if (info.directory_size == 0)
            info.directory_size = static_cast<std::uint32_t>(directory.size());
        info.packed_directory_size = static_cast<std::uint32_t>(packed.size());
        win::ByteWriter head;
        WritePackHeader(header, head);
        WritePackInfo(info, head);
        std::vector<std::uint8_t> bytes = head.Take();
        bytes.insert(bytes.end(), packed.begin(), packed.end());
        bytes.insert(bytes.end(), data.begin(), data.end());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
};

SPackEntry FileEntry(std::uint64_t offset, std::uint64_t size, std::uint64_t packed) {
    SPackEntry entry;
    entry.data_offset = offset;
    entry.size = size;
    entry.packed_size = packed;
    entry.attributes = win::kFileAttributeArchive;
    return entry;
}

// For a folder the size field holds the number of children, not bytes.
SPackEntry DirEntry(std::uint32_t children) {
    SPackEntry entry;
    entry.size = children;
    entry.attributes = win::kFileAttributeDirectory;
    return entry;
}

// Each case but the first breaks one thing in a valid archive, and the whole archive must then
// stay out of the index. The record "good" comes ahead of several of the damaged spots, so finding
// it would mean that entries were published before the directory had been checked to its end.
TEST_F(PackTest, BrokenArchivesAreRejectedWhole) {
    const std::vector<std::uint8_t> payload = RawArchive::Deflate({'o', 'k'});
    // A valid archive: "good" (2 bytes) and "dir\inner".
    auto valid = [&] {
        RawArchive archive;
        archive.data = payload;
        archive.info.root_count = 2;
        archive.Record(FileEntry(0, 2, payload.size()), "good");
        archive.Record(DirEntry(1), "dir");
        archive.Record(FileEntry(0, 2, payload.size()), "inner");
        return archive;
    };
    struct Case {
        const char* what;
        void (*damage)(RawArchive&);
    };
    // A root count of 3 asks for a record behind inner, and a child count of 2 does the same from
    // within dir; both run off the end of the directory.
    const Case cases[] = {
        {"valid", [](RawArchive&) {}},
        {"bad magic", [](RawArchive& a) { a.header.magic[0] = 'Q'; }},
        {"header size inside the header", [](RawArchive& a) { a.header.header_size = 4; }},
        {"info block past the end", [](RawArchive& a) { a.header.header_size = 60000; }},
        {"packed directory cut short", [](RawArchive& a) { a.packed_keep = 5; }},
        {"directory size larger than inflated", [](RawArchive& a) { a.info.directory_size = 500; }},
        {"directory size smaller than inflated", [](RawArchive& a) { a.info.directory_size = 60; }},
        {"more roots than records", [](RawArchive& a) { a.info.root_count = 3; }},
        {"more children than records",
         [](RawArchive& a) {
             const std::vector<std::uint8_t> record = RawArchive::EntryBytes(DirEntry(2));
             // Past the first fixed part and the five bytes of "good" with its NUL lies dir's
             // record, replaced by one of the same size that claims two children.
             std::copy(record.begin(), record.end(), a.directory.begin() + kPackEntrySize + 5);
         }},
        {"name without its NUL", [](RawArchive& a) { a.directory.pop_back(); }},
        {"nesting too deep",
         [](RawArchive& a) {
             a.directory.clear();
             a.info.root_count = 1;
             // Seventy folders, each the only child of the one before, end in one file. The counts
             // agree with the records, so depth alone is left to refuse.
             for (int i = 0; i < 70; ++i) a.Record(DirEntry(1), "d");
             a.Record(FileEntry(0, 2, 2), "f");
         }},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_packs_for_testing();
        RawArchive archive = valid();
        c.damage(archive);
        const std::filesystem::path path = program_ / ("case" + std::to_string(number++) + ".bin");
        archive.Write(path);
        auto event = win::CreateEvent(/*manual_reset=*/true, /*initial_state=*/false);
        const bool valid_case = std::string(c.what) == "valid";
        EXPECT_EQ(OpenPack(win::FromHostPath(path).c_str(), event), valid_case);
        // The event must fire for a refused archive too, or whoever waits for all mounts would
        // hang; the timeout turns that into a failed test.
        EXPECT_EQ(event->Wait(60000), win::kWaitObject0);
        EXPECT_EQ(FindFileW(L"good", nullptr, nullptr), valid_case);
        EXPECT_EQ(FindFileW(L"dir\\inner", nullptr, nullptr), valid_case);
    }
}

// Opening succeeds whatever the data fields say, so a bad one costs just the entry that carries
// it, and only when that entry is read.
TEST_F(PackTest, EntryDataFieldsFailOnlyTheirOwnEntry) {
    const std::vector<std::uint8_t> payload = RawArchive::Deflate({'o', 'k'});
    struct Case {
        const char* what;
        SPackEntry good;  // the entry under test; "dir\inner" is always valid
        const char* read;
    };
    // The first case sets bits above the low 32 of the packed size and still reads "ok", so those
    // bits must be ignored. The others place data beyond the file, the last with an offset so
    // close to the 64-bit limit that adding the start of the data area would wrap around.
    const Case cases[] = {
        {"packed size with a high dword", FileEntry(0, 2, 0xABCD00000000ull | payload.size()),
         "ok"},
        {"data past the end", FileEntry(1, 2, 0xFFFFFFFFFFFFFFFFull), "<failed>"},
        {"offset past any file position", FileEntry(0xFFFFFFFFFFFFFFF0ull, 2, payload.size()),
         "<failed>"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_packs_for_testing();
        RawArchive archive;
        archive.data = payload;
        archive.info.root_count = 2;
        archive.Record(c.good, "good");
        archive.Record(DirEntry(1), "dir");
        archive.Record(FileEntry(0, 2, payload.size()), "inner");
        const std::filesystem::path path = program_ / ("case" + std::to_string(number++) + ".bin");
        archive.Write(path);
        auto event = win::CreateEvent(/*manual_reset=*/true, /*initial_state=*/false);
        EXPECT_TRUE(OpenPack(win::FromHostPath(path).c_str(), event));
        ASSERT_EQ(event->Wait(60000), win::kWaitObject0);
        EXPECT_EQ(ReadEntry(L"good"), c.read);
        EXPECT_EQ(ReadEntry(L"dir\\inner"), "ok");
    }
}

TEST_F(PackTest, DataAreaCutShortFailsOnlyTheEntriesPastItsEnd) {
    WritePack("a.pak", {File("first.txt", "first"), File("last.txt", std::string(4000, 'x'))});
    WritePack("b.pak", {File("later.txt", "later")});
    const std::string bytes = vlib_test::ReadHost(program_ / "a.pak");
    // The data area ends with the stream of last.txt, so dropping 4 bytes hurts that entry and no
    // other. The directory sits ahead of it and stays whole, which is why the mount still succeeds
    // and b.pak follows.
    std::filesystem::resize_file(program_ / "a.pak", bytes.size() - 4);
    EXPECT_TRUE(MountAll());
    EXPECT_EQ(ReadEntry(L"first.txt"), "first");
    EXPECT_EQ(ReadEntry(L"last.txt"), "<failed>");
    EXPECT_EQ(ReadEntry(L"later.txt"), "later");
}

TEST_F(PackTest, DamagedEntryDataFailsTheRead) {
    std::string text;
    for (int i = 0; i < 500; ++i) text += "line " + std::to_string(i) + "\n";
    WritePack("a.pak",
              {File("broken.txt", text), File("whole.txt", text), File("last.txt", "tail")});
    // The first entry's stream starts the data area: give it an invalid
    // block type.
    std::string bytes = vlib_test::ReadHost(program_ / "a.pak");
    const SPackInfo info =
        ReadPackInfo(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 16, 24));
    const size_t data_start = kPackHeaderSize + kPackInfoSize + info.packed_directory_size;
    // 0xFF sets the two type bits of the first deflate block to 3, which the format reserves, so
    // inflating fails right at the start.
    bytes[data_start] = static_cast<char>(0xFF);
    std::ofstream(program_ / "a.pak", std::ios::binary) << bytes;
    ASSERT_TRUE(MountAll());
    EXPECT_EQ(ReadEntry(L"broken.txt") == "<failed>", true);
    EXPECT_EQ(ReadEntry(L"whole.txt"), text);
    EXPECT_EQ(ReadEntry(L"last.txt"), "tail");

    // A stream that ends before the entry's size: the wanted bytes that it
    // holds read, more do not.
    RawArchive archive;
    archive.data = RawArchive::Deflate({'o', 'k'});
    archive.info.root_count = 1;
    // The record claims 10 bytes while the stream inflates to 2. A request for 2 is met in full;
    // the default count wants all 10 and fails.
    archive.Record(FileEntry(0, 10, archive.data.size()), "short.bin");
    archive.Write(program_ / "short.bin");
    auto event = win::CreateEvent(/*manual_reset=*/true, /*initial_state=*/false);
    ASSERT_TRUE(OpenPack(win::FromHostPath(program_ / "short.bin").c_str(), event));
    ASSERT_EQ(event->Wait(60000), win::kWaitObject0);
    EXPECT_EQ(ReadEntry(L"short.bin", 2), "ok");
    EXPECT_EQ(ReadEntry(L"short.bin"), "<failed>");
}

}  // namespace
