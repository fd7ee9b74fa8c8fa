// Feeds arbitrary bytes to the readers of the title's item and animation
// files and of the staff-roll data. The first byte picks the reader; the
// records read are then used as the title and the roll use them: the cells
// of every item record become items, the animation entries are advanced and
// evaluated. Nothing may read past its input, loop without end or crash.
#include <cstddef>
#include <cstdint>
#include <span>

#include "scenario/title/staff_roll.h"
#include "scenario/title/title_item.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    switch (data[0] % 3) {
        case 0:
            for (const TitleItemRecord& record : ReadTitleItemRecords(bytes)) {
                for (const std::int32_t page : {-1, 1})
                    if (TitlePageFilterPasses(record.page_filter, page))
                        for (const title_cell_t& cell : TitleRecordCells(record, page))
                            MakeTitleItem(record, cell);
            }
            break;
        case 1: {
            std::vector<TitleAnimEntry> anims = ReadTitleAnimEntries(bytes);
            for (int step = 0; step < 4; ++step) {
                EvaluateTitleAnims(anims, step % 2 == 0);
                AdvanceTitleAnims(anims, 0.25);
            }
            break;
        }
        default:
            ReadStaffRecords(bytes);
            break;
    }
    return 0;
}
