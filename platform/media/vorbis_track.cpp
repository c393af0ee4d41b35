#include "platform/media/vorbis_track.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include "platform/media/ogg_pages.h"

namespace lw {

namespace {

struct State {
  State() {
    ogg_sync_init(&sync);
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  ~State() {
    if (hasBlock) vorbis_block_clear(&block);
    if (hasDsp) vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    if (hasStream) ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  ogg_sync_state sync{};
  ogg_stream_state stream{};
  bool hasStream = false;
  vorbis_info info{};
  vorbis_comment comment{};
  vorbis_dsp_state dsp{};
  bool hasDsp = false;
  vorbis_block block{};
  bool hasBlock = false;
};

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

std::int16_t ToSample(float v) {
  if (!(v > -1.0f)) return -32767;  // NaN too
  if (v >= 1.0f) return 32767;
  return static_cast<std::int16_t>(std::lround(v * 32767.0f));
}

std::string At(double seconds) {
  const auto tenths = static_cast<long long>(std::floor(seconds * 10.0));
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

}  // namespace

std::optional<VorbisTrack> DecodeVorbisTrack(ByteSource& source, std::string& why,
                                             const std::atomic<bool>* cancel) {
  State s;
  std::uint64_t offset = 0;
  bool eos = false;
  ogg_page page;
  ogg_packet packet;

  // Every stream's first page comes before any other page: the first whose first packet is a
  // Vorbis identification header is the sound; the rest (the picture) are skipped.
  int headers = 0;
  while (headers < 3) {
    if (!ogg::NextRawPage(source, s.sync, offset, page)) {
      why = s.hasStream ? "the file ends inside the Vorbis headers"
                        : (offset == 0 ? "the file is empty" : "no Vorbis stream");
      return std::nullopt;
    }
    if (ogg_page_bos(&page)) {
      if (s.hasStream) continue;
      ogg_stream_state probe;
      ogg_stream_init(&probe, ogg_page_serialno(&page));
      ogg_stream_pagein(&probe, &page);
      if (ogg_stream_packetout(&probe, &packet) == 1 && vorbis_synthesis_idheader(&packet) == 1 &&
          vorbis_synthesis_headerin(&s.info, &s.comment, &packet) == 0) {
        s.stream = probe;  // libogg's state is plain data and may be moved like this
        s.hasStream = true;
        headers = 1;
      } else {
        ogg_stream_clear(&probe);
      }
      continue;
    }
    if (!s.hasStream) {
      why = "no Vorbis stream";
      return std::nullopt;
    }
    if (ogg_page_serialno(&page) != s.stream.serialno) continue;
    if (ogg_stream_pagein(&s.stream, &page) != 0) continue;
    eos = eos || ogg_page_eos(&page);
    while (headers < 3) {
      const int got = ogg_stream_packetout(&s.stream, &packet);
      if (got == 0) break;
      if (got < 0 || vorbis_synthesis_headerin(&s.info, &s.comment, &packet) != 0) {
        why = "broken Vorbis header";
        return std::nullopt;
      }
      ++headers;
    }
  }
  if (s.info.rate <= 0 || s.info.channels <= 0) {
    why = "the Vorbis header gives no sample rate or channels";
    return std::nullopt;
  }
  if (vorbis_synthesis_init(&s.dsp, &s.info) != 0) {
    why = "the Vorbis headers do not make a decoder";
    return std::nullopt;
  }
  s.hasDsp = true;
  vorbis_block_init(&s.dsp, &s.block);
  s.hasBlock = true;

  VorbisTrack track;
  track.sampleRate = static_cast<int>(s.info.rate);
  const int inChannels = s.info.channels;
  track.channels = std::min(inChannels, 2);
  std::vector<float> toLeft;
  std::vector<float> toRight;
  if (inChannels > 2) StereoWeights(inChannels, toLeft, toRight);
  const auto maxFrames = static_cast<std::size_t>(VorbisTrack::kMaxSeconds * track.sampleRate);
  std::int64_t lastGranule = -1;

  auto append = [&](float** pcm, int count) {
    const auto frames = std::min(static_cast<std::size_t>(count), maxFrames - track.frames());
    for (std::size_t i = 0; i < frames; ++i) {
      if (inChannels <= 2) {
        for (int c = 0; c < inChannels; ++c) track.samples.push_back(ToSample(pcm[c][i]));
        continue;
      }
      float l = 0.0f;
      float r = 0.0f;
      for (std::size_t c = 0; c < toLeft.size(); ++c) {
        l += pcm[c][i] * toLeft[c];
        r += pcm[c][i] * toRight[c];
      }
      track.samples.push_back(ToSample(l));
      track.samples.push_back(ToSample(r));
    }
  };

  while (true) {
    if (cancel && cancel->load(std::memory_order_relaxed)) {
      track.problem = "stopped";
      break;
    }
    const int got = ogg_stream_packetout(&s.stream, &packet);
    if (got < 0) {
      track.problem = "part of the sound is missing after " + At(track.seconds());
      break;
    }
    if (got == 0) {
      if (eos) break;
      bool more = false;
      while (ogg::NextRawPage(source, s.sync, offset, page)) {
        if (ogg_page_serialno(&page) != s.stream.serialno || ogg_page_bos(&page)) continue;
        if (ogg_stream_pagein(&s.stream, &page) != 0) continue;
        eos = ogg_page_eos(&page) != 0;
        if (ogg_page_granulepos(&page) >= 0) lastGranule = ogg_page_granulepos(&page);
        more = true;
        break;
      }
      if (!more) {
        track.problem = "the file ends after " + At(track.seconds()) + ", before the sound does";
        break;
      }
      continue;
    }
    // A packet the decoder refuses is skipped: Vorbis packets stand alone.
    if (vorbis_synthesis(&s.block, &packet) == 0) vorbis_synthesis_blockin(&s.dsp, &s.block);
    float** pcm = nullptr;
    int count = 0;
    while ((count = vorbis_synthesis_pcmout(&s.dsp, &pcm)) > 0) {
      append(pcm, count);
      vorbis_synthesis_read(&s.dsp, count);
    }
    if (track.frames() >= maxFrames) {
      track.problem = "it is longer than " + At(VorbisTrack::kMaxSeconds) + "; the rest is cut";
      break;
    }
  }
  // The last page's position is where the sound ends; the final block may decode past it.
  if (eos && lastGranule >= 0 && static_cast<std::uint64_t>(lastGranule) < track.frames()) {
    track.samples.resize(static_cast<std::size_t>(lastGranule) *
                         static_cast<std::size_t>(track.channels));
  }
  return track;
}

}  // namespace lw
