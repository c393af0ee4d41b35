#pragma once

// Pictures of a film: Ogg Theora decoded into RGBA8 frames the user interface can show.
//
// Decoding runs on the main thread, when the picture is asked for: a frame of a small film costs
// well under a millisecond. Films with large pictures will want a worker thread later; nothing
// here is shared, so one decoder per thread is safe already.
//
// The film's sound (an Ogg Vorbis stream in the same file) is skipped here.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/ref.h"
#include "platform/media/probe.h"
#include "platform/media/texture.h"
#include "platform/media/video.h"

namespace lw {

// Decodes one Ogg Theora file frame by frame, forwards only; going back starts over from the
// first frame. The first error (not Ogg, no Theora stream, a broken header or packet, a file cut
// short) is logged once and stops decoding; the last good frame stays.
class TheoraDecoder {
 public:
  // Pictures larger than this either way are refused, as textures are.
  static constexpr int kMaxDimension = Texture::kMaxDimension;

  TheoraDecoder();
  ~TheoraDecoder();
  TheoraDecoder(const TheoraDecoder&) = delete;
  TheoraDecoder& operator=(const TheoraDecoder&) = delete;

  // Reads the headers; false (logged) when the file cannot be decoded. `label` names the film in
  // the log; default the file name.
  bool Open(const std::filesystem::path& file, std::string label = {});
  // The same from any bytes; the decoder keeps the source.
  bool Open(std::unique_ptr<ByteSource> source, std::string label);

  // Shows the frame on screen at `seconds` into the film: frame floor(seconds * frameRate), or
  // the last one past the end. Going back rewinds and decodes again from the start. False once
  // decoding has stopped on an error, or before a successful Open.
  bool DecodeUntil(double seconds);
  // Back to before the first frame, for looping; the picture stays until the next DecodeUntil.
  void Rewind();

  bool isOpen() const { return open_; }
  // True after an error stopped decoding.
  bool failed() const { return failed_; }
  // Every frame of the film has been decoded.
  bool ended() const { return ended_; }

  // The visible picture, without the encoder's padding.
  int width() const { return width_; }
  int height() const { return height_; }
  double frameRate() const { return frameRate_; }
  // From the last video page; 0 when it cannot be told.
  double length() const { return length_; }

  // The frame shown: width * height * 4 bytes, rows top first. Empty before the first frame.
  // The buffer is reused: read it before the next DecodeUntil.
  std::span<const std::uint8_t> rgba() const { return rgba_; }
  bool hasFrame() const { return shownFrame_ >= 0; }
  // Index of the frame in rgba(), -1 when none.
  std::int64_t frameIndex() const { return shownFrame_; }
  // Changes each time rgba() changes, so a renderer uploads only new pictures.
  std::uint64_t version() const { return version_; }

 private:
  struct State;

  bool Start();
  bool ReadHeaders();
  // Pulls the next page of the Theora stream into the stream state; false at the end of data.
  bool NextPage();
  // Decodes the next frame without converting it; false at the end or on an error.
  bool DecodeNextFrame();
  void ConvertFrame();
  void Fail(const std::string& why);

  std::unique_ptr<ByteSource> source_;
  std::unique_ptr<State> state_;
  std::string label_;
  bool open_ = false;
  bool failed_ = false;
  bool ended_ = false;
  bool eosSeen_ = false;
  int width_ = 0;
  int height_ = 0;
  double frameRate_ = 0.0;
  double length_ = 0.0;
  std::uint64_t readOffset_ = 0;
  std::int64_t decodedFrame_ = -1;  // last frame through the decoder
  std::int64_t shownFrame_ = -1;    // the frame in rgba_
  std::uint64_t version_ = 0;
  std::vector<std::uint8_t> rgba_;
};

// The picture a VideoPlayer shows now: follows the player's clip and time, decoding its film
// when asked. Owned by whatever draws it; the player may be destroyed first.
class VideoFrameSource {
 public:
  explicit VideoFrameSource(VideoPlayer& player);
  ~VideoFrameSource();
  VideoFrameSource(const VideoFrameSource&) = delete;
  VideoFrameSource& operator=(const VideoFrameSource&) = delete;

  // Call once a frame before drawing, after the Animation phase. Opens the player's clip when it
  // changed and decodes up to the player's time, whether it plays, is paused or stopped on its
  // last frame. A clip without a file, or one that fails, shows nothing or its last good frame;
  // once the player is destroyed nothing shows.
  void Update();

  bool hasFrame() const;
  int width() const;
  int height() const;
  // See TheoraDecoder::rgba() and version().
  std::span<const std::uint8_t> rgba() const;
  std::uint64_t version() const;
  // The current frame as a texture, made again only when the frame changed; null before the
  // first frame.
  TexturePtr texture();

  const TheoraDecoder* decoder() const { return decoder_.get(); }

 private:
  Ref<VideoPlayer> player_;
  VideoClipPtr clip_;
  std::unique_ptr<TheoraDecoder> decoder_;
  TexturePtr texture_;
  std::uint64_t textureVersion_ = 0;
  // Decoders of different clips count versions apart; this keeps the reported one rising.
  std::uint64_t versionBase_ = 0;
};

}  // namespace lw
