// BitArray: the SDK's resizable array of bits (map-channel requests, selections).
// Reads and writes outside the array are ignored (reads give 0), so a caller can never write past it.
#pragma once

#include "coreexp.h"

#include <vector>

class CoreExport BitArray {
public:
    BitArray() = default;
    explicit BitArray(int n) { SetSize(n); }

    int GetSize() const { return int(bits_.size()); }
    // New bits are cleared; with save the existing ones are kept up to the new size.
    void SetSize(int n, int save = 0) {
        if (!save) bits_.clear();
        bits_.resize(n > 0 ? std::size_t(n) : 0u, false);
    }
    void Set(int i) { assign(i, true); }
    void Set(int i, int b) { assign(i, b != 0); }
    void Clear(int i) { assign(i, false); }
    void SetAll() { bits_.assign(bits_.size(), true); }
    void ClearAll() { bits_.assign(bits_.size(), false); }
    int operator[](int i) const { return i >= 0 && i < GetSize() && bits_[std::size_t(i)] ? 1 : 0; }
    int NumberSet() const {
        int count = 0;
        for (bool b : bits_)
            count += b ? 1 : 0;
        return count;
    }

private:
    void assign(int i, bool b) {
        if (i >= 0 && i < GetSize()) bits_[std::size_t(i)] = b;
    }
    std::vector<bool> bits_;
};
