// The audio buttons. Loading a WAV also puts it on the host's sound track (ProSound), so that the user
// hears what drives the water; the path enters that script only as a verbatim string it cannot end.
#include "editor/audio_commands.h"

#include "editor/control_bindings.h"
#include "editor/file_dialogs.h"
#include "io/audio_envelope.h"
#include "platform/os/format_text.h"
#include "platform/os/text.h"
#include "solver/event_log.h"

#include <maxapi.h>
#include <maxscript/maxscript.h>

#include <string>

namespace {

using kfx::os::formatText;

constexpr int kAudioLabel = 2119;

void showAudio(HWND panel, const std::string& text) {
    if (panel) setControlTextCached(panel, kAudioLabel, text);
}

int sceneFrameRate() {
    const int ticks = GetTicksPerFrame();
    return ticks > 0 ? 4800 / ticks : 30;
}

// A MAXScript verbatim string ends at its first '"'; line breaks and other control characters have no
// place in a file name either. Such a path is not handed to the script at all.
bool fitsVerbatimString(const std::string& path) {
    for (unsigned char c : path)
        if (c == '"' || c < 0x20 || c == 0x7F) return false;
    return true;
}

// Replaces the host's sound track with the file. True only when the script reports that it appended it.
bool setSoundTrack(const std::string& path) {
    if (!fitsVerbatimString(path)) return false;
    const std::string script = "( local ps = prosound\n"
                               "  local appended = false\n"
                               "  if ps != undefined do (\n"
                               "    try ( local nt = ps.numTracks()\n"
                               "          if nt > 0 do for i = nt to 1 by -1 do\n"
                               "            ( try (ps.delete i) catch () ) ) catch ()\n"
                               "    try ( ps.append @\"" +
                               path +
                               "\"\n"
                               "          appended = true ) catch ()\n"
                               "    try ( ps.setActive 1 true ) catch ()\n"
                               "  )\n"
                               "  appended )";
    FPValue result;
    const BOOL ran = ExecuteMAXScriptScript(kfx::os::utf8ToWide(script).c_str(),
                                            MAXScript::ScriptSource::Dynamic, TRUE, &result);
    return ran && result.type == TYPE_BOOL && result.i != 0;
}

void loadWav(HWND panel) {
    const std::string path = askForFileToOpen(panel, TEXT("WAV audio (*.wav)\0*.wav\0All\0*.*\0"));
    if (path.empty()) return;
    if (!analyseWavEnvelope(path)) {
        showAudio(panel, "audio: WAV not loaded - " + audioInfoText());
        // Also where no panel shows the label (a scene loaded without the editor open).
        logEvent(kEventWarn, "audio", "WAV not loaded: %s", audioInfoText().c_str());
        return;
    }
    const bool soundTrack = setSoundTrack(path);
    syncTimelineToAudio();
    showAudio(panel, formatText("audio: %d frames | %.2fs @ %d fps (%s)%s", audioEnvelopeFrameCount(),
                                double(audioDurationSeconds()), sceneFrameRate(), audioInfoText().c_str(),
                                soundTrack ? " | ProSound set" : ""));
}

void loadCurve(HWND panel) {
    const std::string path = askForFileToOpen(panel, TEXT("DSP CSV (*.csv)\0*.csv\0All\0*.*\0"));
    if (path.empty()) return;
    std::string problem;
    if (!importAudioCurve(path, &problem)) {
        showAudio(panel, "audio: CSV not loaded - " + problem);
        logEvent(kEventWarn, "audio", "CSV not loaded: %s", problem.c_str());
        return;
    }
    syncTimelineToAudio();
    if (audioFromWav())
        showAudio(panel,
                  formatText("audio: CSV %d frames | %.2fs | source was %d fps -> conformed to %d fps  "
                             "[IN SYNC]",
                             audioEnvelopeFrameCount(), double(audioDurationSeconds()), audioSourceRate(),
                             sceneFrameRate()));
    else
        showAudio(panel,
                  formatText("audio: CSV %d frames | NO WAV LOADED - rows taken as-is. Load the WAV too and "
                             "re-load the CSV to guarantee sync.",
                             audioEnvelopeFrameCount()));
}

void syncTimeline(HWND panel) {
    if (syncTimelineToAudio())
        showAudio(panel, formatText("audio: timeline set to 0..%d  (%.2fs)", audioEnvelopeFrameCount() - 1,
                                    double(audioDurationSeconds())));
    else
        showAudio(panel, "audio: nothing loaded to sync to");
}

} // namespace

bool runAudioButton(HWND panel, int controlId) {
    switch (controlId) {
    case 2117:
        loadCurve(panel);
        return true;
    case 2118:
        loadWav(panel);
        return true;
    case 2535:
        syncTimeline(panel);
        return true;
    default:
        return false;
    }
}
