// Feeds arbitrary bytes to the readers of the title's data files: the name
// (and balloon) records, the page counts, the scramble code and the flag
// file, whose names are then marked in a small flag table as the loader marks
// them. The first byte picks the reader. Nothing may read past its input,
// loop without end or crash.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "scenario/title/title_flags.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    switch (data[0] % 4) {
        case 0:
            for (const std::string& name : ReadTitleTextRecords(bytes)) SplitTitleFlagItem(name);
            break;
        case 1:
            ReadTitlePageCounts(bytes);
            break;
        case 2:
            ReadTitleScrambleCode(bytes);
            break;
        default: {
            std::vector<std::uint8_t> image(bytes.begin(), bytes.end());
            const std::optional<std::vector<std::string>> names =
                ReadTitleFlagNames(image, 0x2D5F7A31);
            if (!names) break;
            reset_title_flags_for_testing();
            title_flags().items = {"opening", "ending+epilogue", "*secret"};
            title_flags().bytes.assign(3, 0);
            for (const std::string& name : *names) SetMeFlag(name.c_str(), /*save=*/false);
            CheckFullCompFlag();
            break;
        }
    }
    return 0;
}
