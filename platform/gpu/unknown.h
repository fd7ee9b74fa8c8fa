// Reference counting of device objects (AddRef/Release as the device layer's
// callers expect) and `Ref`, an owning pointer that releases on destruction.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace gpu {

class Unknown {
public:
    Unknown() = default;
    Unknown(const Unknown&) = delete;
    Unknown& operator=(const Unknown&) = delete;

    // Both return the new count; the object destroys itself at 0.
    virtual std::uint32_t AddRef();
    virtual std::uint32_t Release();

protected:
    virtual ~Unknown() = default;

private:
    std::atomic<std::uint32_t> refs_{1};
};

// Holds one reference. Assigning a raw pointer adopts its reference; Share
// adds one.
template <typename T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* adopt) : p_(adopt) {}
    Ref(const Ref& other) : p_(other.p_) {
        if (p_) p_->AddRef();
    }
    Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ~Ref() { Reset(); }
    Ref& operator=(Ref other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }

    static Ref Share(T* p) {
        if (p) p->AddRef();
        return Ref(p);
    }

    void Reset() {
        if (T* p = std::exchange(p_, nullptr)) p->Release();
    }
    // Releases the held object and gives the slot for an out-parameter.
    T** Put() {
        Reset();
        return &p_;
    }
    T* Detach() { return std::exchange(p_, nullptr); }
    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(std::nullptr_t) const { return p_ == nullptr; }

private:
    T* p_ = nullptr;
};

}  // namespace gpu
