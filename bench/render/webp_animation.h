// Collects frames into one lossless animated WebP through libwebp's
// animation encoder. Every frame shows for one panel frame (1/18 s); the
// encoder folds runs of identical frames into one longer frame, and a run
// whose frames are all the same is still an animation, of one frame. The number
// of frames is capped, so a long run cannot grow the file without bound.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "render/rgba_image.h"
#include "support/result.h"

struct WebPAnimEncoder;
struct WebPData;

namespace gb::render {

inline constexpr std::size_t kMaxAnimationFrames = 3600;  // 200 s at 18 frames a second

class WebpAnimation {
 public:
  // `name` (the file it will be written to) is used in messages.
  WebpAnimation(std::string name, double framesPerSecond);
  ~WebpAnimation();
  WebpAnimation(const WebpAnimation&) = delete;
  WebpAnimation& operator=(const WebpAnimation&) = delete;

  // Adds the next frame; every frame has the first one's size.
  Status add(const RgbaImage& frame);
  std::size_t frames() const { return frames_; }
  // A frame was refused for the cap: the animation would not show the run.
  bool overflowed() const { return overflowed_; }
  // The encoded file; at least one frame must have been added.
  Result<std::string> encode();

 private:
  int timestamp(std::size_t frame) const;
  // `assembled` as an animation of `durationMs`, even when all its frames
  // were the same.
  Result<std::string> asAnimation(const WebPData& assembled, int durationMs) const;

  std::string name_;
  double framesPerSecond_;
  std::size_t frames_ = 0;
  bool overflowed_ = false;
  int width_ = 0, height_ = 0;
  struct Deleter {
    void operator()(WebPAnimEncoder* encoder) const;
  };
  std::unique_ptr<WebPAnimEncoder, Deleter> encoder_;
};

}  // namespace gb::render
