// MaxSDK::Array: the SDK's growable array. Indexing checks its bounds and raises
// MaxSDK::Util::OutOfRangeException, which callers of published functions rely on.
#pragma once

#include "../maxexceptions.h"

#include <cstddef>
#include <vector>

namespace MaxSDK {

// Wraps a std::vector. Items are added at the end and read by index, or by pointer range in
// range-based for loops. Both index operators pass through check, so an index at or past length
// throws.
template <typename T> class Array {
public:
    std::size_t length() const { return items_.size(); }
    bool isEmpty() const { return items_.empty(); }
    Array& append(const T& item) {
        items_.push_back(item);
        return *this;
    }
    void removeAll() { items_.clear(); }
    // Growing fills the new slots with value-initialised T; shrinking drops the tail.
    void setLengthUsed(std::size_t n) { items_.resize(n); }
    T& operator[](std::size_t i) { return items_.at(check(i)); }
    const T& operator[](std::size_t i) const { return items_.at(check(i)); }
    // These pointers stay valid only until append or setLengthUsed reallocates the vector.
    T* begin() { return items_.data(); }
    T* end() { return items_.data() + items_.size(); }
    const T* begin() const { return items_.data(); }
    const T* end() const { return items_.data() + items_.size(); }

private:
    std::size_t check(std::size_t i) const {
        if (i >= items_.size()) throw Util::OutOfRangeException(MSTR(_M("Array index out of range")));
        return i;
    }
    std::vector<T> items_;
};

} // namespace MaxSDK
