// Visitors handed to the scans over passive records: each takes one record
// and answers false, so that the scan goes on to the next. The io forwarder
// takes none and answers what the item and status interface says.
#pragma once

#include <cstdint>
#include <map>

#include "data/data_io.h"
#include "data/records/passive_record.h"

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

// Whether the player holds a passive of kind 107, asked of the captured
// interface (by default the one open when the forwarder is made); false
// without one.
class io_forwarder {
public:
    io_forwarder() : io_(vessik::data::data_io()) {}
    explicit io_forwarder(vessik::data::io_t* io) : io_(io) {}
    bool operator()() const { return io_ != nullptr && io_->has_passive_107(); }

private:
    vessik::data::io_t* io_;
};

}  // namespace info
