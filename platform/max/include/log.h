// LogSys: the host's system log, where plug-ins report errors, warnings and notes for the user.
#pragma once

#include "maxtypes.h"
#include "strclass.h"

#define NO_DIALOG FALSE
#define DISPLAY_DIALOG TRUE

#define SYSLOG_ERROR 0x00000001
#define SYSLOG_WARN 0x00000002
#define SYSLOG_INFO 0x00000004
#define SYSLOG_DEBUG 0x00000008

class CoreExport LogSys {
public:
    virtual ~LogSys();
    // One entry of the given SYSLOG_ type. The format takes %s (an MCHAR string), %d, %i, %u and %%.
    virtual void LogEntry(DWORD type, BOOL dialogue, const MSTR& title, const MCHAR* format, ...) = 0;
};
