#pragma once

// Reads downloaded JSON documents (the more-missions feed) into flat records of text members.
//
//   std::vector<std::string> errors;
//   auto rows = ReadRecords(body, {"name", "status", "game_link"}, errors);
//   rows[0].at("status")  // "True" for both "True" and true in the feed
//
// The document must be an array of objects. A member an object lacks reads as "". Text is kept
// as given, numbers become their decimal text, true / false become "True" / "False", null
// becomes "", and a nested array or object becomes its compact JSON text. Anything else (broken
// JSON, another shape, over kMaxJsonDocumentBytes) gives no records and one error; this never
// throws and never logs, so the caller decides what to tell the player.

#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lw {

// Feeds are a few kilobytes; anything this big is not one and is refused unread.
inline constexpr std::size_t kMaxJsonDocumentBytes = 1024 * 1024;

using TextRecord = std::map<std::string, std::string, std::less<>>;

// One record per element of the array, with exactly the listed members as keys.
std::vector<TextRecord> ReadRecords(std::string_view text, const std::vector<std::string>& members,
                                    std::vector<std::string>& errors);

// A member of the document read into a text field of R.
template <class R>
struct TextMember {
  std::string name;
  std::string R::*field;
};

// The same, straight into records of the game:
//   ReadRecords<MissionStats>(body, {{"name", &MissionStats::name}, ...}, errors)
// Fields not listed keep R's defaults.
template <class R>
std::vector<R> ReadRecords(std::string_view text, std::initializer_list<TextMember<R>> members,
                           std::vector<std::string>& errors) {
  std::vector<std::string> names;
  names.reserve(members.size());
  for (const TextMember<R>& m : members) names.push_back(m.name);
  std::vector<R> out;
  for (TextRecord& row : ReadRecords(text, names, errors)) {
    R& record = out.emplace_back();
    for (const TextMember<R>& m : members) record.*(m.field) = std::move(row[m.name]);
  }
  return out;
}

}  // namespace lw
