/*
 * Measures sounds and films from their headers and the position on their last Ogg page, without
 * decoding them. ProbeSound picks the WAV or Ogg reader by the first four bytes, while ProbeTheora
 * reads films. Both Ogg paths collect the opening pages with ReadFirstPages, recognise a stream by
 * its identification packet, then have LastGranule search back from the file's end for that
 * stream's serial number. The sidecar functions read a length from a JSON file beside the media
 * file. The probes return nullopt on failure and put the reason in `why`.
 */
#include "platform/media/probe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <system_error>

#include <ogg/ogg.h>

namespace lw {

namespace {

// RIFF, Vorbis and Opus fields are little-endian. Building them from bytes gives the same result
// on any host: 44 AC 00 00 in hex reads as 44100 with Le32.
std::uint32_t Le16(const std::uint8_t* p) {
  return p[0] | (std::uint32_t{p[1]} << 8);
}
std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}
// Theora's header fields are big-endian: 00 07 80 in hex reads as 1920.
std::uint32_t Be24(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}
std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

// The size test comes first, so input shorter than the magic gives false instead of a read past
// its end.
bool Starts(std::span<const std::uint8_t> bytes, std::string_view magic) {
  return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

// --- Ogg ----------------------------------------------------------------------------------------

constexpr std::size_t kOggHeader = 27;

// ReadOggPage fills this, and the fields belong together only when it returned true. `bytes` keeps
// the page exactly as it lies in the file, because FirstPacket splits it into header and body
// again.
struct OggPage {
  bool first = false;         // the stream's first page
  std::int64_t granule = -1;  // -1: no packet ends on this page
  std::uint32_t serial = 0;
  std::uint64_t size = 0;  // header and body
  std::vector<std::uint8_t> bytes;
};

// libogg's page splitter, cleared however the check ends.
class OggSync {
 public:
  OggSync() { ogg_sync_init(&state_); }
  ~OggSync() { ogg_sync_clear(&state_); }
  // The libogg state owns a heap buffer, so a copy would free the same memory twice.
  OggSync(const OggSync&) = delete;
  OggSync& operator=(const OggSync&) = delete;
  ogg_sync_state* get() { return &state_; }

 private:
  ogg_sync_state state_{};
};

// A whole page at `offset` that libogg accepts (capture pattern, version, CRC); false for anything
// else. The CRC check is what lets the backwards search trust an "OggS" it found inside
// compressed data. The header is read first only to learn how long the page is.
bool ReadOggPage(ByteSource& source, std::uint64_t offset, OggPage& page) {
  std::array<std::uint8_t, kOggHeader> head{};
  if (!source.ReadAt(offset, head)) return false;
  if (!Starts(head, "OggS")) return false;
  // Byte 26 counts the entries of the segment table that follows, one length byte per entry. The
  // body is the sum of those bytes, at most 255 * 255 = 65025, so even random data after a false
  // "OggS" asks for a small buffer.
  const std::size_t headerSize = kOggHeader + head[26];
  page.bytes.assign(head.begin(), head.end());
  page.bytes.resize(headerSize);
  if (!source.ReadAt(offset + kOggHeader, std::span(page.bytes).subspan(kOggHeader))) return false;
  std::size_t body = 0;
  for (std::size_t i = kOggHeader; i < headerSize; ++i) body += page.bytes[i];
  page.bytes.resize(headerSize + body);
  if (!source.ReadAt(offset + headerSize, std::span(page.bytes).subspan(headerSize))) return false;

  OggSync sync;
  const auto length = static_cast<long>(page.bytes.size());
  char* buffer = ogg_sync_buffer(sync.get(), length);
  if (!buffer) return false;
  std::memcpy(buffer, page.bytes.data(), page.bytes.size());
  ogg_sync_wrote(sync.get(), length);
  ogg_page og{};
  // libogg returns the page's length when it accepts it, 0 when it wants more data and a negative
  // number when it skips bytes. Anything but the full length means the bytes are not one whole
  // page.
  if (ogg_sync_pageseek(sync.get(), &og) != length) return false;

  page.first = ogg_page_bos(&og) != 0;
  page.granule = ogg_page_granulepos(&og);
  page.serial = static_cast<std::uint32_t>(ogg_page_serialno(&og));
  page.size = page.bytes.size();
  return true;
}

// The first packet that starts on the page, if it also ends there.
std::vector<std::uint8_t> FirstPacket(const OggPage& page) {
  ogg_stream_state stream{};
  if (ogg_stream_init(&stream, static_cast<int>(page.serial)) != 0) return {};
  const std::size_t headerSize = kOggHeader + page.bytes[26];
  ogg_page og{};
  // libogg's page struct takes non-const pointers. They point into page.bytes, which has to stay
  // alive and unchanged until the packet is out.
  og.header = const_cast<unsigned char*>(page.bytes.data());
  og.header_len = static_cast<long>(headerSize);
  og.body = const_cast<unsigned char*>(page.bytes.data() + headerSize);
  og.body_len = static_cast<long>(page.bytes.size() - headerSize);
  std::vector<std::uint8_t> packet;
  ogg_packet op{};
  if (ogg_stream_pagein(&stream, &og) == 0 && ogg_stream_packetout(&stream, &op) == 1) {
    // op.packet points into memory the stream state owns, so the bytes are copied before the state
    // is cleared.
    packet.assign(op.packet, op.packet + op.bytes);
  }
  ogg_stream_clear(&stream);
  return packet;
}

struct OggStream {
  std::uint32_t serial = 0;
  std::vector<std::uint8_t> header;  // the identification packet
};

// The streams a file opens with: their first pages come before any other page.
std::vector<OggStream> ReadFirstPages(ByteSource& source, std::string& why) {
  std::vector<OggStream> streams;
  std::uint64_t offset = 0;
  OggPage page;
  // Stops after 64 streams, so a file made of nothing but first pages does not keep the loop
  // going.
  for (int i = 0; i < 64 && ReadOggPage(source, offset, page); ++i) {
    if (!page.first) break;
    // A first packet that cannot be taken out leaves an empty header here, which the size checks
    // of the stream tests turn away.
    streams.push_back({page.serial, FirstPacket(page)});
    offset += page.size;
  }
  if (streams.empty()) why = "not an Ogg file, or its first page is broken";
  return streams;
}

bool IsVorbisId(const std::vector<std::uint8_t>& h) {
  // The 30-byte minimum covers the fields callers read after this test, up to the framing bit in
  // byte 29.
  return h.size() >= 30 && h[0] == 0x01 && Starts(std::span(h).subspan(1), "vorbis");
}

// The granule position of the stream's last page that has one, searching back from the end.
std::optional<std::int64_t> LastGranule(ByteSource& source, std::uint32_t serial,
                                        std::string& why) {
  constexpr std::uint64_t kChunk = 64 * 1024;
  constexpr std::uint64_t kMaxScan = 16 * 1024 * 1024;  // a stream that ends earlier is broken
  const std::uint64_t size = source.size();
  std::uint64_t end = size;  // pages starting before `end` are still to look at
  std::vector<std::uint8_t> window;
  OggPage page;
  // Goes back in 64 KiB windows, at most 256 of them within the 16 MiB limit. A 100000-byte file
  // takes two: starts from 34464 up to the end, then 0 to 34463, the second window being 34467
  // bytes long with its overlap.
  while (end > 0 && size - end < kMaxScan) {
    const std::uint64_t start = end > kChunk ? end - kChunk : 0;
    // Three bytes past `end` so a capture pattern across the boundary is still seen.
    window.resize(std::min(end + 3, size) - start);
    if (!source.ReadAt(start, window)) break;
    // Counts down so the latest page is found first. The decrement inside the test lets the
    // unsigned index reach 0 without wrapping into the loop body.
    for (std::uint64_t i = end - start; i-- > 0;) {
      if (i + 4 > window.size() || !Starts(std::span(window).subspan(i), "OggS")) continue;
      // Pages of other streams, and pages on which no packet ends (granule -1), are passed over
      // and the search goes on.
      if (ReadOggPage(source, start + i, page) && page.serial == serial && page.granule >= 0) {
        return page.granule;
      }
    }
    end = start;
  }
  why = "no page of the stream gives a position";
  return std::nullopt;
}

}  // namespace

// --- sources ------------------------------------------------------------------------------------

bool MemorySource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
  // Written as a subtraction because offset + out.size() could overflow. The first test keeps that
  // subtraction from going below zero.
  if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
  return true;
}

// --- sounds -------------------------------------------------------------------------------------

std::optional<SoundInfo> ProbeWav(ByteSource& source, std::string& why) {
  std::array<std::uint8_t, 12> riff{};
  if (!source.ReadAt(0, riff) || !Starts(riff, "RIFF") ||
      !Starts(std::span(riff).subspan(8), "WAVE")) {
    why = "not a RIFF WAVE file";
    return std::nullopt;
  }
  const std::uint64_t size = source.size();
  bool haveFormat = false;
  bool haveData = false;
  std::uint32_t format = 0, channels = 0, rate = 0, byteRate = 0, blockAlign = 0;
  std::uint64_t dataBytes = 0;
  std::optional<std::uint32_t> factSamples;
  std::uint64_t offset = 12;
  // Chunks may come in any order, so the walk goes on until both needed ones are seen. The limit
  // of 4096 bounds the work on a file full of tiny chunks.
  for (int chunks = 0; chunks < 4096 && !(haveFormat && haveData); ++chunks) {
    std::array<std::uint8_t, 8> head{};
    if (!source.ReadAt(offset, head)) break;
    const std::uint64_t chunkSize = Le32(&head[4]);
    const std::uint64_t body = offset + 8;
    if (Starts(head, "fmt ")) {
      std::array<std::uint8_t, 16> fmt{};
      if (chunkSize < fmt.size() || !source.ReadAt(body, fmt)) {
        why = "fmt chunk is short";
        return std::nullopt;
      }
      format = Le16(&fmt[0]);
      channels = Le16(&fmt[2]);
      rate = Le32(&fmt[4]);
      byteRate = Le32(&fmt[8]);
      blockAlign = Le16(&fmt[12]);
      haveFormat = true;
    } else if (Starts(head, "fact")) {
      std::array<std::uint8_t, 4> fact{};
      if (chunkSize >= fact.size() && source.ReadAt(body, fact)) factSamples = Le32(fact.data());
    } else if (Starts(head, "data")) {
      // Streamed recordings leave the size at its maximum: count what is there.
      dataBytes = std::min(chunkSize, body <= size ? size - body : 0);
      haveData = true;
    }
    // Chunks are padded to an even size, and the padding is not part of chunkSize. A 5-byte chunk
    // at offset 12 has its body at 20 and the next chunk at 26.
    offset = body + chunkSize + (chunkSize & 1);
  }
  if (!haveFormat || !haveData) {
    why = haveFormat ? "no data chunk" : "no fmt chunk";
    return std::nullopt;
  }
  // The rate is a divisor below.
  if (rate == 0 || channels == 0) {
    why = "fmt chunk gives no sample rate or channels";
    return std::nullopt;
  }
  constexpr std::uint32_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;
  double length = 0.0;
  // Uncompressed samples are counted by whole blocks: 176400 bytes in blocks of 4 are 44100
  // frames, 1 s at 44100 Hz. In other formats a block does not stand for one sample, so the fact
  // chunk's sample count is used, and after that the average byte rate.
  if ((format == kPcm || format == kFloat || format == kExtensible) && blockAlign > 0) {
    length = static_cast<double>(dataBytes / blockAlign) / rate;
  } else if (factSamples) {
    length = static_cast<double>(*factSamples) / rate;
  } else if (byteRate > 0) {
    length = static_cast<double>(dataBytes) / byteRate;
  } else {
    why = "compressed data without a byte rate";
    return std::nullopt;
  }
  return SoundInfo{length, static_cast<int>(rate), static_cast<int>(channels), "wav"};
}

std::optional<SoundInfo> ProbeOggAudio(ByteSource& source, std::string& why) {
  const std::vector<OggStream> streams = ReadFirstPages(source, why);
  // The first Vorbis or Opus stream decides the result. If its header is broken the probe fails
  // instead of trying the next stream.
  for (const OggStream& stream : streams) {
    const auto& h = stream.header;
    if (IsVorbisId(h)) {
      const std::uint32_t rate = Le32(&h[12]);
      // Checks for version 0, at least one channel, a usable rate and the framing bit that closes
      // the packet.
      if (Le32(&h[7]) != 0 || h[11] == 0 || rate == 0 || !(h[29] & 1)) {
        why = "broken Vorbis identification header";
        return std::nullopt;
      }
      auto granule = LastGranule(source, stream.serial, why);
      if (!granule) return std::nullopt;
      // A Vorbis position counts samples at the stream's own rate, so 441000 at 44100 Hz is 10 s.
      return SoundInfo{static_cast<double>(*granule) / rate, static_cast<int>(rate), h[11],
                       "vorbis"};
    }
    if (h.size() >= 19 && Starts(h, "OpusHead")) {
      // The upper four bits of the version byte mark incompatible layouts. Differences in the
      // lower four are accepted.
      if ((h[8] & 0xF0) != 0 || h[9] == 0) {
        why = "broken Opus identification header";
        return std::nullopt;
      }
      auto granule = LastGranule(source, stream.serial, why);
      if (!granule) return std::nullopt;
      // Opus always counts at 48 kHz, and the first pre-skip samples are never heard.
      const std::int64_t samples = std::max<std::int64_t>(0, *granule - Le16(&h[10]));
      // A last position of 480312 with a pre-skip of 312 leaves 480000 samples, which is 10 s. A
      // position below the pre-skip was clamped to 0 s.
      return SoundInfo{static_cast<double>(samples) / 48000.0, 48000, h[9], "opus"};
    }
  }
  // With no streams at all, the reason ReadFirstPages gave is kept.
  if (!streams.empty()) why = "no Vorbis or Opus stream";
  return std::nullopt;
}

std::optional<SoundInfo> ProbeSound(ByteSource& source, std::string& why) {
  std::array<std::uint8_t, 4> magic{};
  if (!source.ReadAt(0, magic)) {
    why = "too short to be a sound file";
    return std::nullopt;
  }
  if (Starts(magic, "RIFF")) return ProbeWav(source, why);
  if (Starts(magic, "OggS")) return ProbeOggAudio(source, why);
  why = "neither WAV nor Ogg";
  return std::nullopt;
}

// --- films --------------------------------------------------------------------------------------

namespace {

// Seconds of the film's first Vorbis stream; 0 when it has none or it cannot be told.
double SoundTrackLength(ByteSource& source, const std::vector<OggStream>& streams) {
  for (const OggStream& stream : streams) {
    if (!IsVorbisId(stream.header)) continue;
    const std::uint32_t rate = Le32(&stream.header[12]);
    // A sound track that cannot be measured does not fail the film, so its reason is kept out of
    // the caller's `why`.
    std::string ignored;
    const auto granule = rate > 0 ? LastGranule(source, stream.serial, ignored) : std::nullopt;
    return granule && *granule > 0 ? static_cast<double>(*granule) / rate : 0.0;
  }
  return 0.0;
}

}  // namespace

std::optional<FilmInfo> ProbeTheora(ByteSource& source, std::string& why) {
  const std::vector<OggStream> streams = ReadFirstPages(source, why);
  for (const OggStream& stream : streams) {
    const auto& h = stream.header;
    if (h.empty() || h[0] != 0x80 || !Starts(std::span(h).subspan(1), "theora")) continue;
    // 42 bytes cover the fields up to byte 41, and bytes 7 and 8 must give version 3.2.
    if (h.size() < 42 || h[7] != 3 || h[8] != 2) {
      why = "broken or unknown Theora identification header";
      return std::nullopt;
    }
    const std::uint32_t revision = h[9];
    const std::uint32_t numerator = Be32(&h[22]);
    const std::uint32_t denominator = Be32(&h[26]);
    // The shift is a five-bit number split over two bytes: the low two bits of byte 40, then the
    // top three of byte 41. Zero bits there and 0xC0 give 6. It is at most 31, so the 64-bit mask
    // below cannot overflow.
    const int shift = ((h[40] & 0x03) << 3) | (h[41] >> 5);
    if (numerator == 0 || denominator == 0) {
      why = "Theora header gives no frame rate";
      return std::nullopt;
    }
    auto granule = LastGranule(source, stream.serial, why);
    if (!granule) return std::nullopt;
    // The position packs the last key frame's index above `shift` bits and the frames since it
    // below. From revision 1 on it counts frames from 1, so it already is the frame count.
    const auto position = static_cast<std::uint64_t>(*granule);
    const std::uint64_t mask = (std::uint64_t{1} << shift) - 1;
    // With a shift of 6, position 7685 is 120 * 64 + 5, so 120 + 5 = 125 frames, or 5 s at 25
    // frames per second. Revision 0 counts from 0 and needs one more, 126.
    std::uint64_t frames = (position >> shift) + (position & mask);
    if (revision == 0) ++frames;
    FilmInfo info;
    info.frameRate = static_cast<double>(numerator) / denominator;
    info.frameCount = frames;
    info.length = static_cast<double>(frames) * denominator / numerator;
    // This is the visible picture's size, which can be smaller than the coded frame made of whole
    // 16-pixel blocks.
    info.width = static_cast<int>(Be24(&h[14]));
    info.height = static_cast<int>(Be24(&h[17]));
    info.soundLength = SoundTrackLength(source, streams);
    return info;
  }
  if (!streams.empty()) why = "no Theora stream";
  return std::nullopt;
}

// --- sidecars -----------------------------------------------------------------------------------

std::filesystem::path SidecarPath(const std::filesystem::path& file) {
  std::filesystem::path sidecar = file;
  // Appended rather than put in place of the extension: "intro.ogv" gives "intro.ogv.json", so
  // files that differ only in extension have sidecars of their own.
  sidecar += ".json";
  return sidecar;
}

std::optional<nlohmann::json> ReadSidecar(const std::filesystem::path& file, std::string& why) {
  constexpr std::uintmax_t kMaxSidecar = 1024 * 1024;
  const std::filesystem::path path = SidecarPath(file);
  std::string readWhy;
  bool tooBig = false;
  const auto text =
      ContentFileExists(path) ? ReadContentFile(path, readWhy, kMaxSidecar, &tooBig) : std::nullopt;
  if (!text) {
    why = tooBig ? "sidecar " + path.filename().string() + " is over 1 MB"
                 : "no sidecar " + path.filename().string();
    return std::nullopt;
  }
  // Parsing with exceptions turned off returns a discarded value for bad JSON, which the next test
  // catches.
  nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    why = "sidecar " + path.filename().string() + " is not a JSON object";
    return std::nullopt;
  }
  return doc;
}

std::optional<double> ReadSidecarLength(const std::filesystem::path& file, std::string& why) {
  auto sidecar = ReadSidecar(file, why);
  if (!sidecar) return std::nullopt;
  auto it = sidecar->find("length");
  // The type is tested before the value is read, since get<double>() throws on a string or an
  // object. Zero is accepted as a length.
  if (it == sidecar->end() || !it->is_number() || !std::isfinite(it->get<double>()) ||
      it->get<double>() < 0.0) {
    why = "sidecar gives no \"length\" in seconds";
    return std::nullopt;
  }
  return it->get<double>();
}

}  // namespace lw
