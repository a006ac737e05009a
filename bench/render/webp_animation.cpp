/*
 * Builds a looping, lossless animated WebP out of frames of one size. add() starts libwebp's
 * animation encoder on the first frame, which fixes the size, and hands in each frame with a start
 * time taken from its index and the frame rate. encode() closes the last frame and assembles the
 * file. Through asAnimation() it turns the still picture the encoder can produce back into an
 * animation. The encoder, the frame count and the size are state shared by these calls, and
 * encode() drops the encoder and the count, so a later add() starts a new animation.
 */
#include "render/webp_animation.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <cmath>

namespace gb::render {

static_assert(sizeof(Rgba) == 4, "frames are handed to libwebp as packed RGBA bytes");

void WebpAnimation::Deleter::operator()(WebPAnimEncoder* encoder) const { WebPAnimEncoderDelete(encoder); }

WebpAnimation::WebpAnimation(std::string name, double framesPerSecond)
    : name_(std::move(name)), framesPerSecond_(framesPerSecond) {}

WebpAnimation::~WebpAnimation() = default;

// Example at 18 frames a second: frame 7 starts at lround(7 * 1000 / 18) = lround(388.9) = 389 ms.
int WebpAnimation::timestamp(std::size_t frame) const {
  // From the frame count, so the durations do not drift by rounding.
  return int(std::lround(double(frame) * 1000.0 / framesPerSecond_));
}

Status WebpAnimation::add(const RgbaImage& frame) {
  if (frame.width <= 0 || frame.height <= 0) return Error{name_ + ": an empty frame cannot be animated"};
  // overflowed_ stays set once reached; encode() does not clear it.
  if (frames_ >= kMaxAnimationFrames) {
    overflowed_ = true;
    return Error{name_ + ": the animation would hold more than " + std::to_string(kMaxAnimationFrames) +
                 " frames (" + std::to_string(int(kMaxAnimationFrames / framesPerSecond_)) +
                 " s of simulated time); animate a shorter run"};
  }
  // The encoder is made lazily, because its canvas size is known only from the first frame.
  if (!encoder_) {
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options)) return Error{name_ + ": libwebp's animation encoder is unusable"};
    options.anim_params.loop_count = 0;  // for ever
    options.allow_mixed = 0;             // lossless frames only
    encoder_.reset(WebPAnimEncoderNew(frame.width, frame.height, &options));
    if (!encoder_) return Error{name_ + ": libwebp could not start an animation"};
    width_ = frame.width;
    height_ = frame.height;
  }
  // Checked after the first frame has fixed the size, so the first frame always passes this check.
  if (frame.width != width_ || frame.height != height_)
    return Error{name_ + ": a frame of " + std::to_string(frame.width) + " x " + std::to_string(frame.height) +
                 " in an animation of " + std::to_string(width_) + " x " + std::to_string(height_)};

  WebPConfig config;
  // The settings are made fresh for each frame: lossless preset level 4.
  if (!WebPConfigInit(&config) || !WebPConfigLosslessPreset(&config, 4)) return Error{name_ + ": libwebp refused its settings"};
  config.exact = 1;  // keep the colour under transparent pixels as drawn

  WebPPicture picture;
  if (!WebPPictureInit(&picture)) return Error{name_ + ": libwebp could not start a frame"};
  picture.use_argb = 1;
  picture.width = frame.width;
  picture.height = frame.height;
  // The stride is width * 4 because Rgba is four packed bytes; the pixels are read straight from
  // the image's vector.
  if (!WebPPictureImportRGBA(&picture, reinterpret_cast<const uint8_t*>(frame.pixels.data()), frame.width * 4)) {
    WebPPictureFree(&picture);
    return Error{name_ + ": libwebp could not take a frame (out of memory)"};
  }
  // The timestamp is the frame's start in milliseconds, counted from the frames already added.
  const int ok = WebPAnimEncoderAdd(encoder_.get(), &picture, timestamp(frames_), &config);
  WebPPictureFree(&picture);
  // Frames are numbered from 1 in the message; frames_ is not advanced for a refused frame.
  if (!ok) return Error{name_ + ": frame " + std::to_string(frames_ + 1) + ": " + WebPAnimEncoderGetError(encoder_.get())};
  ++frames_;
  return Ok{};
}

Result<std::string> WebpAnimation::encode() {
  // Either an encoder was never made or no frame was added since the last encode().
  if (!encoder_ || frames_ == 0) return Error{name_ + ": the run composed no frame to animate"};
  // The last frame's end: every frame shows for one frame period.
  if (!WebPAnimEncoderAdd(encoder_.get(), nullptr, timestamp(frames_), nullptr))
    return Error{name_ + ": " + WebPAnimEncoderGetError(encoder_.get())};
  WebPData data;
  WebPDataInit(&data);
  if (!WebPAnimEncoderAssemble(encoder_.get(), &data)) return Error{name_ + ": " + WebPAnimEncoderGetError(encoder_.get())};
  // timestamp(frames_) is the whole run's length; the size fields are still those of this
  // animation here.
  Result<std::string> bytes = asAnimation(data, timestamp(frames_));
  WebPDataClear(&data);
  // The encoder and count are dropped only after success; on an earlier error, the frames stay,
  // and a later add() extends the same animation.
  encoder_.reset();
  frames_ = 0;
  return bytes;
}

// If the encoder already wrote an animation, the bytes are returned unchanged; otherwise the
// single image is wrapped as two ANMF frames on the saved canvas size.
Result<std::string> WebpAnimation::asAnimation(const WebPData& assembled, int durationMs) const {
  const std::string whole(reinterpret_cast<const char*>(assembled.bytes), assembled.size);
  // The encoder writes a still picture when every frame was the same; an
  // animation file stays an animation: the one picture for the whole run.
  std::unique_ptr<WebPMux, void (*)(WebPMux*)> still(WebPMuxCreate(&assembled, 0), WebPMuxDelete);
  if (!still) return Error{name_ + ": libwebp could not read back its own picture"};
  uint32_t features = 0;
  if (WebPMuxGetFeatures(still.get(), &features) != WEBP_MUX_OK)
    return Error{name_ + ": libwebp could not read back its own picture"};
  // A still picture lacks this flag and falls through to be rewrapped.
  if (features & ANIMATION_FLAG) return whole;

  WebPMuxFrameInfo image;
  if (WebPMuxGetFrame(still.get(), 1, &image) != WEBP_MUX_OK) return Error{name_ + ": the picture holds no image"};
  std::unique_ptr<WebPMux, void (*)(WebPMux*)> animation(WebPMuxNew(), WebPMuxDelete);
  // libwebp turns a lone full-size frame back into a still picture, so the
  // picture is shown twice, for the two halves of the run.
  bool made = bool(animation);
  // Example: durationMs 389 gives halves of 194 and 195 ms, so the sum is always exactly
  // durationMs.
  for (int half : {durationMs / 2, durationMs - durationMs / 2}) {
    WebPMuxFrameInfo frame{};
    frame.bitstream = image.bitstream;
    frame.id = WEBP_CHUNK_ANMF;
    frame.duration = half;
    frame.dispose_method = WEBP_MUX_DISPOSE_NONE;
    frame.blend_method = WEBP_MUX_NO_BLEND;
    // The frame is pushed with copy_data 1, so the mux holds its own copy and the one bitstream
    // can be pushed twice; after a failure, later steps are skipped.
    made = made && WebPMuxPushFrame(animation.get(), &frame, 1) == WEBP_MUX_OK;
  }
  WebPMuxAnimParams params{};
  params.loop_count = 0;  // for ever
  WebPData out;
  WebPDataInit(&out);
  // Each step runs only if all earlier ones succeeded; the canvas takes the size fixed by the
  // first frame.
  made = made && WebPMuxSetAnimationParams(animation.get(), &params) == WEBP_MUX_OK &&
                    WebPMuxSetCanvasSize(animation.get(), width_, height_) == WEBP_MUX_OK &&
                    WebPMuxAssemble(animation.get(), &out) == WEBP_MUX_OK;
  // The frame's bitstream is cleared before `made` is tested, so it is released on both paths.
  WebPDataClear(&image.bitstream);
  if (!made) return Error{name_ + ": libwebp could not make a one-frame animation"};
  std::string bytes(reinterpret_cast<const char*>(out.bytes), out.size);
  WebPDataClear(&out);
  return bytes;
}

}  // namespace gb::render
