// One-click setting buttons. Each writes its settings, shows them on the panel when several moved at once,
// and tells the fluid objects.
#include "editor/commands/setting_buttons.h"

#include "editor/controls/panel_view.h"
#include "editor/readouts/node_list_labels.h"
#include "object/live/dynamic_domain.h"
#include "object/scene/change_notification.h"
#include "object/scene/scene_node_lists.h"
#include "settings/settings_record.h"
#include "solver/solver.h"

#include <commctrl.h>
#include <maxapi.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kShapeSlider = 2078;
constexpr int kTemperatureSlider = 2079;

// The rigid-container looks: mass, bounce, friction and tumble of the dynamic domain.
struct ContainerLook {
    int controlId;
    float mass, bounce, friction, tumble;
};
constexpr ContainerLook kContainerLooks[] = {
    {2300, 1.2f, 0.05f, 0.75f, 0.35f}, // CALM SLOSH
    {2301, 0.25f, 0.3f, 0.45f, 2.0f},  // STAIR TUMBLE
    {2302, 3.0f, 0.1f, 0.85f, 0.6f},   // HEAVY CONTAINER
};

// The value an unbound slider shows: its thumb's position through the row's scale and offset; `fallback`
// when the panel has no such slider.
float unboundSliderValue(HWND panel, int controlId, float fallback) {
    const ControlRow* row = findSliderRow(controlId);
    const HWND trackbar = panel && row ? GetDlgItem(panel, controlId) : nullptr;
    if (!trackbar) return fallback;
    return float(SendMessageW(trackbar, TBM_GETPOS, 0, 0)) * row->scale + row->offset;
}

void applyContainerLook(HWND panel, const ContainerLook& look) {
    SimSettings& s = simSettings();
    s.domainDynamic = 1;
    s.worldFloor = 1;
    s.containerMass = look.mass;
    s.containerBounce = look.bounce;
    s.containerFriction = look.friction;
    s.containerTumble = look.tumble;
    resetDynamicDomainState();
    refreshEditorControls(panel);
}

void factoryReset(HWND panel) {
    resetSettingsToDefaults();
    resetDynamicDomainState();
    forgetDomainRestTransform();
    clearNodeRoles();
    simSettings().resetRequest = 1;
    refreshEditorControls(panel);
    showNodeListCounts(panel);
    showFillShapeLabel(panel);
}

// A domain measured in hundreds of units reads as an ocean only at a larger world scale; the proposal
// never lowers a scale the user chose.
bool proposeOceanScale(HWND panel) {
    SimSettings& s = simSettings();
    const float longest = std::max({s.domX, s.domY, s.domZ, 1.0f});
    const float candidate = std::clamp(30000.0f / longest, 1.0f, 200.0f);
    if (!(candidate > s.worldScale)) return false;
    s.worldScale = candidate;
    refreshEditorControls(panel);
    return true;
}

void showEveryParticle(HWND panel) {
    SimSettings& s = simSettings();
    const int live = isSolverReady() ? getParticleCount() : s.simulatedParticles;
    s.displayMax = s.cloudCeiling = std::max(1000, live);
    s.dotCloud = 1;
    refreshEditorControls(panel);
}

void classicColour(HWND panel) {
    SimSettings& s = simSettings();
    s.rankColour = 0;
    s.rampManual = 1;
    s.rampMinVelocity = 0.0f;
    s.channelRamp = 0;
    s.rampMaxVelocity = 250.0f * std::max(s.sceneScale, 0.01f);
    s.rampJitter = 0.0f;
    s.rampBias = 1.0f;
    refreshEditorControls(panel);
}

// Bisect switches A, B, C and E on, G off: the solver core as it was.
void classicCore(HWND panel) {
    SimSettings& s = simSettings();
    s.noWarmStart = 1;
    s.noAirScrub = 1;
    s.noRestCalm = 1;
    s.noSettleRamp = 1;
    s.noSeparation = 0;
    refreshEditorControls(panel);
}

void applyEmitterShape(HWND panel) {
    const float shape = unboundSliderValue(panel, kShapeSlider, 0.0f);
    const float temperature = unboundSliderValue(panel, kTemperatureSlider, 1.0f);
    setEmitterTypeAndStrength(std::int32_t(std::lround(shape)), temperature);
}

void linkEmitters(HWND panel) {
    Interface* ip = GetCOREInterface();
    INode* first = ip && ip->GetSelNodeCount() > 0 ? ip->GetSelNode(0) : nullptr;
    setEmitterLink(first ? first->GetHandle() : 0);
    MessageBoxW(panel,
                first ? TEXT("Emitters linked - they will move with the selected object's velocity.")
                      : TEXT("No object selected - link cleared."),
                TEXT("KestrineFluid"), MB_OK | MB_ICONINFORMATION);
}

} // namespace

bool runSettingButton(HWND panel, int controlId) {
    SimSettings& s = simSettings();
    switch (controlId) {
    case 2065:
        s.resetRequest = 1;
        s.ramCacheClearRequest = 1;
        break;
    case 2073:
        showEveryParticle(panel);
        break;
    case 2080:
        applyEmitterShape(panel);
        break;
    case 2081:
        linkEmitters(panel);
        break;
    case 2090:
        s.explodeRequest = 1;
        break;
    case 2200:
        if (!proposeOceanScale(panel)) return true;
        break;
    case 2298:
        resetDynamicDomainState();
        s.resetRequest = 1;
        break;
    case 2300:
    case 2301:
    case 2302:
        applyContainerLook(panel, kContainerLooks[controlId - 2300]);
        break;
    case 2303:
        factoryReset(panel);
        break;
    case 2347:
        classicCore(panel);
        break;
    case 2426:
        s.terrainRebuildRequest = 1;
        break;
    case 2489:
        classicColour(panel);
        break;
    default:
        return false;
    }
    notifyAllFluidObjects();
    return true;
}
