/*
 * Turns a FilmSpec into the bytes of a playable Ogg film, with the picture coded by libtheora and
 * the sound by libvorbis. EncodeFilm drives it all: it writes the opening pages of each stream,
 * then the remaining headers, then one picture at a time followed by the sound up to that
 * picture's end. SoundEncoder keeps the Vorbis state between those calls and must be called in the
 * order FirstPage, RestOfHeaders, EncodeUntil. Both encoders hand their packets to an Ogg stream,
 * and AppendPages copies the pages into the one shared buffer, whose size at that moment gives the
 * page offsets a Film reports.
 */
#include "tests/media/film_encoder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

namespace lw::test {

namespace {

// Ogg tells interleaved streams apart by serial number alone, so these three must differ.
constexpr std::uint32_t kPictureSerial = 0x7EE;
constexpr std::uint32_t kSoundSerial = 0x5D;
constexpr std::uint32_t kPlaceholderSerial = 0x50;

// Appends every page the stream has ready; `flush` forces out a part-filled one too.
void AppendPages(ogg_stream_state& stream, Bytes& out, bool flush,
                 std::vector<std::size_t>* starts = nullptr) {
  ogg_page page;
  while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
    // Taken before the insert, so the offset is that of the page's first header byte.
    if (starts) starts->push_back(out.size());
    // The page points into memory the stream owns, so it is copied before the next call on the
    // stream.
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  }
}

// Rounds to the nearest step; the clamp comes first so that the cast cannot wrap. White at 240
// gives a luma of 16 + 219 * 240 / 255 = 222.1, stored as 222.
std::uint8_t Studio(double v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
}

// libvorbis in one place: headers, then samples by time, then the end of the stream.
class SoundEncoder {
 public:
  explicit SoundEncoder(const FilmSpec& spec) : spec_(spec) {
    vorbis_info_init(&info_);
    // A refusal leaves only info_ set up, and ok_ tells the destructor so.
    ok_ = vorbis_encode_init_vbr(&info_, spec.soundChannels, spec.soundRate, 0.1f) == 0;
    if (!ok_) return;
    vorbis_comment_init(&comment_);
    vorbis_analysis_init(&dsp_, &info_);
    vorbis_block_init(&dsp_, &block_);
    ogg_stream_init(&stream_, kSoundSerial);
    total_ = static_cast<long>(std::llround(spec.soundSeconds * spec.soundRate));
  }
  ~SoundEncoder() {
    // Cleared in the reverse order of setup, as the block and the dsp state depend on what was set
    // up before them.
    if (ok_) {
      ogg_stream_clear(&stream_);
      vorbis_block_clear(&block_);
      vorbis_dsp_clear(&dsp_);
      vorbis_comment_clear(&comment_);
    }
    vorbis_info_clear(&info_);
  }
  SoundEncoder(const SoundEncoder&) = delete;
  SoundEncoder& operator=(const SoundEncoder&) = delete;

  bool ok() const { return ok_; }

  // The identification header alone on the first page, for the file's opening pages.
  void FirstPage(Bytes& out) {
    ogg_packet id, comments, setup;
    // All three headers come out at once. The second and third wait in the stream until
    // RestOfHeaders, because other streams' first pages may have to come between.
    vorbis_analysis_headerout(&dsp_, &comment_, &id, &comments, &setup);
    ogg_stream_packetin(&stream_, &id);
    AppendPages(stream_, out, true);
    ogg_stream_packetin(&stream_, &comments);
    ogg_stream_packetin(&stream_, &setup);
  }
  // The flush also makes the first sound packet start on a fresh page, as Vorbis in Ogg requires.
  void RestOfHeaders(Bytes& out) { AppendPages(stream_, out, true); }

  // Encodes the sound up to `seconds` (all of it past the end) and appends finished pages.
  void EncodeUntil(double seconds, Bytes& out, std::vector<std::size_t>& starts) {
    // An absolute position, not a step, so rounding does not add up from picture to picture. At
    // 44100 Hz, 0.1 s means sample 4410, written from the start as four pieces of 1024 and one of
    // 314.
    const long until = std::min(total_, static_cast<long>(std::llround(seconds * spec_.soundRate)));
    while (written_ < until) {
      const int count = static_cast<int>(std::min<long>(1024, until - written_));
      float** buffer = vorbis_analysis_buffer(&dsp_, count);
      for (int c = 0; c < spec_.soundChannels; ++c) {
        for (int i = 0; i < count; ++i) {
          // Time counts from the start of the track, so the wave runs on unbroken from piece to
          // piece.
          const double t = static_cast<double>(written_ + i) / spec_.soundRate;
          buffer[c][i] =
              spec_.sound ? spec_.sound(c, t)
                          : 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440 * t));
        }
      }
      vorbis_analysis_wrote(&dsp_, count);
      written_ += count;
    }
    Drain(out, starts);
    // A write of zero samples tells libvorbis the track is over, which releases the blocks it
    // still held back. ended_ keeps this to one time, as EncodeUntil is called again when the
    // pictures outlast the sound.
    if (written_ >= total_ && !ended_) {
      vorbis_analysis_wrote(&dsp_, 0);
      ended_ = true;
      Drain(out, starts);
    }
  }

 private:
  void Drain(Bytes& out, std::vector<std::size_t>& starts) {
    while (vorbis_analysis_blockout(&dsp_, &block_) == 1) {
      // No packet is asked for here: the block goes through the bitrate manager, which hands the
      // packets out below.
      vorbis_analysis(&block_, nullptr);
      vorbis_bitrate_addblock(&block_);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp_, &packet) == 1)
        ogg_stream_packetin(&stream_, &packet);
    }
    // A page per picture's worth, as muxers interleave them.
    AppendPages(stream_, out, true, &starts);
  }

  // Held by reference, so the spec must outlive the encoder.
  const FilmSpec& spec_;
  bool ok_ = false;
  vorbis_info info_{};
  vorbis_comment comment_{};
  vorbis_dsp_state dsp_{};
  vorbis_block block_{};
  ogg_stream_state stream_{};
  long total_ = 0;
  // Samples per channel given to libvorbis so far, in the same unit as total_.
  long written_ = 0;
  bool ended_ = false;
};

}  // namespace

Film EncodeFilm(const FilmSpec& spec) {
  Film film;
  th_info info;
  th_info_init(&info);
  // Theora needs frame sizes that are multiples of 16; with others the allocation below fails and
  // the film comes back empty. The picture rectangle may have any size that fits inside the frame.
  info.frame_width = static_cast<ogg_uint32_t>(spec.frameWidth);
  info.frame_height = static_cast<ogg_uint32_t>(spec.frameHeight);
  info.pic_x = static_cast<ogg_uint32_t>(spec.picX);
  info.pic_y = static_cast<ogg_uint32_t>(spec.picY);
  info.pic_width = static_cast<ogg_uint32_t>(spec.picWidth);
  info.pic_height = static_cast<ogg_uint32_t>(spec.picHeight);
  info.fps_numerator = static_cast<ogg_uint32_t>(spec.fps);
  info.fps_denominator = 1;
  info.aspect_numerator = 1;
  info.aspect_denominator = 1;
  info.colorspace = TH_CS_UNSPECIFIED;
  info.pixel_fmt = spec.format;
  // The top of Theora's 0 to 63 scale, which keeps the coded colours close to the spec's.
  info.quality = 63;
  info.keyframe_granule_shift = 6;
  th_enc_ctx* encoder = th_encode_alloc(&info);
  if (!encoder) {
    th_info_clear(&info);
    return film;
  }
  SoundEncoder sound(spec);
  const bool withSound = spec.soundSeconds > 0.0;
  // The sound encoder is built even for a silent film, but its refusal counts only when sound was
  // asked for.
  if (withSound && !sound.ok()) {
    th_encode_free(encoder);
    th_info_clear(&info);
    return film;
  }

  if (spec.otherStream) {
    film.bytes =
        test::OggPage(kPlaceholderSerial, 0, 0, test::kFirstPage, {test::VorbisIdHeader(44100, 2)});
  }
  ogg_stream_state stream;
  ogg_stream_init(&stream, kPictureSerial);
  th_comment comment;
  th_comment_init(&comment);
  ogg_packet packet;
  // Every stream's first page comes before any other page.
  for (int n = 0; th_encode_flushheader(encoder, &comment, &packet) > 0; ++n) {
    ogg_stream_packetin(&stream, &packet);
    // The first header gets a page of its own and the sound's first page follows it; the later
    // headers gather in the stream until the flush after the loop.
    if (n == 0) {
      AppendPages(stream, film.bytes, true);
      if (withSound) sound.FirstPage(film.bytes);
    }
  }
  AppendPages(stream, film.bytes, true);
  if (withSound) sound.RestOfHeaders(film.bytes);
  film.headerEnd = film.bytes.size();

  // Bit 0 of the format means full chroma width and bit 1 full chroma height. 4:2:0 has neither,
  // so a 32x32 frame gets 16x16 chroma planes; 4:4:4 has both and keeps 32x32.
  const int xShift = (spec.format & 1) ? 0 : 1;
  const int yShift = (spec.format & 2) ? 0 : 1;
  std::array<std::vector<unsigned char>, 3> planes;
  th_ycbcr_buffer buffer;
  for (int p = 0; p < 3; ++p) {
    buffer[p].width = p == 0 ? spec.frameWidth : spec.frameWidth >> xShift;
    buffer[p].height = p == 0 ? spec.frameHeight : spec.frameHeight >> yShift;
    buffer[p].stride = buffer[p].width;
    planes[static_cast<std::size_t>(p)].resize(
        static_cast<std::size_t>(buffer[p].width * buffer[p].height));
    // The planes are not resized after this, so the pointers stay good for all frames.
    buffer[p].data = planes[static_cast<std::size_t>(p)].data();
  }
  for (int frame = 0; frame < spec.frames; ++frame) {
    for (int p = 0; p < 3; ++p) {
      const int xs = p == 0 ? 0 : xShift;
      const int ys = p == 0 ? 0 : yShift;
      for (int y = 0; y < buffer[p].height; ++y) {
        for (int x = 0; x < buffer[p].width; ++x) {
          // A chroma sample takes the colour of the top left pixel of its block, with no
          // averaging: at half width, x = 5 reads pixel 10.
          const Rgb c = spec.colour(frame, x << xs, y << ys);
          // BT.601, studio range.
          const double value = p == 0 ? 16.0 + (65.481 * c.r + 128.553 * c.g + 24.966 * c.b) / 255.0
                               : p == 1
                                   ? 128.0 + (-37.797 * c.r - 74.203 * c.g + 112.0 * c.b) / 255.0
                                   : 128.0 + (112.0 * c.r - 93.786 * c.g - 18.214 * c.b) / 255.0;
          buffer[p].data[y * buffer[p].stride + x] = Studio(value);
        }
      }
    }
    if (th_encode_ycbcr_in(encoder, buffer) != 0) {
      // Empty bytes mark the failure, and also stop the sound's tail from being added after the
      // loop.
      film.bytes.clear();
      break;
    }
    const bool last = frame == spec.frames - 1;
    while (th_encode_packetout(encoder, last ? 1 : 0, &packet) > 0) {
      // A set top bit marks a header, which has no place among the frames.
      std::array<unsigned char, 4> notVideo{0x80, 0, 0, 0};
      // Only the data and its length are swapped. The packet keeps its granule position, so the
      // timing of the film is unchanged.
      if (frame == spec.brokenFrame) {
        packet.packet = notVideo.data();
        packet.bytes = static_cast<long>(notVideo.size());
      }
      film.framePageStart.push_back(film.bytes.size());
      ogg_stream_packetin(&stream, &packet);
      AppendPages(stream, film.bytes, true);
    }
    if (withSound) {
      // Sound follows its picture up to the picture's end: at 10 fps, frame 0 is followed by sound
      // up to 0.1 s.
      sound.EncodeUntil(static_cast<double>(frame + 1) / spec.fps, film.bytes, film.soundPageStart);
    }
    // Comes after the page of the fourth picture, so a film of three frames or fewer has only the
    // placeholder's first page.
    if (spec.otherStream && frame == 3) {
      const Bytes placeholder = test::OggPage(kPlaceholderSerial, 1, 0, 0, {Bytes(100, 0x42)});
      film.bytes.insert(film.bytes.end(), placeholder.begin(), placeholder.end());
    }
  }
  if (withSound && !film.bytes.empty()) {
    // Writes what is left of a sound longer than the pictures. The extra second puts the target
    // past the end, where EncodeUntil limits it to the track's length and closes the stream.
    sound.EncodeUntil(spec.soundSeconds + 1.0, film.bytes, film.soundPageStart);
  }
  ogg_stream_clear(&stream);
  th_comment_clear(&comment);
  th_encode_free(encoder);
  th_info_clear(&info);
  return film;
}

}  // namespace lw::test
