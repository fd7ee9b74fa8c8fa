// The ordered registry behind the widget and advancable registries, and the
// walk that survives changes made by the objects it visits: an object may
// destroy itself, create another or reorder the registry from inside the
// walk's action, and the walk still visits each entry at most once per pass
// and never skips a survivor.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "ui/critical_section.h"

namespace menu2 {

// The ordering of a registry that keeps insertion order.
struct no_operate_t {
    template <class T>
    bool operator()(const T*, const T*) const {
        return false;
    }
};

template <class T, class Order>
class CBaseContainer {
public:
    struct entry_t {
        T* element = nullptr;
        std::uint32_t pass = 0;  // the walk that last visited the entry
    };

    CBaseContainer() = default;
    CBaseContainer(const CBaseContainer&) = delete;
    CBaseContainer& operator=(const CBaseContainer&) = delete;
    // The entries' objects are not touched.
    virtual ~CBaseContainer() = default;

    virtual void OnInsert() {}
    // Sorts stably when the entries are out of order (the version advances),
    // clears the needs-sort flag and runs the re-order slot.
    virtual void Validate() {
        std::lock_guard lock(GetCriticalSection());
        const auto order = [](const entry_t& a, const entry_t& b) {
            return Order()(a.element, b.element);
        };
        if (!std::is_sorted(entries_.begin(), entries_.end(), order)) {
            std::stable_sort(entries_.begin(), entries_.end(), order);
            AdvanceVersion();
        }
        needs_sort_ = false;
        Reorder();
    }
    virtual void Reorder() {}

    // Pushes {element, pass 0} at the front; the caller sets needs-sort and
    // advances the version.
    void Insert(T* element) { entries_.push_front({element, 0}); }
    // The index of the first entry at or after `from` holding element, or
    // size() when none does.
    std::size_t Find(const T* element, std::size_t from = 0) const {
        for (std::size_t i = from; i < entries_.size(); ++i)
            if (entries_[i].element == element) return i;
        return entries_.size();
    }
    void Erase(std::size_t index) {
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    }
    // Moves an entry to the front.
    void MoveToFront(std::size_t index) {
        const entry_t entry = entries_[index];
        Erase(index);
        entries_.push_front(entry);
    }

    // Version 0 is never valid: the counter skips it when it wraps.
    void AdvanceVersion() {
        if (++version_ == 0) version_ = 1;
    }
    std::uint32_t version() const { return version_; }
    void SetNeedsSort() { needs_sort_ = true; }
    bool needs_sort() const { return needs_sort_; }
    void ValidateIfNeeded() {
        if (needs_sort_) Validate();
    }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // The element at index after validating; null past the end.
    T* At(std::size_t index) {
        ValidateIfNeeded();
        return index < entries_.size() ? entries_[index].element : nullptr;
    }
    const std::deque<entry_t>& entries() const { return entries_; }

    // The robust walk, front to back or back to front. action(T*) answers
    // true to stop the walk; Walk answers whether it was stopped. Entries
    // added during the walk are visited in the same pass.
    template <class Action>
    bool Walk(bool back_to_front, Action&& action) {
        std::lock_guard lock(GetCriticalSection());
        if (++pass_ == 0) pass_ = 1;
        const std::uint32_t pass = pass_;
        for (;;) {
            ValidateIfNeeded();
            const std::uint32_t version = version_;
            bool restarted = false;
            for (std::size_t n = 0; n < entries_.size(); ++n) {
                const std::size_t i = back_to_front ? entries_.size() - 1 - n : n;
                entry_t& entry = entries_[i];
                if (entry.element == nullptr || entry.pass == pass) continue;
                entry.pass = pass;
                if (action(entry.element)) return true;
                ValidateIfNeeded();
                if (version_ != version) {
                    restarted = true;
                    break;
                }
            }
            if (!restarted) return false;
        }
    }

    std::uint32_t pass_counter() const { return pass_; }
    void set_pass_counter_for_testing(std::uint32_t pass) { pass_ = pass; }

protected:
    void set_version(std::uint32_t version) { version_ = version; }

private:
    std::deque<entry_t> entries_;
    std::uint32_t pass_ = 0;
    std::uint32_t version_ = 1;
    bool needs_sort_ = false;
};

}  // namespace menu2
