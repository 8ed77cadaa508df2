// What kfx does at a plug-in's editor panel, as a user would: press a button, set a control to a value.
// A plug-in offers this through two host hooks, KestrineFluidPressButton (control id) and
// KestrineFluidSetControl (the setting's name, value, a buffer for the reason of a refusal); the loader
// registers the libraries that have them.
#pragma once

#include <windows.h>

#include <string>

namespace kfx::host {

void registerPanelDrive(HMODULE module);
void forgetPanelDrive(HMODULE module);

// False with the reason in `error` when no loaded plug-in has a panel, or its panel has no such button
// or control or refuses the value (the panel says why); keySetting also when the setting cannot be keyed.
// keySetting expects ANIMATE armed.
bool pressPanelButton(int controlId, std::string& error);
bool setPanelControl(const std::string& setting, double value, std::string& error);
bool keySetting(const std::string& setting, double value, std::string& error);

} // namespace kfx::host
