#include "platform/media/vorbis_stream.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <numeric>

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisfile.h>

#include "platform/media/ogg_pages.h"

namespace lw {

namespace {

// How much of each channel goes left and right, in Vorbis's channel order; the low-frequency
// channel is dropped. Scaled so a full-scale signal on every channel cannot clip.
void StereoWeights(int channels, std::vector<float>& left, std::vector<float>& right) {
  const auto n = static_cast<std::size_t>(channels);
  left.assign(n, 0.0f);
  right.assign(n, 0.0f);
  constexpr float kHalf = 0.7071f;  // -3 dB: centre and surround channels
  auto set = [&](std::size_t c, float l, float r) {
    if (c < n) {
      left[c] = l;
      right[c] = r;
    }
  };
  switch (channels) {
    case 3:  // L C R
      set(0, 1, 0), set(1, kHalf, kHalf), set(2, 0, 1);
      break;
    case 4:  // FL FR RL RR
      set(0, 1, 0), set(1, 0, 1), set(2, kHalf, 0), set(3, 0, kHalf);
      break;
    case 5:  // FL C FR RL RR
    case 6:  // ... LFE
      set(0, 1, 0), set(1, kHalf, kHalf), set(2, 0, 1), set(3, kHalf, 0), set(4, 0, kHalf);
      break;
    case 7:  // FL C FR SL SR RC LFE
      set(0, 1, 0), set(1, kHalf, kHalf), set(2, 0, 1), set(3, kHalf, 0), set(4, 0, kHalf);
      set(5, 0.5f, 0.5f);
      break;
    case 8:  // FL C FR SL SR RL RR LFE
      set(0, 1, 0), set(1, kHalf, kHalf), set(2, 0, 1), set(3, kHalf, 0), set(4, 0, kHalf);
      set(5, kHalf, 0), set(6, 0, kHalf);
      break;
    default:  // no defined order: the first two
      set(0, 1, 0), set(1, 0, 1);
      break;
  }
  const float sum = std::max(std::accumulate(left.begin(), left.end(), 0.0f),
                             std::accumulate(right.begin(), right.end(), 0.0f));
  for (std::size_t c = 0; c < n; ++c) {
    left[c] /= sum;
    right[c] /= sum;
  }
}

std::string At(double seconds) {
  const auto tenths = static_cast<long long>(std::floor(seconds * 10.0));
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

// Whether one of the first pages (each stream's first comes before any other) starts a Vorbis
// stream: for telling a file cut in the headers from one without sound.
bool StartsAVorbisStream(ByteSource& source) {
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  std::uint64_t offset = 0;
  ogg_page page;
  bool found = false;
  while (!found && ogg::NextRawPage(source, sync, offset, page) && ogg_page_bos(&page)) {
    ogg_stream_state stream;
    ogg_stream_init(&stream, ogg_page_serialno(&page));
    ogg_stream_pagein(&stream, &page);
    ogg_packet packet;
    found = ogg_stream_packetout(&stream, &packet) == 1 && vorbis_synthesis_idheader(&packet) == 1;
    ogg_stream_clear(&stream);
  }
  ogg_sync_clear(&sync);
  return found;
}

}  // namespace

// libvorbisfile's file, reading through a ByteSource.
struct VorbisStream::Reader {
  OggVorbis_File file{};
  bool opened = false;
  ByteSource* source = nullptr;
  std::uint64_t at = 0;
  bool reachedEnd = false;  // a read asked for bytes past the end
  bool readFailed = false;
  std::int64_t frame = 0;  // of the track, next to be read

  ~Reader() {
    if (opened) ov_clear(&file);
  }

  static std::size_t ReadBytes(void* out, std::size_t size, std::size_t count, void* data) {
    auto* r = static_cast<Reader*>(data);
    const std::uint64_t total = r->source->size();
    if (size == 0 || r->at >= total) {
      r->reachedEnd = true;
      return 0;
    }
    std::uint64_t bytes = std::min<std::uint64_t>(std::uint64_t{size} * count, total - r->at);
    bytes -= bytes % size;
    if (bytes == 0) {
      r->reachedEnd = true;
      return 0;
    }
    if (!r->source->ReadAt(r->at, std::span(static_cast<std::uint8_t*>(out), bytes))) {
      r->readFailed = true;
      errno = EIO;  // vorbisfile tells a failed read from the end by errno
      return 0;
    }
    r->at += bytes;
    return static_cast<std::size_t>(bytes / size);
  }
  static int SeekBytes(void* data, ogg_int64_t offset, int whence) {
    auto* r = static_cast<Reader*>(data);
    const auto total = static_cast<ogg_int64_t>(r->source->size());
    ogg_int64_t to = offset;
    if (whence == SEEK_CUR) to += static_cast<ogg_int64_t>(r->at);
    if (whence == SEEK_END) to += total;
    if (to < 0) return -1;
    r->at = static_cast<std::uint64_t>(to);
    return 0;
  }
  static long TellBytes(void* data) { return static_cast<long>(static_cast<Reader*>(data)->at); }
};

VorbisStream::VorbisStream() : reader_(std::make_unique<Reader>()) {}

VorbisStream::~VorbisStream() = default;

std::unique_ptr<VorbisStream> VorbisStream::Open(ByteSource& source, std::string& why) {
  if (source.size() == 0) {
    why = "the file is empty";
    return nullptr;
  }
  std::unique_ptr<VorbisStream> stream(new VorbisStream());
  Reader& r = *stream->reader_;
  r.source = &source;
  const ov_callbacks callbacks{&Reader::ReadBytes, &Reader::SeekBytes, nullptr, &Reader::TellBytes};
  const int opened = ov_open_callbacks(&r, &r.file, nullptr, 0, callbacks);
  if (opened != 0) {
    // vorbisfile cleans up after a failed open itself.
    if (r.readFailed) {
      why = "the file cannot be read";
    } else if (r.reachedEnd && StartsAVorbisStream(source)) {
      why = "the file ends inside the Vorbis headers";
    } else if (opened == OV_ENOTVORBIS) {
      why = "no Vorbis stream";
    } else {
      why = "broken Vorbis header";
    }
    return nullptr;
  }
  r.opened = true;
  const vorbis_info* info = ov_info(&r.file, -1);
  if (!info || info->rate <= 0 || info->channels <= 0) {
    why = "the Vorbis header gives no sample rate or channels";
    return nullptr;
  }
  stream->sampleRate_ = static_cast<int>(info->rate);
  stream->inChannels_ = info->channels;
  stream->channels_ = std::min(info->channels, 2);
  if (info->channels > 2) StereoWeights(info->channels, stream->toLeft_, stream->toRight_);
  const ogg_int64_t frames = ov_pcm_total(&r.file, -1);
  stream->length_ = frames > 0 ? static_cast<double>(frames) / stream->sampleRate_ : 0.0;
  return stream;
}

double VorbisStream::position() const {
  return sampleRate_ > 0 ? static_cast<double>(reader_->frame) / sampleRate_ : 0.0;
}

void VorbisStream::Fail(std::string why) {
  ended_ = true;
  problem_ = std::move(why);
}

std::size_t VorbisStream::Read(std::span<float> out) {
  if (ended_ || channels_ <= 0) return 0;
  const auto wanted = out.size() / static_cast<std::size_t>(channels_);
  std::size_t given = 0;
  while (given < wanted) {
    float** pcm = nullptr;
    int link = 0;
    const long got = ov_read_float(
        &reader_->file, &pcm, static_cast<int>(std::min<std::size_t>(wanted - given, 4096)), &link);
    if (got == 0) {
      ended_ = true;
      if (!EndsWithItsLastPage()) {
        problem_ = "the file ends after " + At(position()) + ", before the sound does";
      }
      break;
    }
    if (got < 0) {
      Fail(got == OV_HOLE ? "part of the sound is missing after " + At(position())
                          : "the sound cannot be read on after " + At(position()));
      break;
    }
    const vorbis_info* info = ov_info(&reader_->file, link);
    if (!info || info->channels != inChannels_ || info->rate != sampleRate_) {
      Fail("the sound changes its format after " + At(position()));
      break;
    }
    float* to = out.data() + given * static_cast<std::size_t>(channels_);
    for (long i = 0; i < got; ++i) {
      if (inChannels_ <= 2) {
        for (int c = 0; c < inChannels_; ++c) *to++ = pcm[c][i];
        continue;
      }
      float l = 0.0f;
      float r = 0.0f;
      for (std::size_t c = 0; c < toLeft_.size(); ++c) {
        l += pcm[c][i] * toLeft_[c];
        r += pcm[c][i] * toRight_[c];
      }
      *to++ = l;
      *to++ = r;
    }
    given += static_cast<std::size_t>(got);
    reader_->frame += got;
  }
  return given;
}

bool VorbisStream::Seek(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0.0) seconds = 0.0;
  if (seconds >= length_) {
    ended_ = true;
    return false;
  }
  if (ov_time_seek(&reader_->file, seconds) != 0) {
    Fail("the sound cannot be sought to " + At(seconds));
    return false;
  }
  reader_->frame = std::max<ogg_int64_t>(0, ov_pcm_tell(&reader_->file));
  ended_ = false;
  problem_.clear();
  return true;
}

// A file cut short after a whole page reads like one that ended: only the stream's last page
// carries the end-of-stream mark. The end of the file is searched for it, a growing piece at a
// time, as a film's picture may run on long after its sound.
bool VorbisStream::EndsWithItsLastPage() {
  Reader& r = *reader_;
  const long serial = ov_serialnumber(&r.file, -1);
  const std::uint64_t size = r.source->size();
  constexpr std::uint64_t kLargestPiece = 8u << 20;
  for (std::uint64_t piece = 64u << 10;; piece *= 4) {
    const std::uint64_t from = size > piece ? size - piece : 0;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size - from));
    if (!r.source->ReadAt(from, bytes)) return true;  // cannot tell: believe the file
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), buffer);
    ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
    ogg_page page;
    int found = -1;  // the eos mark of the stream's last page in the piece
    for (int got = 0; (got = ogg_sync_pageout(&sync, &page)) != 0;) {
      if (got == 1 && ogg_page_serialno(&page) == serial) found = ogg_page_eos(&page) ? 1 : 0;
    }
    ogg_sync_clear(&sync);
    if (found >= 0) return found == 1;
    if (from == 0) return false;
    if (piece >= kLargestPiece) return true;
  }
}

}  // namespace lw
