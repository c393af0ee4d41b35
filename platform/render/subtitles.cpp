/*
 * Reads SubRip text into timed cues and puts the current one, or a short caption, on screen. Each
 * frame Subtitles loads the cues when the player's clip changed, finds the one for the film's time
 * with CueAt and hands its text to the shared Captions, which writes it into two overlapping
 * texts, the line and its shadow. The film's line and the caption are held apart in Captions, so a
 * caption still running comes back when the film's line ends. The preference is read again on each
 * refresh, so switching it needs no restart.
 */
#include "platform/render/subtitles.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/data/content_file.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace lw {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// "hh:mm:ss,mmm" (a dot for the comma is taken too) in seconds; negative when unreadable.
double ReadTime(std::string_view s) {
  s = Trim(s);
  int h = 0;
  int m = 0;
  int sec = 0;
  int ms = 0;
  char sep = 0;
  const std::string text(s);
  int used = 0;
  // The %n is not counted in sscanf's result, hence five fields. It stores how many characters
  // were read, and comparing that with the length rejects trailing text: "00:00:01,500" reads 12
  // of 12 and gives 1.5, while "00:00:01,500 x" fails.
  if (std::sscanf(text.c_str(), "%d:%d:%d%c%d%n", &h, &m, &sec, &sep, &ms, &used) != 5 ||
      static_cast<std::size_t>(used) != text.size() || (sep != ',' && sep != '.') || h < 0 ||
      m < 0 || m > 59 || sec < 0 || sec > 59 || ms < 0 || ms > 999) {
    return -1.0;
  }
  return h * 3600.0 + m * 60.0 + sec + ms / 1000.0;
}

}  // namespace

std::vector<SubtitleCue> ParseSubRip(std::string_view text, std::vector<std::string>& errors) {
  // Split into lines, dropping a byte-order mark and carriage returns.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // With <= a text that ends in a newline, or is empty, yields one last empty line; start then
  // moves past the size and the loop ends.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  std::vector<SubtitleCue> cues;
  std::size_t i = 0;
  int block = 0;
  while (i < lines.size()) {
    while (i < lines.size() && Trim(lines[i]).empty()) ++i;
    if (i >= lines.size()) break;
    // Skipped blocks are counted too, so the number in an error is the block's place in the text,
    // whatever number the block itself carries.
    ++block;
    const std::size_t first = i;
    std::vector<std::string_view> body;
    while (i < lines.size() && !Trim(lines[i]).empty()) body.push_back(lines[i++]);
    // The number is optional; the timing line is the first with an arrow.
    std::size_t timing = 0;
    if (body[0].find("-->") == std::string_view::npos) timing = 1;
    const std::string where =
        "block " + std::to_string(block) + " (line " + std::to_string(first + 1) + ")";
    if (timing >= body.size() || body[timing].find("-->") == std::string_view::npos) {
      errors.push_back(where + ": no \"start --> end\" line");
      // The whole block was already taken into body, so going on resumes at the next one and a bad
      // block costs no other cue.
      continue;
    }
    const std::string_view arrow = body[timing];
    const std::size_t at = arrow.find("-->");
    SubtitleCue cue;
    cue.start = ReadTime(arrow.substr(0, at));
    cue.end = ReadTime(arrow.substr(at + 3));
    if (cue.start < 0.0 || cue.end < 0.0) {
      errors.push_back(where + ": times must read hh:mm:ss,mmm");
      continue;
    }
    if (cue.end <= cue.start) {
      errors.push_back(where + ": ends before it starts");
      continue;
    }
    for (std::size_t k = timing + 1; k < body.size(); ++k) {
      if (!cue.text.empty()) cue.text += '\n';
      cue.text += std::string(body[k]);
    }
    cues.push_back(std::move(cue));
  }
  // CueAt stops at the first cue that starts too late, so it needs this order. Being stable, the
  // sort leaves cues with equal starts in file order, and the later of them wins.
  std::stable_sort(cues.begin(), cues.end(),
                   [](const SubtitleCue& a, const SubtitleCue& b) { return a.start < b.start; });
  return cues;
}

const SubtitleCue* CueAt(const std::vector<SubtitleCue>& cues, double time) {
  // The latest cue started by `time` that has not ended; overlapping cues: the later one.
  const SubtitleCue* found = nullptr;
  // For cues of 1 to 5 s and 3 to 4 s, time 3.5 finds the second, and 4.5 falls back to the first,
  // which is still running.
  for (const SubtitleCue& cue : cues) {
    if (cue.start > time) break;
    if (time < cue.end) found = &cue;
  }
  return found;
}

std::filesystem::path SubtitleFileFor(const std::filesystem::path& film) {
  std::filesystem::path srt = film;
  srt.replace_extension(".srt");
  return srt;
}

bool SubtitlesOn(World& world) {
  const PreferenceStore* store = world.FindService<PreferenceStore>();
  return !store || store->GetInt(kSubtitlesPreference, 1) != 0;
}

// --- Captions -----------------------------------------------------------------------------------

Captions& Captions::In(World& world) {
  if (Captions* found = world.FindFirst<Captions>()) return *found;
  SceneObject* host = world.CreateObject("Captions");
  return *host->AddComponent<Captions>();
}

void Captions::Awake() {
  auto* canvas = gameObject().AddComponent<Canvas>();
  canvas->sortingOrder = kSortingOrder;
  // A dark copy a little down and right, so the line reads over a bright picture too.
  auto make = [&](const char* name, glm::vec2 offset, Color color) {
    SceneObject* line = world().CreateObject(name, &transform());
    auto* rt = line->AddComponent<RectTransform>();
    // Across the lower part of the screen, clear of the edge.
    rt->anchorMin = {0.1f, 0.0f};
    rt->anchorMax = {0.9f, 0.0f};
    rt->pivot = {0.5f, 0.0f};
    rt->anchoredPosition = glm::vec2(0.0f, 40.0f) + offset;
    rt->sizeDelta = {0.0f, 80.0f};
    auto* text = line->AddComponent<Text>();
    text->fontSize = kFontSize;
    text->alignment = Alignment::LowerCenter;
    text->color = color;
    return text;
  };
  shadow_ = make("CaptionShadow", {2.0f, -2.0f}, {0.0f, 0.0f, 0.0f, 0.85f});
  label_ = make("CaptionLine", {0.0f, 0.0f}, Color::White());
}

void Captions::Show(std::string line, float seconds) {
  caption_ = std::move(line);
  captionLeft_ = seconds;
  Refresh();
}

const std::string& Captions::shown() const {
  // The result is a reference, so without a label it needs a string that outlives the call.
  static const std::string kNothing;
  return label_ ? label_->text : kNothing;
}

void Captions::Update() {
  if (captionLeft_ > 0.0f) {
    // The time runs down even while a film's line covers the caption, so a caption can end without
    // being seen.
    captionLeft_ -= world().clock().deltaTime();
    if (captionLeft_ <= 0.0f) caption_.clear();
  }
  Refresh();
}

void Captions::Refresh() {
  if (!label_) return;
  // The order sets the priority: the preference hides everything, then the film's line goes before
  // the caption. The stored lines are left alone, so turning subtitles back on shows whatever is
  // still current.
  label_->text = !SubtitlesOn(world()) ? std::string() : !filmLine_.empty() ? filmLine_ : caption_;
  if (shadow_) shadow_->text = label_->text;
}

// --- Subtitles ----------------------------------------------------------------------------------

void Subtitles::SetCues(std::vector<SubtitleCue> cues) {
  cues_ = std::move(cues);
  // From here on Update leaves the file alone, even when the player's clip changes.
  given_ = true;
}

VideoPlayer* Subtitles::Player() {
  if (VideoPlayer* set = videoPlayer.get()) return set;
  return GetComponent<VideoPlayer>();
}

void Subtitles::LoadFor(const VideoClip* clip) {
  // Noted before the early returns, so a clip without subtitles is not looked up on disk again
  // each frame. The pointer is kept just for comparing and is not followed.
  loadedFor_ = clip;
  cues_.clear();
  if (!clip || clip->file().empty()) return;
  const std::filesystem::path file = SubtitleFileFor(clip->file());
  if (!ContentFileExists(file)) return;  // a film without subtitles
  const auto text = ReadContentFile(file);
  if (!text) return;
  std::vector<std::string> errors;
  cues_ = ParseSubRip(*text, errors);
  for (const std::string& e : errors) Log::Warning(file.string() + ": " + e + "; skipped");
}

void Subtitles::Update() {
  VideoPlayer* player = Player();
  if (player && !given_ && player->clip.get() != loadedFor_) LoadFor(player->clip.get());
  const bool showing = player && player->isActiveAndEnabled() && SubtitlesOn(world());
  const SubtitleCue* cue = showing ? CueAt(cues_, player->timeSeconds()) : nullptr;
  Captions* captions = FindCaptions();
  if (!cue && !captions) return;  // nothing to show, nothing to make
  if (!captions) captions = &Captions::In(world());
  // An empty line is passed on between cues too; that is what takes the previous cue off the
  // screen.
  captions->SetFilmLine(cue ? cue->text : std::string());
}

Captions* Subtitles::FindCaptions() {
  if (!captions_ || !captions_->gameObject().activeInHierarchy()) {
    captions_ = Ref<Captions>(world().FindFirst<Captions>());
  }
  return captions_.get();
}

void Subtitles::OnDisable() {
  // A disabled component gets no more updates to clear its line, so the last cue would otherwise
  // stay up.
  if (Captions* captions = world().FindFirst<Captions>()) captions->SetFilmLine({});
}

}  // namespace lw
