// Reading a grid cell aloud: the text is synthesised by libespeak-ng's
// library (UTF-8 text, SSML and phoneme input off, synchronous synthesis
// ending with a pause) and its samples go to a sink. The default sink writes
// a 16-bit mono WAV file the host names (through a temporary file and a
// rename). Nothing runs a command; an empty text is not spoken.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "platform/base_types.h"

namespace cv7 {

class IVoiceSink {
 public:
  virtual ~IVoiceSink() = default;
  virtual void Begin(std::int32_t sample_rate) = 0;
  virtual void Samples(std::span<const std::int16_t> samples) = 0;
  // False when what was spoken could not be kept.
  virtual bool End() = 0;
};

// A sink writing a WAV file (RIFF, PCM, 16-bit, mono).
class TWavFileSink : public IVoiceSink {
 public:
  explicit TWavFileSink(std::filesystem::path file) : file_(std::move(file)) {}
  void Begin(std::int32_t sample_rate) override;
  void Samples(std::span<const std::int16_t> samples) override;
  bool End() override;

 private:
  std::filesystem::path file_;
  std::int32_t rate_ = 22050;
  std::vector<std::int16_t> samples_;
};

class Voice {
 public:
  explicit Voice(std::unique_ptr<IVoiceSink> sink) : sink_(std::move(sink)) {}
  // Synthesises the text into the sink; false for an empty text, a voice
  // that cannot start or a sink that failed.
  bool Speak(WideView text);

 private:
  std::unique_ptr<IVoiceSink> sink_;
};

// Speaks a non-empty line through the voice; false otherwise.
bool SpeakALine(WideView line, Voice& voice);

}  // namespace cv7
