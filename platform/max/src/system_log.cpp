// The host's system log: entries formatted and handed to the listener the host program installed. Entries
// may come from any thread, so the listener is called under one lock.
#include "kfx_max_host.h"

#include "platform/os/text.h"

#include <log.h>

#include <cstdarg>
#include <mutex>
#include <string>

LogSys::~LogSys() = default;

namespace {

struct LogListener {
    std::mutex lock;
    std::function<void(const kfx::max::LogRecord&)> call;
};

LogListener& listener() {
    static LogListener state;
    return state;
}

// The conversions plug-ins use in log entries; anything else is copied as it stands.
std::string formatEntry(const MCHAR* format, va_list args) {
    const std::u16string_view text = kfx::os::utf16View(format);
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'%' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
        case u's':
            if (const MCHAR* value = va_arg(args, const MCHAR*)) out += kfx::os::utf16View(value);
            break;
        case u'd':
        case u'i':
            out += kfx::os::utf8ToUtf16(std::to_string(va_arg(args, int)));
            break;
        case u'u':
            out += kfx::os::utf8ToUtf16(std::to_string(va_arg(args, unsigned)));
            break;
        case u'%':
            out += u'%';
            break;
        default:
            out += u'%';
            out += text[i];
        }
    }
    return kfx::os::utf16ToUtf8(out);
}

class HostLog : public LogSys {
public:
    void LogEntry(DWORD type, BOOL, const MSTR& title, const MCHAR* format, ...) override {
        if (!format) return;
        va_list args;
        va_start(args, format);
        kfx::max::LogRecord record{type, kfx::os::utf16ToUtf8(title.data()), formatEntry(format, args)};
        va_end(args);
        LogListener& l = listener();
        std::lock_guard<std::mutex> guard(l.lock);
        if (l.call) l.call(record);
    }
};

} // namespace

LogSys* Interface::Log() {
    static HostLog log;
    return &log;
}

namespace kfx::max {

void setLogListener(std::function<void(const LogRecord&)> call) {
    LogListener& l = listener();
    std::lock_guard<std::mutex> guard(l.lock);
    l.call = std::move(call);
}

} // namespace kfx::max
