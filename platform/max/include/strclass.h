// WStr (MSTR): the SDK's owning UTF-16 string, for names and texts handed across the SDK.
// Conversions to and from the system's UTF-8 text go through platform/os/text.h.
#pragma once

#include "coreexp.h"
#include "strbasic.h"

#include <string>

class CoreExport WStr {
public:
    WStr() = default;
    WStr(const MCHAR* text) : text_(text ? text : _M("")) {}
    WStr(std::basic_string<MCHAR> text) : text_(std::move(text)) {}

    static WStr FromUTF8(const char* text);

    const MCHAR* data() const { return text_.c_str(); }
    operator const MCHAR*() const { return text_.c_str(); }
    int Length() const { return static_cast<int>(text_.size()); }
    int length() const { return Length(); }
    bool isNull() const { return text_.empty(); }

    WStr& operator=(const MCHAR* text) {
        text_ = text ? text : _M("");
        return *this;
    }
    WStr& operator+=(const WStr& other) {
        text_ += other.text_;
        return *this;
    }
    WStr operator+(const WStr& other) const { return WStr(text_ + other.text_); }
    bool operator==(const WStr& other) const { return text_ == other.text_; }
    bool operator==(const MCHAR* other) const { return text_ == (other ? other : _M("")); }
    bool operator<(const WStr& other) const { return text_ < other.text_; }

    const std::basic_string<MCHAR>& str() const { return text_; }

private:
    std::basic_string<MCHAR> text_;
};

typedef WStr MSTR;
typedef WStr TSTR;
