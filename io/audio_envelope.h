// The audio envelope: one loudness value (0..1) per animation frame, from a WAV file or a text/CSV curve,
// that the frame evaluation reads to drive the water. Process-wide, main thread only, not saved.
#pragma once

#include <string>
#include <vector>

// Replaces the envelope with the windowed loudness of a RIFF/WAVE file (PCM 8/16/24/32-bit or 32-bit
// float, also extensible, 1..8 channels): one value per frame of the scene's rate. False, with the reason
// in audioInfoText and the previous envelope kept, for a file that cannot be read or is malformed (a pipe
// or device is never opened).
bool analyseWavEnvelope(const std::string& path);

// Replaces the envelope with a curve of one row of numbers per line: the first column is time when it
// rises, and the values follow it. After a WAV the curve is stretched to the WAV's length. False, with
// nothing changed and the reason in `problem` when given, when the file is not an ordinary file (a pipe or
// device is never opened), cannot be opened, has a line of over a million characters or holds fewer than
// two numeric rows.
bool importAudioCurve(const std::string& path, std::string* problem = nullptr);

// The two per-row candidates of the curve importer: the mean of the positive values of the first quarter
// of the columns from column 0 (a) and from column 1 (b).
struct AudioCurveCandidates {
    float a, b;
};
AudioCurveCandidates audioCurveCandidates(const float* values, int count);

bool hasAudioEnvelope();
int audioEnvelopeFrameCount();
// The value at `frame`, wrapping around the envelope in both directions; 0 when nothing is loaded.
float audioEnvelopeValue(long long frame);
const std::vector<float>& audioEnvelope();
float audioDurationSeconds();
int audioSourceRate();
bool audioFromWav();
// "%u-bit %s, %u ch, %u Hz" after a good analysis, else the reason of the last failure (UTF-8).
const std::string& audioInfoText();

// Sets the host's animation range to the envelope's frames (at least two). True when a script ran.
bool syncTimelineToAudio();

// Forgets everything loaded, as at process start.
void clearAudioEnvelope();

// Internal to the two loaders: what a successful load installs.
struct AudioLoad {
    std::vector<float> envelope;
    float durationSeconds;
    int sourceRate;
    bool fromWav;
};
void installAudioLoad(AudioLoad load);
void setAudioInfoText(std::string text);
// The scene's frame rate as the loaders use it: 30 when the host reports less than 1.
int audioSceneFps();
// Divides every value by the largest (at least 1e-6) and holds the result to 0..1.
void normaliseEnvelope(std::vector<float>& values);
