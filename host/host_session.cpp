// The host session's start and orderly end.
#include "host_session.h"

#include "kfx_max_host.h"
#include "kfx_win32_driver.h"
#include "window_snapshots.h"

namespace kfx::host {

HostSession::HostSession(std::ostream& err) : err_(err) {
    // As a new run of the host would, the session reads the registry afresh (the folder may have changed
    // since a session before it in this process).
    win32::reloadRegistry();
    // The panel's layout is kept in the registry: a hive that cannot be kept is worth a warning, not an end.
    win32::setRegistryProblemListener([this](const std::string& problem) {
        ++warnings_;
        err_ << "kfx: warning: registry: " << problem << "\n";
    });
    max::setLogListener([this](const max::LogRecord& record) {
        if (record.type & SYSLOG_ERROR)
            ++errors_;
        else if (record.type & SYSLOG_WARN)
            ++warnings_;
        else
            return;
        err_ << record.text << "\n";
    });
}

bool HostSession::loadPlugins(const std::string& folder, bool reportProblems) {
    std::string error;
    if (!loader_.loadFolder(folder, error)) {
        err_ << "kfx: " << error << "\n";
        return false;
    }
    if (!reportProblems) return true;
    for (const SkippedLibrary& skipped : loader_.skipped())
        err_ << "kfx: plug-in " << skipped.fileName << " skipped: " << skipped.reason << "\n";
    for (const std::string& warning : loader_.warnings())
        err_ << "kfx: warning: " << warning << "\n";
    return true;
}

int HostSession::writeWindowPictures() {
    windowsPictured_ = true;
    return writeWindowSnapshots(err_);
}

int HostSession::finish() {
    if (errors_ == 0) return 0;
    err_ << "kfx: the plug-ins logged " << errors_ << " error(s) during the run\n";
    return 1;
}

HostSession::~HostSession() {
    // Plug-in objects must be destroyed while their code is still loaded.
    if (!windowsPictured_) writeWindowSnapshots(err_);
    for (auto& close : closers_)
        close();
    closers_.clear();
    max::closeScene();
    max::setProgressListener(nullptr);
    loader_.unloadAll();
    max::setLogListener(nullptr);
    win32::setRegistryProblemListener(nullptr);
}

} // namespace kfx::host
