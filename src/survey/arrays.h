#pragma once
// Arrays of the column store.

#include <memory>
#include <utility>
#include <vector>

namespace kesta {
namespace detail {

/// An allocator that leaves new elements uninitialised, so that large arrays are not written
/// twice (the readers fill every element).
template <class T> struct Uninitialised : std::allocator<T> {
    template <class U> struct rebind { using other = Uninitialised<U>; };
    Uninitialised() = default;
    template <class U> Uninitialised(const Uninitialised<U>&) noexcept {}
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... A> void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};

} // namespace detail

/// A column of the store: new elements are left uninitialised, as the readers fill them all.
template <class T> using Array = std::vector<T, detail::Uninitialised<T>>;

} // namespace kesta
