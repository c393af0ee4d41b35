#include "platform/kits/json/json_reader.h"

#include <exception>

#include <nlohmann/json.hpp>

namespace lw {

namespace {

std::string MemberText(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::string:
      return value.get<std::string>();
    case nlohmann::json::value_t::boolean:
      // The feed's "status" is compared with "True"; a boolean must read the same.
      return value.get<bool>() ? "True" : "False";
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
      return {};
    default:
      // Numbers in their shortest exact form (7, -3, 2.5); nested values as compact JSON.
      return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
}

const char* KindName(const nlohmann::json& value) {
  return value.type_name();
}

}  // namespace

std::vector<TextRecord> ReadRecords(std::string_view text, const std::vector<std::string>& members,
                                    std::vector<std::string>& errors) {
  if (text.size() > kMaxJsonDocumentBytes) {
    errors.push_back("JSON document of " + std::to_string(text.size()) +
                     " bytes refused: the limit is " + std::to_string(kMaxJsonDocumentBytes));
    return {};
  }
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    errors.push_back(std::string("malformed JSON: ") + e.what());
    return {};
  }
  if (!doc.is_array()) {
    errors.push_back(std::string("expected a JSON array of objects, got ") + KindName(doc));
    return {};
  }
  // All or nothing: a feed with a stray element is not trusted in part.
  for (std::size_t i = 0; i < doc.size(); ++i) {
    if (!doc[i].is_object()) {
      errors.push_back("expected a JSON array of objects, element " + std::to_string(i) + " is " +
                       KindName(doc[i]));
      return {};
    }
  }
  std::vector<TextRecord> out;
  out.reserve(doc.size());
  for (const nlohmann::json& element : doc) {
    TextRecord& record = out.emplace_back();
    for (const std::string& name : members) {
      auto it = element.find(name);
      record[name] = it == element.end() ? std::string() : MemberText(*it);
    }
  }
  return out;
}

}  // namespace lw
