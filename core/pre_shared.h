// The factory whose objects can register themselves in node lists from inside
// their constructor: the constructor receives the shared pointer that will own
// it. An object whose constructor throws is freed without its destructor, and
// every weak pointer it handed out is expired.
#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace vessik::pre_shared {

template <class T, class... Args>
std::shared_ptr<T> make(Args&&... args);

namespace detail {

template <class T>
class _has_weak_this_t {
public:
    std::weak_ptr<T> weak_from_this() const { return weak_this_; }
    std::shared_ptr<T> shared_from_this() const { return std::shared_ptr<T>(weak_this_); }

private:
    template <class U, class... Args>
    friend std::shared_ptr<U> pre_shared::make(Args&&... args);
    std::weak_ptr<T> weak_this_;
};

// Storage of one object: the constructed flag, then the object.
template <class T>
struct storage_t {
    bool constructed = false;
    alignas(T) unsigned char bytes[sizeof(T)];
};

template <class T>
struct _deleter_t {
    storage_t<T>* storage;
    void operator()(T* object) const {
        if (storage->constructed) object->~T();
        std::unique_ptr<storage_t<T>> release(storage);
    }
};

}  // namespace detail

// Opt in to weak_from_this and shared_from_this, set once construction ended.
template <class T>
using enable_pre_shared_from_this = detail::_has_weak_this_t<T>;

// Constructs T(shared pointer to T, args...) in place and returns the owner.
// Exceptions of the constructor pass to the caller after the storage is freed.
template <class T, class... Args>
std::shared_ptr<T> make(Args&&... args) {
    auto storage = std::make_unique<detail::storage_t<T>>();
    T* object = reinterpret_cast<T*>(storage->bytes);
    detail::storage_t<T>* raw = storage.release();
    std::shared_ptr<T> owner(object, detail::_deleter_t<T>{raw});
    ::new (static_cast<void*>(raw->bytes)) T(owner, std::forward<Args>(args)...);
    raw->constructed = true;
    if constexpr (std::is_base_of_v<detail::_has_weak_this_t<T>, T>) {
        static_cast<detail::_has_weak_this_t<T>*>(object)->weak_this_ = owner;
    }
    return owner;
}

}  // namespace vessik::pre_shared
