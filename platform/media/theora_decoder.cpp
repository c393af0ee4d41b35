/*
 * Decodes the first Theora stream of an Ogg file to RGBA pixels by time, and serves a video
 * player's current picture from it. VideoFrameSource::Update opens a decoder for the player's clip
 * and asks for the frame at the player's time; pages are read in order, their packets go to
 * libtheora, and just the frame arrived at is converted. Going back in time restarts from the head
 * of the file. The first failure is logged and stops decoding until the next Open. Version
 * counters show when the pixels changed.
 */
#include "platform/media/theora_decoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include "platform/core/log.h"
#include "platform/media/ogg_pages.h"

namespace lw {

namespace {

// Reads are this big: well over one Ogg page (at most 65307 bytes), so a page never needs more
// than two.
// The encoder pads the picture by less than a macro block plus the 255 pixel offset limit.
constexpr std::uint32_t kMaxFrameDimension = TheoraDecoder::kMaxDimension + 256 + 16;

std::uint8_t Clamp255(int value) {
  return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

}  // namespace

// Owns the libogg and libtheora state for one pass through the file; a restart replaces the whole
// object. Copying is deleted because two copies would free the same pointers. stream is
// uninitialised until hasStream is set, so it is cleared only then.
struct TheoraDecoder::State {
  State() {
    ogg_sync_init(&sync);
    th_info_init(&info);
    th_comment_init(&comment);
  }
  ~State() {
    if (decoder) th_decode_free(decoder);
    th_setup_free(setup);
    th_comment_clear(&comment);
    th_info_clear(&info);
    if (hasStream) ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  ogg_sync_state sync{};
  ogg_stream_state stream{};
  bool hasStream = false;
  th_info info{};
  th_comment comment{};
  th_setup_info* setup = nullptr;
  th_dec_ctx* decoder = nullptr;
};

TheoraDecoder::TheoraDecoder() = default;
TheoraDecoder::~TheoraDecoder() = default;

bool TheoraDecoder::Open(const std::filesystem::path& file, std::string label) {
  if (label.empty()) label = file.filename().string();
  auto source = std::make_unique<FileSource>(file);
  if (!source->isOpen()) {
    // Set by hand because Fail puts label_ in its message and stays silent while failed_ is still
    // set from an earlier film.
    label_ = std::move(label);
    open_ = false;
    failed_ = false;
    Fail("cannot open the file");
    return false;
  }
  return Open(std::move(source), std::move(label));
}

bool TheoraDecoder::Open(std::unique_ptr<ByteSource> source, std::string label) {
  source_ = std::move(source);
  label_ = std::move(label);
  open_ = false;
  failed_ = false;
  shownFrame_ = -1;
  rgba_.clear();
  ++version_;
  length_ = 0.0;
  if (!source_) {
    Fail("no data");
    return false;
  }
  if (!Start()) return false;
  std::string why;
  // A failed probe is not an error: the film still plays, with length 0.
  if (auto info = ProbeTheora(*source_, why)) length_ = info->length;
  open_ = true;
  return true;
}

// The first reason is the one logged; failed_ then holds until Open clears it, so a broken film
// does not fill the log frame after frame.
void TheoraDecoder::Fail(const std::string& why) {
  if (failed_) return;
  failed_ = true;
  Log::Error("Video \"" + label_ + "\": " + why + "; decoding stopped");
}

// Serves both Open and going back. shownFrame_, rgba_ and version_ are not reset here, so the last
// picture stays up while decoding begins again.
bool TheoraDecoder::Start() {
  state_ = std::make_unique<State>();
  readOffset_ = 0;
  eosSeen_ = false;
  ended_ = false;
  decodedFrame_ = -1;
  return ReadHeaders();
}

bool TheoraDecoder::ReadHeaders() {
  State& s = *state_;
  const std::uint64_t size = source_->size();
  if (size == 0) {
    Fail("the file is empty");
    return false;
  }
  std::array<std::uint8_t, 4> magic{};
  if (size < magic.size() || !source_->ReadAt(0, magic) ||
      std::memcmp(magic.data(), "OggS", magic.size()) != 0) {
    Fail("not an Ogg file");
    return false;
  }

  int headers = 0;
  ogg_page page;
  while (headers < 3) {
    if (!ogg::NextRawPage(*source_, s.sync, readOffset_, page)) {
      Fail(s.hasStream ? "the file ends inside the Theora headers" : "no Theora stream");
      return false;
    }
    if (ogg_page_bos(&page)) {
      // Every stream starts on its own first page, all before any other page: the first one
      // whose first packet is a Theora header is the film, the rest (its sound) are skipped.
      if (s.hasStream) continue;
      ogg_stream_state probe;
      ogg_stream_init(&probe, ogg_page_serialno(&page));
      ogg_stream_pagein(&probe, &page);
      ogg_packet packet;
      // Peeking leaves the packet queued until libtheora has accepted it; the packetout below then
      // removes it. Without that, the same header would be parsed twice.
      if (ogg_stream_packetpeek(&probe, &packet) == 1 &&
          th_decode_headerin(&s.info, &s.comment, &s.setup, &packet) > 0) {
        ogg_stream_packetout(&probe, &packet);
        s.stream = probe;  // libogg's state is plain data and may be moved like this
        s.hasStream = true;
        headers = 1;
      } else {
        ogg_stream_clear(&probe);
      }
      continue;
    }
    // A page that starts no stream means the starting pages are over, so no film can follow.
    if (!s.hasStream) {
      Fail("no Theora stream");
      return false;
    }
    if (ogg_page_serialno(&page) != s.stream.serialno) continue;
    if (ogg_stream_pagein(&s.stream, &page) != 0) continue;
    if (ogg_page_eos(&page)) eosSeen_ = true;
    ogg_packet packet;
    // One page can carry the last header and the first frames. Stopping at three leaves those
    // packets queued in s.stream for DecodeNextFrame.
    while (headers < 3) {
      const int got = ogg_stream_packetpeek(&s.stream, &packet);
      if (got == 0) break;
      if (got < 0) {
        Fail("a page of the Theora headers is missing");
        return false;
      }
      if (th_decode_headerin(&s.info, &s.comment, &s.setup, &packet) <= 0) {
        Fail("broken Theora header");
        return false;
      }
      ogg_stream_packetout(&s.stream, &packet);
      ++headers;
    }
  }

  const th_info& info = s.info;
  if (info.pic_width == 0 || info.pic_height == 0 || info.pic_width > kMaxDimension ||
      info.pic_height > kMaxDimension || info.frame_width > kMaxFrameDimension ||
      info.frame_height > kMaxFrameDimension) {
    Fail("picture of " + std::to_string(info.pic_width) + "x" + std::to_string(info.pic_height) +
         " is empty or over the " + std::to_string(kMaxDimension) + " pixel limit");
    return false;
  }
  if (info.fps_numerator == 0 || info.fps_denominator == 0) {
    Fail("the Theora header gives no frame rate");
    return false;
  }
  // ConvertFrame derives the chroma shifts from this value and handles just these three layouts.
  if (info.pixel_fmt != TH_PF_420 && info.pixel_fmt != TH_PF_422 && info.pixel_fmt != TH_PF_444) {
    Fail("unknown Theora pixel format");
    return false;
  }
  s.decoder = th_decode_alloc(&s.info, s.setup);
  if (!s.decoder) {
    Fail("the Theora headers do not make a decoder");
    return false;
  }
  width_ = static_cast<int>(info.pic_width);
  height_ = static_cast<int>(info.pic_height);
  frameRate_ = static_cast<double>(info.fps_numerator) / info.fps_denominator;
  // Kept over a rewind: the picture stays until the next frame replaces it.
  const std::size_t bytes =
      static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4;
  if (rgba_.size() != bytes) rgba_.assign(bytes, 0);
  return true;
}

// Feeds one page of the film to libogg, passing over sound pages and stream starts. The page may
// complete no packet, so the caller has to ask again. False means the source ran out.
bool TheoraDecoder::NextPage() {
  State& s = *state_;
  ogg_page page;
  while (ogg::NextRawPage(*source_, s.sync, readOffset_, page)) {
    if (ogg_page_serialno(&page) != s.stream.serialno || ogg_page_bos(&page)) continue;
    if (ogg_stream_pagein(&s.stream, &page) != 0) continue;
    if (ogg_page_eos(&page)) eosSeen_ = true;
    return true;
  }
  return false;
}

bool TheoraDecoder::DecodeNextFrame() {
  State& s = *state_;
  ogg_packet packet;
  while (true) {
    const int got = ogg_stream_packetout(&s.stream, &packet);
    if (got == 1) break;
    if (got < 0) {
      Fail("part of the film is missing after frame " + std::to_string(decodedFrame_) +
           " (a damaged page)");
      return false;
    }
    // Reached once the queued packets are used up. With the last page seen this is the normal end,
    // marked by ended_ and not by Fail; a file that stops without that page is treated as cut off.
    if (eosSeen_) {
      ended_ = true;
      return false;
    }
    if (!NextPage()) {
      Fail(decodedFrame_ < 0 ? "the file ends before the first frame"
                             : "the file ends after frame " + std::to_string(decodedFrame_) +
                                   ", before the film does");
      return false;
    }
  }
  // A packet of 0 bytes repeats the previous frame (TH_DUPFRAME); it still takes its time.
  const int result = th_decode_packetin(s.decoder, &packet, nullptr);
  if (result < 0) {
    Fail("broken video packet for frame " + std::to_string(decodedFrame_ + 1));
    return false;
  }
  ++decodedFrame_;
  return true;
}

bool TheoraDecoder::DecodeUntil(double seconds) {
  if (!open_ || failed_) return false;
  const double at = std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0;
  // The slack keeps a time that is a whole frame in float from landing on the frame before.
  const double index = std::floor(at * frameRate_ + 1e-6);
  // A double too large for 64 bits cannot be converted, so a huge time becomes the highest number
  // and decoding runs to the end.
  const std::int64_t target =
      index >= 9.0e15 ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(index);
  // Frames build on earlier ones, so going back from frame 90 to 30 starts over and decodes 0..30
  // again.
  if (target < decodedFrame_ && !Start()) return false;
  // Moving from frame 10 to 14 decodes four frames but converts one. Past the end the loop stops
  // on ended_ and the last picture stays; the result is still true.
  while (decodedFrame_ < target && !ended_ && !failed_) {
    if (!DecodeNextFrame()) break;
  }
  // After a failure the decoder still holds the last frame it finished.
  if (decodedFrame_ >= 0 && decodedFrame_ != shownFrame_) ConvertFrame();
  return !failed_;
}

void TheoraDecoder::Rewind() {
  if (!open_ || failed_ || decodedFrame_ < 0) return;
  Start();
}

void TheoraDecoder::ConvertFrame() {
  const State& s = *state_;
  th_ycbcr_buffer planes;
  if (th_decode_ycbcr_out(s.decoder, planes) != 0) return;
  const th_info& info = s.info;
  // In libtheora's numbering 4:2:0 is 0, 4:2:2 is 2 and 4:4:4 is 3, so bit 0 means full chroma
  // width and bit 1 full chroma height. For 4:2:0 both shifts are 1, and pixel (5, 3) takes chroma
  // sample (2, 1).
  const int xShift = (info.pixel_fmt & 1) ? 0 : 1;
  const int yShift = (info.pixel_fmt & 2) ? 0 : 1;
  const int left = static_cast<int>(info.pic_x);
  const int top = static_cast<int>(info.pic_y);
  const int right = left + width_ - 1;
  const int bottom = top + height_ - 1;
  // libtheora checks these against the header; a picture outside its planes is never read.
  if (right >= planes[0].width || bottom >= planes[0].height ||
      (right >> xShift) >= planes[1].width || (bottom >> yShift) >= planes[1].height ||
      (right >> xShift) >= planes[2].width || (bottom >> yShift) >= planes[2].height) {
    Fail("the picture lies outside the decoded frame");
    return;
  }
  // BT.601 with studio range (Y' 16..235, Cb and Cr 16..240), in 8.8 fixed point.
  std::uint8_t* out = rgba_.data();
  for (int y = top; y <= bottom; ++y) {
    const unsigned char* luma = planes[0].data + static_cast<std::ptrdiff_t>(y) * planes[0].stride;
    const std::ptrdiff_t chromaRow = static_cast<std::ptrdiff_t>(y >> yShift);
    const unsigned char* cb = planes[1].data + chromaRow * planes[1].stride;
    const unsigned char* cr = planes[2].data + chromaRow * planes[2].stride;
    for (int x = left; x <= right; ++x) {
      // With neutral chroma, luma 16 gives 0 and 235 gives (298 * 219 + 128) >> 8 = 255; the 128
      // rounds to nearest.
      const int c = 298 * (luma[x] - 16) + 128;
      const int d = cb[x >> xShift] - 128;
      const int e = cr[x >> xShift] - 128;
      *out++ = Clamp255((c + 409 * e) >> 8);
      *out++ = Clamp255((c - 100 * d - 208 * e) >> 8);
      *out++ = Clamp255((c + 516 * d) >> 8);
      *out++ = 255;
    }
  }
  // Set after a complete conversion, so a picture that could not be fetched is tried again on the
  // next DecodeUntil.
  shownFrame_ = decodedFrame_;
  ++version_;
}

// --- frame source -------------------------------------------------------------------------------

VideoFrameSource::VideoFrameSource(VideoPlayer& player) : player_(&player) {}
VideoFrameSource::~VideoFrameSource() = default;

void VideoFrameSource::Update() {
  VideoPlayer* player = player_.get();
  const VideoClipPtr clip = player ? player->clip : nullptr;
  if (clip != clip_ || (!player && decoder_)) {
    // Must come before the decoder is dropped, as version() adds the decoder's own count. With
    // base 0 and the decoder at 5 the new base is 6, so the number keeps rising across clips.
    versionBase_ = version() + 1;
    decoder_.reset();
    texture_.reset();
    clip_ = clip;
    // Clips made in code have no file and so no pictures.
    if (clip_ && !clip_->file().empty()) {
      decoder_ = std::make_unique<TheoraDecoder>();
      // The result can be ignored: a decoder that failed stays in place, refuses DecodeUntil and
      // is not reopened until the clip changes, so the reason is logged once.
      decoder_->Open(clip_->file(), clip_->path().empty() ? clip_->name() : clip_->path());
    }
  }
  if (player && decoder_) decoder_->DecodeUntil(player->timeSeconds());
}

bool VideoFrameSource::hasFrame() const {
  return decoder_ && decoder_->hasFrame();
}

int VideoFrameSource::width() const {
  return hasFrame() ? decoder_->width() : 0;
}

int VideoFrameSource::height() const {
  return hasFrame() ? decoder_->height() : 0;
}

std::span<const std::uint8_t> VideoFrameSource::rgba() const {
  return hasFrame() ? decoder_->rgba() : std::span<const std::uint8_t>{};
}

std::uint64_t VideoFrameSource::version() const {
  return versionBase_ + (decoder_ ? decoder_->version() : 0);
}

TexturePtr VideoFrameSource::texture() {
  if (!hasFrame()) return nullptr;
  // Made on request, once per version. A new texture replaces the old instead of changing it, so
  // holders of an earlier one keep their frame.
  if (!texture_ || textureVersion_ != version()) {
    const auto pixels = decoder_->rgba();
    texture_ = Texture::FromPixels(decoder_->width(), decoder_->height(),
                                   std::vector<std::uint8_t>(pixels.begin(), pixels.end()),
                                   clip_ ? clip_->name() : std::string{});
    textureVersion_ = version();
  }
  return texture_;
}

}  // namespace lw
