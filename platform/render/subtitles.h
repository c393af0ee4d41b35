#pragma once

// Lines of text for the player to read at the bottom of the screen: a film's subtitles and short
// captions (an objective announced), shown while the "subtitles" preference is on (the default).
//
// A film's subtitles sit beside it as SubRip (`films/outpost_intro.srt` for
// `films/outpost_intro.ogv`) and follow the film's own clock: a paused film holds its line.
//
// Main thread only.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/media/video.h"
#include "platform/ui/widgets.h"

namespace lw {

class World;

struct SubtitleCue {
  double start = 0.0;  // seconds into the film
  double end = 0.0;
  std::string text;  // lines joined by "\n"
};

// SubRip: blocks of an optional number, "00:00:01,500 --> 00:00:04,000" and text lines, apart by
// blank lines. A block that cannot be read is skipped with a line in `errors`; cues come sorted.
std::vector<SubtitleCue> ParseSubRip(std::string_view text, std::vector<std::string>& errors);
// The cue on screen at `time` (from its start up to, not including, its end); null between cues.
const SubtitleCue* CueAt(const std::vector<SubtitleCue>& cues, double time);
// Where a film's subtitles are: beside it, with the extension ".srt".
std::filesystem::path SubtitleFileFor(const std::filesystem::path& film);

// The preference that turns subtitles and captions on and off (int, 1 on; absent: on).
inline constexpr std::string_view kSubtitlesPreference = "subtitles";
bool SubtitlesOn(World& world);

// The caption line: a canvas over everything else with one centred text near the bottom of the
// screen, made on first use. It shows a film's current subtitle when there is one, else the
// latest caption until its time is up (game time, so a paused game holds it).
class Captions : public Component {
 public:
  static constexpr int kSortingOrder = 50;
  static constexpr int kFontSize = 24;
  static constexpr float kDefaultSeconds = 4.0f;

  // The scene's caption line, made on an object of its own when there is none.
  static Captions& In(World& world);

  void Show(std::string line, float seconds = kDefaultSeconds);
  // The film's line, "" for none; the film's subtitles set it each frame.
  void SetFilmLine(std::string line) { filmLine_ = std::move(line); }
  // What is on screen now ("" for nothing).
  const std::string& shown() const;
  Text* label() const { return label_.get(); }

  void Awake() override;
  void Update() override;

 private:
  void Refresh();

  Ref<Text> label_;
  Ref<Text> shadow_;
  std::string caption_;
  float captionLeft_ = 0.0f;
  std::string filmLine_;
};

// A film's subtitles: put beside its VideoPlayer (or point `videoPlayer` at one). The cues are
// read from the clip's `.srt` when the clip changes; none there, nothing is shown.
class Subtitles : public Component {
 public:
  Ref<VideoPlayer> videoPlayer;  // empty: the player on this object

  // Cues given in code instead of the file.
  void SetCues(std::vector<SubtitleCue> cues);
  const std::vector<SubtitleCue>& cues() const { return cues_; }

  void Update() override;
  void OnDisable() override;

 private:
  VideoPlayer* Player();
  void LoadFor(const VideoClip* clip);
  // The captions on screen, looked up again only once the one found is gone or switched off:
  // a search of every component each frame cost big missions more than the rest of this.
  Captions* FindCaptions();

  Ref<Captions> captions_;
  std::vector<SubtitleCue> cues_;
  const void* loadedFor_ = nullptr;
  bool given_ = false;
};

}  // namespace lw
