// Basic SDK types: time in ticks, class and interface identifiers, the integer widths of the host.
// ULONG and DWORD are 32-bit (windows.h), as on Windows, because node handles are stored as 32-bit words.
#pragma once

#include "coreexp.h"
#include "strbasic.h"

#include <windows.h>

#include <cstdint>

// Scene time in ticks: 4,800 per second whatever the frame rate.
typedef int TimeValue;
#define TIME_TICKSPERSEC 4800
#define TIME_NegInfinity TimeValue(INT32_MIN)
#define TIME_PosInfinity TimeValue(INT32_MAX)

typedef ULONG SClass_ID;
typedef short ParamID;
typedef short BlockID;
typedef INT_PTR StringResID;
typedef USHORT MtlID;

class Class_ID {
public:
    Class_ID() = default;
    Class_ID(ULONG a, ULONG b) : a_(a), b_(b) {}
    ULONG PartA() const { return a_; }
    ULONG PartB() const { return b_; }
    void SetPartA(ULONG a) { a_ = a; }
    void SetPartB(ULONG b) { b_ = b; }
    bool operator==(const Class_ID& other) const { return a_ == other.a_ && b_ == other.b_; }
    bool operator!=(const Class_ID& other) const { return !(*this == other); }
    bool operator<(const Class_ID& other) const { return a_ < other.a_ || (a_ == other.a_ && b_ < other.b_); }

private:
    ULONG a_ = 0xffffffff;
    ULONG b_ = 0xffffffff;
};

class Interface_ID {
public:
    Interface_ID() = default;
    Interface_ID(ULONG a, ULONG b) : a_(a), b_(b) {}
    ULONG PartA() const { return a_; }
    ULONG PartB() const { return b_; }
    bool operator==(const Interface_ID& other) const { return a_ == other.a_ && b_ == other.b_; }
    bool operator!=(const Interface_ID& other) const { return !(*this == other); }
    bool operator<(const Interface_ID& other) const {
        return a_ < other.a_ || (a_ == other.a_ && b_ < other.b_);
    }

private:
    ULONG a_ = 0;
    ULONG b_ = 0;
};

static_assert(sizeof(ULONG) == 4 && sizeof(DWORD) == 4, "the host's ULONG and DWORD are 32-bit");
