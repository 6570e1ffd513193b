// One movie file read through FFmpeg: its video decoded frame by frame in presentation order
// and scaled to any size as 24-bit blue, green, red; its sound as 44.1 kHz 16-bit stereo, the
// mixer's own format. Everything in the file is outside input: a damaged or cut-off stream
// ends early, never worse. No threads: the caller decides when each piece of work is done.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Types.h"

namespace kiro {

class MovieDecoder {
 public:
  static constexpr uint32_t kRate = 44100;
  static constexpr uint32_t kChannels = 2;
  // Pictures larger than this either way, in the file or asked for, are not made.
  static constexpr int32_t kMaxSide = 4096;

  MovieDecoder();
  ~MovieDecoder();
  MovieDecoder(const MovieDecoder&) = delete;
  MovieDecoder& operator=(const MovieDecoder&) = delete;

  // A host path. False when the file cannot be read or holds neither a video nor a sound
  // stream that can be decoded; the file's first video stream and first sound stream are used.
  // The file may name no other file: a format that would open more than this one fails. Only
  // MPEG streams are read (program, elementary and transport streams).
  bool open(const std::string& hostPath);
  bool hasVideo() const;
  bool hasAudio() const;
  // How long one frame stays up, from the stream's frame rate (40 ms when it gives none).
  int64_t frameDurationMs() const;

  // Decodes the next frame into the frame held ahead and gives its presentation time in ms
  // from the movie's start. False at the end of the video.
  bool decodeVideo(int64_t& ms);
  // The frame held ahead becomes the current one.
  void takeVideo();
  // The current frame scaled to width x height; an empty view when there is none or it
  // cannot be scaled. The view stays valid until the next call.
  PixelView picture(int32_t width, int32_t height);

  // Fills out with up to `frames` frames of interleaved stereo, sound that starts after the
  // movie does preceded by silence. Fewer only at the end of the sound (audioEnded() then).
  size_t readAudio(int16_t* out, size_t frames);
  bool audioEnded() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// Copies `picture` into `surface` with its top-left corner at (left, top), clipped to both.
void PlacePicture(const PixelView& picture, int64_t left, int64_t top, const PixelView& surface);

}  // namespace kiro
