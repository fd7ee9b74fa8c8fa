// A seam: the one place where a lower subsystem reaches an implementation
// that a higher subsystem (or the program's start-up wiring) registers. Until
// one is registered, callers get the seam's idle implementation, which
// answers as a program without that layer does, or null where the seam has
// none. Every seam knows whether it is registered, so that the start-up
// wiring can name each one it left empty.
#pragma once

namespace vessik::core {

// What the start-up check reads of a seam.
class seam_base_t {
public:
    explicit seam_base_t(const char* name) : name_(name) {}
    seam_base_t(const seam_base_t&) = delete;
    seam_base_t& operator=(const seam_base_t&) = delete;

    // The seam's name in log lines and tests, such as "core shell".
    const char* name() const { return name_; }
    virtual bool registered() const = 0;

protected:
    ~seam_base_t() = default;

private:
    const char* name_;
};

template <class Interface>
class seam_t final : public seam_base_t {
public:
    // `idle` (may be null) answers while nothing is registered; it must
    // outlive the seam.
    explicit seam_t(const char* name, Interface* idle = nullptr) : seam_base_t(name), idle_(idle) {}

    // Registers an implementation that outlives its registration; null
    // empties the seam again.
    void set(Interface* implementation) { current_ = implementation; }
    // The registered implementation, else the idle one (null without one).
    Interface* get() const { return current_ != nullptr ? current_ : idle_; }
    bool registered() const override { return current_ != nullptr; }

private:
    Interface* idle_;
    Interface* current_ = nullptr;
};

}  // namespace vessik::core
