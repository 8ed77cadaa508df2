// The process-wide audio envelope and its companions, the per-frame lookup and the timeline sync.
#include "io/audio_envelope.h"

#include "platform/os/format_text.h"
#include "platform/os/text.h"

#include <maxapi.h>
#include <maxscript/maxscript.h>

#include <algorithm>
#include <utility>

namespace {

// The single store behind every accessor below. Besides clearAudioEnvelope, only installAudioLoad
// and setAudioInfoText write to it. Installing a load leaves infoText alone, so a loader must set
// the info text itself.
struct AudioState {
    std::vector<float> envelope;
    float durationSeconds = 0.0f;
    int sourceRate = 0;
    bool fromWav = false;
    std::string infoText;
};

AudioState& state() {
    // A function-local static: it is built on the first call and shared by every function in this
    // file for the rest of the process.
    static AudioState audio;
    return audio;
}

} // namespace

void installAudioLoad(AudioLoad load) {
    AudioState& audio = state();
    audio.envelope = std::move(load.envelope);
    audio.durationSeconds = load.durationSeconds;
    audio.sourceRate = load.sourceRate;
    audio.fromWav = load.fromWav;
}

void setAudioInfoText(std::string text) {
    state().infoText = std::move(text);
}

int audioSceneFps() {
    const int rate = GetFrameRate();
    return rate < 1 ? 30 : rate;
}

void normaliseEnvelope(std::vector<float>& values) {
    float largest = 0.0f;
    for (float v : values)
        largest = std::max(largest, v);
    // The 1e-6 floor keeps an all-zero or all-negative envelope from dividing by zero; such values
    // end up clamped to 0. For example, {2, 4} has largest 4 and becomes {0.5, 1}.
    const float scale = std::max(1e-6f, largest);
    for (float& v : values)
        v = std::clamp(v / scale, 0.0f, 1.0f);
}

bool hasAudioEnvelope() {
    return !state().envelope.empty();
}

int audioEnvelopeFrameCount() {
    return int(state().envelope.size());
}

float audioEnvelopeValue(long long frame) {
    const std::vector<float>& envelope = state().envelope;
    if (envelope.empty()) return 0.0f;
    const long long n = static_cast<long long>(envelope.size());
    // Adding n after the first remainder brings a negative frame into 0..n-1. With n = 10, frame
    // -3 gives -3 % 10 = -3, then (-3 + 10) % 10 = 7.
    return envelope[static_cast<std::size_t>((frame % n + n) % n)];
}

const std::vector<float>& audioEnvelope() {
    return state().envelope;
}

float audioDurationSeconds() {
    return state().durationSeconds;
}

int audioSourceRate() {
    return state().sourceRate;
}

bool audioFromWav() {
    return state().fromWav;
}

const std::string& audioInfoText() {
    return state().infoText;
}

bool syncTimelineToAudio() {
    const int frames = audioEnvelopeFrameCount();
    // The range ends at frames - 1, so frame 0 through the last envelope index are covered: 120
    // values give interval 0f 119f.
    if (frames < 2) return false;
    const std::string script =
        kfx::os::formatText("try ( animationRange = interval 0f %df ) catch ()", frames - 1);
    // The script's own try/catch swallows any MAXScript error, so returning true only means the
    // script was run, not that the range changed.
    ExecuteMAXScriptScript(kfx::os::utf8ToWide(script).c_str(), MAXScript::ScriptSource::Dynamic, TRUE);
    return true;
}

void clearAudioEnvelope() {
    // Assigning a fresh AudioState also empties infoText, unlike installAudioLoad.
    state() = AudioState{};
}
