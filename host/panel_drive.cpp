// The registered panel exports; the last library loaded with them answers.
#include "panel_drive.h"

#include <algorithm>
#include <vector>

namespace kfx::host {

namespace {

using PressButtonProc = int (*)(int);
using SetControlProc = int (*)(const char*, double, char*, int);

struct PanelDrive {
    HMODULE module;
    PressButtonProc pressButton;
    SetControlProc setControl;
};

// Built on first use and kept in registration order, so that back() is the library registered
// last.
std::vector<PanelDrive>& drives() {
    static std::vector<PanelDrive> list;
    return list;
}

// Null when the module lacks the export; the result goes through a plain function pointer type
// before the cast to Proc.
template <typename Proc> Proc entry(HMODULE module, const char* name) {
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

const PanelDrive* currentDrive(std::string& error) {
    if (drives().empty()) {
        error = "no loaded plug-in has an editor panel to drive";
        return nullptr;
    }
    return &drives().back();
}

} // namespace

// A module is kept only when it has both exports. Registering one module twice adds it twice.
void registerPanelDrive(HMODULE module) {
    const auto press = entry<PressButtonProc>(module, "KestrineFluidPressButton");
    const auto set = entry<SetControlProc>(module, "KestrineFluidSetControl");
    if (press && set) drives().push_back({module, press, set});
}

// Drops every entry of the module, so the library registered before it answers again.
void forgetPanelDrive(HMODULE module) {
    std::erase_if(drives(), [module](const PanelDrive& drive) { return drive.module == module; });
}

bool pressPanelButton(int controlId, std::string& error) {
    const PanelDrive* drive = currentDrive(error);
    if (!drive) return false;
    // A nonzero return from the export means the button was pressed; zero becomes the error naming
    // the control id.
    if (drive->pressButton(controlId)) return true;
    error = "the editor panel has no button " + std::to_string(controlId);
    return false;
}

namespace {

// 0: not set (the panel's reason in `error`), 1: set, 2: set and keyed.
int setControl(const std::string& setting, double value, std::string& error) {
    const PanelDrive* drive = currentDrive(error);
    if (!drive) return 0;
    char why[512] = {};
    // `why` starts zeroed, so a refusal that writes no reason falls back to the message naming the
    // setting.
    const int outcome = drive->setControl(setting.c_str(), value, why, int(sizeof why));
    if (outcome == 0)
        error = why[0] ? std::string(why) : "the editor panel refused the setting \"" + setting + "\"";
    return outcome;
}

} // namespace

bool setPanelControl(const std::string& setting, double value, std::string& error) {
    return setControl(setting, value, error) != 0;
}

bool keySetting(const std::string& setting, double value, std::string& error) {
    const int outcome = setControl(setting, value, error);
    // Outcome 1 means the value was set but not keyed, which is still a failure here; outcome 0
    // keeps the panel's reason.
    if (outcome == 1) error = "the setting \"" + setting + "\" cannot be animated";
    return outcome == 2;
}

} // namespace kfx::host
