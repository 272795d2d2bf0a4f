/*
 * Turns one line of text into samples and hands them to a sink. Speak holds a process-wide lock
 * while it calls the sink's Begin, lets the synthesiser deliver blocks through a static callback,
 * and then calls End. The callback finds its sink through a shared pointer that is set just for
 * that span. The WAV sink gathers the blocks in memory and builds the whole file in End.
 */
#include "grid/voice.h"

#include <espeak-ng/speak_lib.h>

#include <mutex>
#include <vector>

#include "platform/lazy_library.h"
#include "platform/safe_file.h"
#include "platform/unicode.h"
#include "suite/general/logging_utilities.h"

namespace cv7 {
namespace {

// libespeak-ng is opened on the first text read aloud
// (platform/lazy_library.h).
constinit TLazyLibrary g_espeak(CV7_ESPEAK_SONAME);
CV7_LAZY_FUNCTION(g_espeak, espeak_Initialize);
CV7_LAZY_FUNCTION(g_espeak, espeak_SetSynthCallback);
CV7_LAZY_FUNCTION(g_espeak, espeak_Synth);
CV7_LAZY_FUNCTION(g_espeak, espeak_Synchronize);

// espeak-ng keeps one synthesiser per process; it is set up once and used
// from one thread at a time.
std::mutex g_voice_lock;
IVoiceSink* g_current_sink = nullptr;

// A null wav marks the end of synthesis, and a block may hold no samples; neither reaches the
// sink. Returning 0 lets synthesis go on.
int SynthCallback(short* wav, int count, espeak_EVENT*) {
  if (wav && count > 0 && g_current_sink)
    g_current_sink->Samples(std::span<const std::int16_t>(reinterpret_cast<const std::int16_t*>(wav),
                                                          static_cast<std::size_t>(count)));
  return 0;
}

// The static runs the set-up once, so a failed start is remembered too and later calls get the
// same zero or negative rate.
std::int32_t SampleRate() {
  static const std::int32_t rate = [] {
    // Without the library there is no voice: no rate.
    if (!g_espeak.Available()) return 0;
    const int r = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
    if (r > 0) espeak_SetSynthCallback(&SynthCallback);
    return r;
  }();
  return rate;
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  // Lowest byte first, as RIFF needs: 44100 (0xAC44) goes out as 44 AC 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace

void TWavFileSink::Begin(std::int32_t sample_rate) {
  rate_ = sample_rate;
  samples_.clear();
}

void TWavFileSink::Samples(std::span<const std::int16_t> samples) {
  samples_.insert(samples_.end(), samples.begin(), samples.end());
}

bool TWavFileSink::End() {
  const std::uint32_t data_bytes = static_cast<std::uint32_t>(samples_.size() * 2);
  std::vector<std::uint8_t> out;
  out.reserve(44 + data_bytes);
  for (char c : std::string_view("RIFF")) out.push_back(static_cast<std::uint8_t>(c));
  // The RIFF size leaves out its own 8 leading bytes, hence 44 - 8 = 36: three samples give 6 data
  // bytes, a size of 42 and a file of 50.
  PutU32(out, 36 + data_bytes);
  for (char c : std::string_view("WAVEfmt ")) out.push_back(static_cast<std::uint8_t>(c));
  PutU32(out, 16);
  PutU16(out, 1);  // PCM
  PutU16(out, 1);  // mono
  PutU32(out, static_cast<std::uint32_t>(rate_));
  PutU32(out, static_cast<std::uint32_t>(rate_) * 2);
  PutU16(out, 2);
  PutU16(out, 16);
  for (char c : std::string_view("data")) out.push_back(static_cast<std::uint8_t>(c));
  PutU32(out, data_bytes);
  for (std::int16_t s : samples_) PutU16(out, static_cast<std::uint16_t>(s));
  return ReplaceFileContents(file_, out);
}

bool Voice::Speak(WideView text) {
  if (text.empty() || !sink_) return false;
  return GuardedCall("Voice::Speak", false, [&] {
    std::lock_guard<std::mutex> lock(g_voice_lock);
    const std::int32_t rate = SampleRate();
    if (rate <= 0) return false;
    const std::string utf8 = Utf16ToUtf8(text);
    g_current_sink = sink_.get();
    sink_->Begin(rate);
    // The size counts the terminating zero as well.
    const espeak_ERROR err = espeak_Synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0,
                                          espeakCHARS_UTF8 | espeakENDPAUSE, nullptr, nullptr);
    espeak_Synchronize();
    g_current_sink = nullptr;
    // End is skipped after a synthesis error, so the WAV sink then writes no file.
    return err == EE_OK && sink_->End();
  });
}

bool SpeakALine(WideView line, Voice& voice) { return !line.empty() && voice.Speak(line); }

}  // namespace cv7
