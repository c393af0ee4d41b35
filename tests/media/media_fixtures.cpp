/*
 * Builds small WAV, Ogg, PNG, JPEG and BMP files in memory and gives tests a temporary folder to
 * put them in. The Put helpers append numbers and text to a growing buffer, and the WAV and Ogg
 * builders lay out their headers with them. Each Ogg page goes through OggPage, which splits
 * packets into segments and has FixOggCrc seal the result; MakeVorbis and MakeTheora join such
 * pages into whole files. Those two have real identification headers but filler for the rest, so
 * they suit readers of headers and lengths, not decoders. Images are left to stb, which writes
 * through a callback into the same kind of buffer.
 */
#include "tests/media/media_fixtures.h"

#include <atomic>
#include <fstream>

#include <unistd.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wcast-qual"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace lw::test {

namespace {

// Low byte first, as WAV, Ogg and Vorbis store numbers: 0x1234 becomes 34 12.
void Put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& out, std::uint32_t v) {
  Put16(out, v & 0xffff);
  Put16(out, v >> 16);
}
// High byte first, as Theora stores numbers: 320 in 3 bytes becomes 00 01 40. Bits above the given
// width are dropped.
void PutBe(Bytes& out, std::uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutText(Bytes& out, std::string_view text) {
  // Byte by byte: GCC 12 at -O3 warns falsely about a range insert into an empty vector.
  for (char c : text) out.push_back(static_cast<std::uint8_t>(c));
}

// Bit by bit on purpose: a second opinion on the reader's table-driven CRC.
std::uint32_t SlowOggCrc(const Bytes& bytes) {
  // Ogg's CRC starts at 0, takes the top bit first and has no final inversion, so the common zlib
  // CRC-32 gives other results.
  std::uint32_t crc = 0;
  for (std::uint8_t byte : bytes) {
    crc ^= std::uint32_t{byte} << 24;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
  }
  return crc;
}

// stb may deliver one image in several calls, so each call appends.
void WriteToVector(void* context, void* data, int size) {
  auto* out = static_cast<Bytes*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  // The process id keeps test programs running side by side apart, and the counter does so for
  // folders within one process. A folder left by an earlier process with the same id is emptied
  // first.
  root_ = std::filesystem::temp_directory_path() /
          ("lw_media_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  std::filesystem::remove_all(root_);
  std::filesystem::create_directories(root_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form reports a failure without throwing, which a destructor must not do.
  std::filesystem::remove_all(root_, ec);
}

std::filesystem::path TempDir::Write(const std::string& relative, const Bytes& bytes) const {
  // Must be a relative path: joining an absolute one would replace the root and write outside the
  // folder.
  const std::filesystem::path file = root_ / relative;
  std::filesystem::create_directories(file.parent_path());
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // when its path is returned.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return file;
}

std::filesystem::path TempDir::Write(const std::string& relative, std::string_view text) const {
  return Write(relative, ToBytes(text));
}

Bytes ToBytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

Bytes MakeWav(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits, std::uint32_t frames,
              const std::vector<WavChunk>& extra) {
  // Bytes for one frame over all channels: 16-bit stereo gives 2 * 2 = 4.
  const std::uint32_t blockAlign = channels * (bits / 8u);
  Bytes body;
  PutText(body, "WAVE");
  PutText(body, "fmt ");
  Put32(body, 16);
  Put16(body, 1);
  Put16(body, channels);
  Put32(body, rate);
  Put32(body, rate * blockAlign);
  Put16(body, blockAlign);
  Put16(body, bits);
  for (const WavChunk& chunk : extra) {
    PutText(body, chunk.id);
    Put32(body, static_cast<std::uint32_t>(chunk.body.size()));
    body.insert(body.end(), chunk.body.begin(), chunk.body.end());
    // RIFF chunks start at even offsets. The padding byte is not counted in the chunk's own size,
    // written above.
    if (chunk.body.size() % 2) body.push_back(0);
  }
  PutText(body, "data");
  Put32(body, frames * blockAlign);
  body.resize(body.size() + frames * blockAlign, 0);
  Bytes out;
  PutText(out, "RIFF");
  // Counts all that follows this field, which is why the body is built first. Ten frames of 16-bit
  // stereo without extra chunks give 4 + 24 + 8 + 40 = 76, in a file of 84 bytes.
  Put32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes OggPage(std::uint32_t serial, std::uint32_t sequence, std::int64_t granule,
              std::uint8_t flags, const std::vector<Bytes>& packets) {
  Bytes lacing;
  Bytes body;
  for (const Bytes& packet : packets) {
    // A packet ends at the first segment shorter than 255: 600 bytes give 255, 255, 90, while 255
    // bytes give 255, 0 and an empty packet a single 0. The segment count is stored in one byte,
    // so the packets of one page may need at most 255 segments together.
    std::size_t left = packet.size();
    while (left >= 255) {
      lacing.push_back(255);
      left -= 255;
    }
    lacing.push_back(static_cast<std::uint8_t>(left));
    body.insert(body.end(), packet.begin(), packet.end());
  }
  Bytes page;
  PutText(page, "OggS");
  page.push_back(0);
  page.push_back(flags);
  // Made unsigned before it is split, low half first, so a granule of -1 comes out as eight 0xFF
  // bytes.
  const auto g = static_cast<std::uint64_t>(granule);
  Put32(page, static_cast<std::uint32_t>(g));
  Put32(page, static_cast<std::uint32_t>(g >> 32));
  Put32(page, serial);
  Put32(page, sequence);
  Put32(page, 0);  // CRC
  page.push_back(static_cast<std::uint8_t>(lacing.size()));
  page.insert(page.end(), lacing.begin(), lacing.end());
  page.insert(page.end(), body.begin(), body.end());
  FixOggCrc(page);
  return page;
}

void FixOggCrc(Bytes& page) {
  // The CRC field sits at bytes 22 to 25 and counts as zero in its own sum. The sum runs over the
  // whole vector, so it must hold exactly one page.
  for (int i = 0; i < 4; ++i) page[22 + i] = 0;
  const std::uint32_t crc = SlowOggCrc(page);
  for (int i = 0; i < 4; ++i) page[22 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

Bytes VorbisIdHeader(std::uint32_t rate, std::uint8_t channels) {
  Bytes h;
  h.push_back(0x01);
  PutText(h, "vorbis");
  Put32(h, 0);
  h.push_back(channels);
  Put32(h, rate);
  Put32(h, 0);
  Put32(h, 128000);
  Put32(h, 0);
  h.push_back(0xB8);
  h.push_back(0x01);
  return h;
}

Bytes TheoraIdHeader(const TheoraHeader& t) {
  Bytes h;
  h.push_back(0x80);
  PutText(h, "theora");
  h.push_back(3);
  h.push_back(2);
  h.push_back(t.revision);
  // The coded size is in blocks of 16 pixels, rounded up: 320x240 gives 20x15, and a height of 250
  // gives 16. The exact picture size follows in pixels.
  PutBe(h, (t.width + 15) / 16, 2);
  PutBe(h, (t.height + 15) / 16, 2);
  PutBe(h, t.width, 3);
  PutBe(h, t.height, 3);
  h.push_back(0);
  h.push_back(0);
  PutBe(h, t.rateNumerator, 4);
  PutBe(h, t.rateDenominator, 4);
  PutBe(h, 1, 3);
  PutBe(h, 1, 3);
  h.push_back(0);
  PutBe(h, 0, 3);
  const int quality = 48;
  // The 5-bit keyframe shift straddles two bytes: its top 2 bits sit below the 6 quality bits
  // here, and its low 3 bits open the next byte. The default 6 gives 0 here and 0xC0 there.
  h.push_back(static_cast<std::uint8_t>((quality << 2) | (t.keyframeShift >> 3)));
  h.push_back(static_cast<std::uint8_t>((t.keyframeShift & 7) << 5));
  return h;
}

Bytes MakeVorbis(std::uint32_t rate, std::int64_t samples) {
  const std::uint32_t serial = 0x1234;
  // The last page's granule is the sample count, and that is what gives the file its length. The
  // packets after the first header hold only a type byte and text, or filler.
  return Concat(
      {OggPage(serial, 0, 0, kFirstPage, {VorbisIdHeader(rate, 2)}),
       OggPage(serial, 1, 0, 0, {ToBytes("\x03vorbis comments"), ToBytes("\x05vorbis books")}),
       OggPage(serial, 2, samples / 2, 0, {Bytes(300, 0xAA), Bytes(40, 0x55)}),
       OggPage(serial, 3, samples, kLastPage, {Bytes(200, 0x5A)})});
}

// The granule is written as given, so the caller packs it to match the header's keyframeShift:
// with 6, a value of 645 is 10 * 64 + 5, five frames after keyframe 10.
Bytes MakeTheora(const TheoraHeader& header, std::int64_t lastGranule) {
  const std::uint32_t serial = 0x7EE;
  return Concat({OggPage(serial, 0, 0, kFirstPage, {TheoraIdHeader(header)}),
                 OggPage(serial, 1, 0, 0, {ToBytes("\x81theora"), ToBytes("\x82theora")}),
                 OggPage(serial, 2, lastGranule, kLastPage, {Bytes(500, 0x11)})});
}

Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes MakePng(int width, int height, const Bytes& rgba) {
  Bytes out;
  // The pixels must fill width * height * 4 bytes, with no gap between rows.
  stbi_write_png_to_func(WriteToVector, &out, width, height, 4, rgba.data(), width * 4);
  return out;
}

Bytes MakeJpeg(int width, int height, const Bytes& rgba) {
  Bytes out;
  // JPEG is lossy and has no alpha, so pixels read back are only near the ones given.
  stbi_write_jpg_to_func(WriteToVector, &out, width, height, 4, rgba.data(), 90);
  return out;
}

Bytes MakeBmp(int width, int height, const Bytes& rgba) {
  Bytes out;
  stbi_write_bmp_to_func(WriteToVector, &out, width, height, 4, rgba.data());
  return out;
}

}  // namespace lw::test
