// The floor weight fix-up of "btFloor", run when the table loads.
#include "data/records/floor_record.h"

#include "data/rules/config.h"

namespace info {

void floorinf_t::modify_t::operator()(std::uint8_t* begin, std::uint8_t* end) const {
    config_t& config = battle_config();
    // Setting 97 counts slots from 1, so its default 0 gives -1 and leaves every record alone; 1
    // to 16 select a weight.
    const std::int32_t slot = config.get_int(97, 0) - 1;
    if (slot < 0 || slot >= static_cast<std::int32_t>(kWeight.count)) return;
    const float low_cap = config.get_float(98, 1.0f);
    const float high_cap = config.get_float(99, 1.0f);
    for (std::uint8_t* record = begin; record + kRecordSize <= end; record += kRecordSize) {
        const std::uint8_t mode = record[kWeightMode.offset];
        if ((mode & 3) == 0) continue;
        const float cap = (mode & 2) != 0 ? high_cap : low_cap;
        const auto weight_at = [&](std::uint32_t index) {
            return record + kWeight.offset + index * kWeight.stride;
        };
        const float weight = win::ReadLeFloat(weight_at(slot));
        // The negated test also skips a record whose weight or cap is NaN.
        if (!(weight > cap)) continue;
        int positive = 0;
        for (std::uint32_t k = 0; k < kWeight.count; ++k)
            if (win::ReadLeFloat(weight_at(k)) > 0) ++positive;
        const int others = positive - 1;
        // Leaving before the first write keeps the record unchanged and avoids a division by zero
        // below.
        if (others <= 0) continue;
        // With weights 50, 30 and 20, slot 0 and a cap of 40, the share is 10 / 2 = 5, giving 40,
        // 35 and 25.
        const float share = (weight - cap) / static_cast<float>(others);
        win::WriteLeFloat(weight_at(slot), cap);
        for (std::uint32_t k = 0; k < kWeight.count; ++k) {
            if (static_cast<std::int32_t>(k) == slot) continue;
            const float other = win::ReadLeFloat(weight_at(k));
            // A weight of zero stays zero and takes no share.
            if (other > 0) win::WriteLeFloat(weight_at(k), other + share);
        }
    }
}

}  // namespace info
