/*
 * Builds WAV and Ogg files byte by byte, intact or damaged in a chosen way, and checks the length
 * that the clip loaders and the probes beneath them report. A readable header decides the length;
 * failing that, a JSON sidecar does; failing both, the clip is 0 s long and a warning gives the
 * reason. Loader tests write real files to a temporary directory, while probe tests read straight
 * from memory.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/media/audio.h"
#include "platform/media/probe.h"
#include "platform/media/video.h"
#include "tests/media/media_fixtures.h"

namespace lw {
namespace {

using namespace std::string_view_literals;

using test::Bytes;
using test::Concat;
using test::kFirstPage;
using test::kLastPage;
using test::OggPage;
using test::ToBytes;

// Ogg pages of several streams are interleaved, and the serial number tells them apart. The length
// must come from the last page with the video's own serial, not from the last page of the file.
constexpr std::uint32_t kVideoSerial = 7;
constexpr std::uint32_t kSoundSerial = 9;

// A film with a sound stream beside it: the sound's pages run on past the video's last one, and
// filler pages push the end of the video stream more than one 64 KB read back from the end.
Bytes MakeFilm(const test::TheoraHeader& header, std::int64_t lastGranule, bool withFiller) {
  // A Theora granule position holds the key frame's number in the high bits and the frames since
  // then in the low keyframeShift bits. The fourth page therefore stands at frame 10 + 3 = 13, an
  // earlier position that must lose to lastGranule.
  std::vector<Bytes> parts = {
      OggPage(kVideoSerial, 0, 0, kFirstPage, {test::TheoraIdHeader(header)}),
      OggPage(kSoundSerial, 0, 0, kFirstPage, {test::VorbisIdHeader(44100, 2)}),
      OggPage(kVideoSerial, 1, 0, 0, {ToBytes("\x81theora comments"), ToBytes("\x82theora")}),
      OggPage(kVideoSerial, 2, (10 << header.keyframeShift) + 3, 0, {Bytes(900, 0x11)}),
      OggPage(kVideoSerial, 3, lastGranule, kLastPage, {Bytes(700, 0x22)}),
  };
  // Three pages of 30000 bytes come to 90000, past the 65536 bytes of one read; a single small
  // page leaves the video's end within the first read.
  const int filler = withFiller ? 3 : 1;
  for (int i = 0; i < filler; ++i) {
    parts.push_back(
        OggPage(kSoundSerial, 1 + i, 44100 * (i + 1), 0, {Bytes(withFiller ? 30000 : 300, 0x33)}));
  }
  return Concat(parts);
}

TEST(ClipLength, FromHeaders) {
  test::TempDir dir;
  // Granule 0x1E18 with a shift of 6: key frame 120, 24 frames on.
  const std::int64_t granule = (120 << 6) + 24;
  test::TheoraHeader oldTheora;
  oldTheora.revision = 0;  // counted frames from 0
  test::TheoraHeader ntsc;
  // 30000/1001 is about 29.97 frames a second. With a shift of 0 the whole granule is the frame
  // count, so 300 frames last 10.01 s.
  ntsc.rateNumerator = 30000;
  ntsc.rateDenominator = 1001;
  ntsc.keyframeShift = 0;

  struct Case {
    const char* name;
    Bytes bytes;
    double length;
  };
  // The LIST chunk has an odd size of 33 bytes, which RIFF pads to 34; a reader that forgets the
  // padding misses the chunks after it. The arguments are rate, channels, bits and frames, so the
  // first file is 12000 / 8000 = 1.5 s.
  const Case sounds[] = {
      {"pcm16.wav", test::MakeWav(8000, 1, 16, 12000), 1.5},
      {"stereo8.wav", test::MakeWav(22050, 2, 8, 5513), 5513 / 22050.0},
      {"with_list_chunk.wav",
       test::MakeWav(16000, 2, 16, 8000, {{"LIST", Bytes(33, 'x')}, {"fact", Bytes(4, 0)}}), 0.5},
      {"short.ogg", test::MakeVorbis(48000, 48000 * 3 / 4), 0.75},
      {"long.ogg", test::MakeVorbis(44100, 44100LL * 600), 600.0},
  };
  for (const Case& c : sounds) {
    LogCapture log;
    AudioClipPtr clip = AudioClip::Load(dir.Write(c.name, c.bytes), c.name);
    EXPECT_NEAR(clip->length(), c.length, 1e-6) << c.name;
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u) << c.name;
  }

  struct FilmCase {
    const char* name;
    Bytes bytes;
    double length;
    std::uint64_t frames;
  };
  // The same granule gives 120 + 24 = 144 frames, or 145 in the old format, where the last frame's
  // number starts from 0 and is one less than the count.
  const FilmCase films[] = {
      {"film.ogv", MakeFilm({}, granule, true), 144 / 30.0, 144},
      {"old.ogv", MakeFilm(oldTheora, granule, false), 145 / 30.0, 145},
      {"ntsc.ogv", MakeFilm(ntsc, 300, false), 300 * 1001 / 30000.0, 300},
  };
  for (const FilmCase& c : films) {
    LogCapture log;
    VideoClipPtr clip = VideoClip::Load(dir.Write(c.name, c.bytes), c.name);
    EXPECT_NEAR(clip->length(), c.length, 1e-9) << c.name;
    EXPECT_EQ(clip->frameCount(), c.frames) << c.name;
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u) << c.name;
  }
  VideoClipPtr film = VideoClip::Load(dir.root() / "film.ogv");
  EXPECT_EQ(film->width(), 320);
  EXPECT_EQ(film->height(), 240);
  EXPECT_DOUBLE_EQ(film->frameRate(), 30.0);
}

TEST(ClipLength, IgnoresCapturePatternsInsideData) {
  // A fake page of the video stream inside the sound's data, claiming a far later position.
  // Only its CRC gives it away.
  Bytes fake = OggPage(kVideoSerial, 99, 5000LL << 6, 0, {});
  // Byte 22 is where the four checksum bytes of an Ogg page header begin.
  fake[22] ^= 0xFF;
  // The fake lies behind the video's real last page, so a search from the end meets it first.
  // Accepting it would give 5000 frames instead of 30.
  Bytes film = Concat({MakeFilm({}, 30 << 6, false),
                       OggPage(kSoundSerial, 5, 88200, 0, {Concat({Bytes(50, 0), fake})})});
  MemorySource source(film);
  std::string why;
  auto info = ProbeTheora(source, why);
  ASSERT_TRUE(info) << why;
  EXPECT_EQ(info->frameCount, 30u);
}

TEST(ClipLength, SidecarWhenTheHeaderCannotTell) {
  test::TempDir dir;
  dir.Write("music.mp3", Bytes(64, 0x42));
  // The sidecar's name is the whole file name plus .json, extension included.
  dir.Write("music.mp3.json", R"({"length": 12.5})");
  dir.Write("cutscene.mkv", Bytes(64, 0x42));
  dir.Write("cutscene.mkv.json", R"({"length": 31})");
  // A header that reads wins over the sidecar.
  dir.Write("real.wav", test::MakeWav(8000, 1, 16, 4000));
  dir.Write("real.wav.json", R"({"length": 99})");

  LogCapture log;
  EXPECT_FLOAT_EQ(AudioClip::Load(dir.root() / "music.mp3")->length(), 12.5f);
  EXPECT_DOUBLE_EQ(VideoClip::Load(dir.root() / "cutscene.mkv")->length(), 31.0);
  EXPECT_FLOAT_EQ(AudioClip::Load(dir.root() / "real.wav")->length(), 0.5f);
  EXPECT_EQ(log.Count(LogLevel::Warning), 0u);

  struct Case {
    const char* sidecar;
    const char* reason;
  };
  // A null sidecar means that none is written. A negative length or one of the wrong type is
  // reported just like a missing one.
  const Case broken[] = {
      {nullptr, "no sidecar"},
      {R"({"length": "long"})", "no \"length\""},
      {R"({"length": -3})", "no \"length\""},
      {R"({"duration": 3})", "no \"length\""},
      {R"([1, 2])", "not a JSON object"},
      {R"({"length": )", "not a JSON object"},
  };
  int i = 0;
  for (const Case& c : broken) {
    // A new name for each case, so neither a shared clip nor a sidecar from an earlier case can
    // answer.
    const std::string name = "broken" + std::to_string(i++) + ".mp3";
    dir.Write(name, Bytes(16, 0x42));
    if (c.sidecar) dir.Write(name + ".json", c.sidecar);
    // One capture serves the whole loop, so it is emptied to keep an earlier warning from
    // satisfying this case.
    log.Clear();
    // The second argument is the path that the warning quotes, in place of the temporary file's
    // location.
    EXPECT_EQ(AudioClip::Load(dir.root() / name, "sfx/" + name)->length(), 0.0f) << name;
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"sfx/" + name + "\": cannot tell its length"))
        << name;
    EXPECT_TRUE(log.Contains(c.reason)) << name << " wants: " << c.reason;
  }
}

TEST(ClipLength, SharedUntilTheFileChanges) {
  test::TempDir dir;
  const auto file = dir.Write("shot.wav", test::MakeWav(8000, 1, 16, 8000));
  AudioClipPtr first = AudioClip::Load(file, "sfx/shot.wav");
  // Compares pointers: both loads must give the same clip object, not merely an equal one.
  EXPECT_EQ(AudioClip::Load(file, "sfx/shot.wav"), first);
  EXPECT_EQ(first->name(), "shot");
  EXPECT_EQ(first->path(), "sfx/shot.wav");

  dir.Write("shot.wav", test::MakeWav(8000, 1, 16, 16000));
  AudioClipPtr second = AudioClip::Load(file, "sfx/shot.wav");
  // The first clip is still held here, so the new one cannot have been given its address.
  EXPECT_NE(second, first);
  EXPECT_FLOAT_EQ(second->length(), 2.0f);
}

// Broken files of every kind: each is 0 s with a warning that says why, and nothing reads past
// what was given (ASan watches).
TEST(ClipLength, MalformedFilesAreZeroWithAWarning) {
  Bytes wav = test::MakeWav(8000, 1, 16, 800);
  // The sv suffix keeps the zero bytes; as an ordinary C string the text would end at the first of
  // them.
  Bytes noFmt = ToBytes("RIFF\x10\0\0\0WAVEdata\x04\0\0\0abcd"sv);
  Bytes shortFmt = wav;
  shortFmt[16] = 8;  // fmt chunk claims 8 bytes
  Bytes zeroRate = wav;
  // The sample rate is stored low byte first from byte 24. 8000 fits in two bytes, so clearing
  // these makes it 0.
  zeroRate[24] = zeroRate[25] = 0;
  // The size is the largest a 32-bit field can hold, so adding it to an offset in 32 bits would
  // wrap back into the file.
  Bytes hugeChunk = ToBytes("RIFF\x10\0\0\0WAVEJUNK\xff\xff\xff\xff"sv);
  Bytes vorbis = test::MakeVorbis(44100, 44100);
  Bytes badCrc = vorbis;
  // The page header takes 28 bytes here, so this bit is in the first packet and the stored
  // checksum no longer matches.
  badCrc[30] ^= 1;
  Bytes zeroVorbisRate = Concat({OggPage(1, 0, 0, kFirstPage, {test::VorbisIdHeader(0, 2)}),
                                 OggPage(1, 1, 500, kLastPage, {Bytes(10, 0)})});
  Bytes theoraOnly = Concat({OggPage(1, 0, 0, kFirstPage, {test::TheoraIdHeader({})}),
                             OggPage(1, 1, 30 << 6, kLastPage, {Bytes(10, 0)})});
  // Forty bytes end inside the first page's packet, after its complete header.
  Bytes headerOnly(vorbis.begin(), vorbis.begin() + 40);
  // The first page says its packet runs on; nothing else follows.
  Bytes openPacket = OggPage(1, 0, -1, kFirstPage, {Bytes(255, 0x01)});
  // A packet of 255 bytes normally takes two length entries, 255 and 0. Dropping one byte and
  // claiming a single entry of 255 leaves 28 header bytes and 255 of data, and the packet has no
  // end. The checksum is made right again so that the page itself is accepted.
  openPacket.resize(openPacket.size() - 1);
  openPacket[26] = 1;
  openPacket[27] = 255;
  test::FixOggCrc(openPacket);

  struct Case {
    const char* name;
    Bytes bytes;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"empty", {}, "too short"},
      {"riff only", ToBytes("RIFF"), "not a RIFF WAVE"},
      {"no fmt chunk", noFmt, "no fmt chunk"},
      {"short fmt chunk", shortFmt, "fmt chunk is short"},
      {"zero sample rate", zeroRate, "no sample rate"},
      {"chunk past the end", hugeChunk, "no fmt chunk"},
      {"wav cut in the header", Bytes(wav.begin(), wav.begin() + 30), "fmt chunk is short"},
      {"capture pattern only", ToBytes("OggS"), "not an Ogg file"},
      {"bad page CRC", badCrc, "not an Ogg file"},
      {"Vorbis without a rate", zeroVorbisRate, "broken Vorbis"},
      {"film for a sound", theoraOnly, "no Vorbis or Opus"},
      {"cut in the first page", headerOnly, "not an Ogg file"},
      {"first packet runs on", openPacket, "no Vorbis or Opus"},
      {"text", ToBytes("hello, this is not a sound"), "neither WAV nor Ogg"},
      {"noise", Bytes(4096, 0xFF), "neither WAV nor Ogg"},
  };
  test::TempDir dir;
  int i = 0;
  for (const Case& c : cases) {
    const std::string name = "case" + std::to_string(i++) + ".dat";
    LogCapture log;
    EXPECT_EQ(AudioClip::Load(dir.Write(name, c.bytes))->length(), 0.0f) << c.name;
    EXPECT_TRUE(log.Contains(LogLevel::Warning, c.reason)) << c.name << " wants: " << c.reason;
  }

  // The reverse of the film offered as a sound: a good Vorbis file has no video to measure.
  LogCapture log;
  EXPECT_EQ(VideoClip::Load(dir.Write("sound.ogv", vorbis))->length(), 0.0);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "no Theora stream"));
}

// Every prefix and many single-byte changes of good files: the readers may fail, never crash,
// and never report a clip longer than the whole.
TEST(ClipLength, CutAndGarbledInputsNeverCrash) {
  test::TheoraHeader header;
  const std::vector<Bytes> inputs = {
      test::MakeWav(8000, 2, 16, 100, {{"LIST", Bytes(5, 1)}}),
      test::MakeVorbis(44100, 44100),
      MakeFilm(header, 60 << 6, false),
  };
  for (const Bytes& whole : inputs) {
    MemorySource full(whole);
    std::string why;
    // The results for the whole file are the yardstick: a cut file may be readable only if the
    // whole one was, and may be shorter but not longer.
    const auto fullSound = ProbeSound(full, why);
    const auto fullFilm = ProbeTheora(full, why);
    // Every cut up to 2000 bytes is tried, since the headers sit there; beyond that, steps of 97
    // keep the run short.
    for (std::size_t cut = 0; cut <= whole.size(); cut += (cut < 2000 ? 1 : 97)) {
      MemorySource source{std::span<const std::uint8_t>(whole).first(cut)};
      if (auto s = ProbeSound(source, why)) {
        ASSERT_TRUE(fullSound);
        EXPECT_LE(s->length, fullSound->length + 1e-9) << cut;
      }
      if (auto f = ProbeTheora(source, why)) {
        ASSERT_TRUE(fullFilm);
        EXPECT_LE(f->length, fullFilm->length + 1e-9) << cut;
      }
    }
    // A fixed seed makes each run change the same bytes, so a failure can be repeated. It restarts
    // for each input.
    std::uint32_t seed = 12345;
    for (int round = 0; round < 3000; ++round) {
      Bytes garbled = whole;
      seed = seed * 1664525u + 1013904223u;
      // Takes the position from above the lowest bits, which vary least in this kind of generator.
      // The limit of 2000 keeps the changes near the headers, and shorter files use their own
      // size.
      const std::size_t at = (seed >> 8) % std::min<std::size_t>(garbled.size(), 2000);
      garbled[at] = static_cast<std::uint8_t>(seed >> 24);
      // Both probes see each changed file. Their answers are dropped, because a changed header may
      // state any length and still be well formed.
      MemorySource source(garbled);
      (void)ProbeSound(source, why);
      (void)ProbeTheora(source, why);
    }
  }
}

}  // namespace
}  // namespace lw
