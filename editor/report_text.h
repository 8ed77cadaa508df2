// The text of a report: printf-formatted pieces gathered in memory, lines ending CR LF as the reports'
// readers (Notepad, a support mailbox) expect, so the file is written whole or not at all.
#pragma once

#include "platform/os/printf_format.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

class ReportText {
public:
    // One formatted line with its line end.
    KFX_PRINTF_FORMAT(2, 3) void line(const char* format, ...) {
        std::va_list args;
        va_start(args, format);
        appendFormatted(format, args);
        va_end(args);
        endLine();
    }
    // A formatted piece that a later piece or endLine() continues.
    KFX_PRINTF_FORMAT(2, 3) void add(const char* format, ...) {
        std::va_list args;
        va_start(args, format);
        appendFormatted(format, args);
        va_end(args);
    }
    void addText(std::string_view text) { text_.append(text); }
    // Text whose lines may end in a bare LF (the event log's own lines): every LF that no CR precedes
    // becomes CR LF, as the report's other lines end.
    void addLines(std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) text_ += '\r';
            text_ += text[i];
        }
    }
    void endLine() { text_ += "\r\n"; }
    void blankLine() { endLine(); }

    const std::string& text() const { return text_; }

private:
    void appendFormatted(const char* format, std::va_list args) {
        std::va_list measure;
        va_copy(measure, args);
        const int length = std::vsnprintf(nullptr, 0, format, measure);
        va_end(measure);
        if (length <= 0) return;
        const std::size_t start = text_.size();
        text_.resize(start + std::size_t(length) + 1);
        std::vsnprintf(text_.data() + start, std::size_t(length) + 1, format, args);
        text_.resize(start + std::size_t(length));
    }

    std::string text_;
};

// A flag of the settings as the reports print it: any non-zero value is 1.
inline int flagValue(long long value) {
    return value != 0 ? 1 : 0;
}
