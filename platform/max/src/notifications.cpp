// The notification registry: (callback, user data, code) entries and their broadcast.
// A broadcast walks a snapshot, skipping entries removed meanwhile, so callbacks may unregister themselves.
#include "notify.h"

#include <algorithm>
#include <vector>

namespace {

struct Registration {
    NOTIFYPROC notify;
    void* param;
    int code;
    bool operator==(const Registration& other) const {
        return notify == other.notify && param == other.param && code == other.code;
    }
};

// The list is a function-local static, so it is built on first use and registration works even
// when called during static initialisation of another file.
std::vector<Registration>& registrations() {
    static std::vector<Registration> list;
    return list;
}

} // namespace

int RegisterNotification(NOTIFYPROC proc, void* param, int code) {
    if (!proc) return FALSE;
    auto& list = registrations();
    const Registration entry{proc, param, code};
    // Registering the same (callback, user data, code) triple twice keeps a single entry, and the
    // call still returns TRUE.
    if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
    return TRUE;
}

int UnRegisterNotification(NOTIFYPROC proc, void* param, int code) {
    auto& list = registrations();
    list.erase(std::remove(list.begin(), list.end(), Registration{proc, param, code}), list.end());
    return TRUE;
}

// Drops the pair's entries for every code at once.
int UnRegisterNotification(NOTIFYPROC proc, void* param) {
    auto& list = registrations();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Registration& r) { return r.notify == proc && r.param == param; }),
               list.end());
    return TRUE;
}

void BroadcastNotification(int code) {
    BroadcastNotification(code, nullptr);
}

void BroadcastNotification(int code, void* callParam) {
    // The broadcast iterates a copy, so a callback that registers or unregisters does not disturb
    // this loop; entries added during the broadcast are not called until the next one.
    const std::vector<Registration> snapshot = registrations();
    for (const Registration& entry : snapshot) {
        if (entry.code != code) continue;
        const auto& live = registrations();
        // An entry that an earlier callback in this broadcast unregistered is skipped.
        if (std::find(live.begin(), live.end(), entry) == live.end()) continue;
        NotifyInfo info;
        info.intcode = code;
        info.callParam = callParam;
        entry.notify(entry.param, &info);
    }
}
