// Interval: a closed range of scene time over which a value stays valid (FOREVER, NEVER, empty, instant).
// An evaluated object is rebuilt when its validity interval does not contain the requested time.
#pragma once

#include "maxtypes.h"

#include <algorithm>

class CoreExport Interval {
public:
    Interval() { SetEmpty(); }
    Interval(TimeValue start, TimeValue end) { Set(start, end); }

    void Set(TimeValue start, TimeValue end) {
        start_ = std::min(start, end);
        end_ = std::max(start, end);
    }
    void SetStart(TimeValue start) { start_ = start; }
    void SetEnd(TimeValue end) { end_ = end; }
    void SetInstant(TimeValue t) { start_ = end_ = t; }
    void SetEmpty() { start_ = end_ = TIME_NegInfinity; }
    void SetInfinite() { Set(TIME_NegInfinity, TIME_PosInfinity); }

    TimeValue Start() const { return start_; }
    TimeValue End() const { return end_; }
    TimeValue Duration() const { return Empty() ? 0 : end_ - start_ + 1; }

    // The empty interval is stored as [-inf, -inf]; it contains no time, not even -inf.
    bool Empty() const { return start_ == TIME_NegInfinity && end_ == TIME_NegInfinity; }
    bool InInterval(TimeValue t) const { return !Empty() && t >= start_ && t <= end_; }
    bool InInterval(const Interval& other) const {
        return !other.Empty() && InInterval(other.start_) && InInterval(other.end_);
    }

    Interval& operator&=(const Interval& other) {
        if (Empty() || other.Empty() || other.start_ > end_ || other.end_ < start_) {
            SetEmpty();
        } else {
            start_ = std::max(start_, other.start_);
            end_ = std::min(end_, other.end_);
        }
        return *this;
    }
    Interval operator&(const Interval& other) const {
        Interval result = *this;
        result &= other;
        return result;
    }
    bool operator==(const Interval& other) const { return start_ == other.start_ && end_ == other.end_; }
    bool operator!=(const Interval& other) const { return !(*this == other); }

private:
    TimeValue start_;
    TimeValue end_;
};

#define FOREVER Interval(TIME_NegInfinity, TIME_PosInfinity)
#define NEVER Interval(TIME_NegInfinity, TIME_NegInfinity)
