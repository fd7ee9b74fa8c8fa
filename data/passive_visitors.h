// Visitors handed to the scans over passive records: each takes one record
// and answers false, so that the scan goes on to the next.
#pragma once

#include <cstdint>
#include <map>

#include "data/passive_record.h"

namespace info {

// Counts the records met, by record address.
class passive_counter {
public:
    explicit passive_counter(std::map<const std::uint8_t*, std::uint32_t>& counts)
        : counts_(counts) {}
    bool operator()(const passiveinf_t& record) const {
        ++counts_[record.bytes()];
        return false;
    }

private:
    std::map<const std::uint8_t*, std::uint32_t>& counts_;
};

// Sums the records' first amount.
class passive_sum_a {
public:
    explicit passive_sum_a(double& sum) : sum_(sum) {}
    bool operator()(const passiveinf_t& record) const {
        sum_ += record.amount_a();
        return false;
    }

private:
    double& sum_;
};

// Sums the records' second amount.
class passive_sum_b {
public:
    explicit passive_sum_b(double& sum) : sum_(sum) {}
    bool operator()(const passiveinf_t& record) const {
        sum_ += record.amount_b();
        return false;
    }

private:
    double& sum_;
};

}  // namespace info
