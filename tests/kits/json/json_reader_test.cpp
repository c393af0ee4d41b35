/*
 * Feeds JSON text to the record reader and compares both the records and the error list that come
 * back. The reader takes an array of objects and picks out the asked-for members as text, either
 * into generic records or into the fields of a caller's struct. Bad input gives no records and one
 * error message, so a caller can tell it from an empty array, which gives neither.
 */
#include "platform/kits/json/json_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lw::test {
namespace {

const std::vector<std::string> kMembers = {"name", "status", "link"};

TEST(JsonReader, ReadsRecordsOfTextMembers) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<TextRecord> expected;
    const char* errorContains;  // null: no error
  };
  const Case cases[] = {
      {"text members as given",
       R"([{"name": "Dam", "status": "True", "link": "https://x/dam"}])",
       {{{"name", "Dam"}, {"status", "True"}, {"link", "https://x/dam"}}},
       nullptr},
      {"a missing member is empty, an extra one ignored",
       R"([{"name": "Dam", "extra": 1}, {}])",
       {{{"name", "Dam"}, {"status", ""}, {"link", ""}},
        {{"name", ""}, {"status", ""}, {"link", ""}}},
       nullptr},
      {"numbers become their text",
       R"([{"name": 7, "status": -2.5, "link": 1e3}])",
       {{{"name", "7"}, {"status", "-2.5"}, {"link", "1000.0"}}},
       nullptr},
      {"booleans read like the feed's text",
       R"([{"name": true, "status": false}])",
       {{{"name", "True"}, {"status", "False"}, {"link", ""}}},
       nullptr},
      {"null is empty, nested values are their JSON",
       R"([{"name": null, "status": [1, "a"], "link": {"k": 2}}])",
       {{{"name", ""}, {"status", R"([1,"a"])"}, {"link", R"({"k":2})"}}},
       nullptr},
      {"text keeps escapes decoded and UTF-8 intact",
       R"([{"name": "Caf\u00e9 \"Nord\""}])",
       {{{"name", "Caf\xC3\xA9 \"Nord\""}, {"status", ""}, {"link", ""}}},
       nullptr},
      {"array order is kept",
       R"([{"name": "b"}, {"name": "a"}])",
       {{{"name", "b"}, {"status", ""}, {"link", ""}},
        {{"name", "a"}, {"status", ""}, {"link", ""}}},
       nullptr},
      {"an empty array is no records and no error", "[]", {}, nullptr},
      {"an object is not an array", R"({"name": "Dam"})", {}, "got object"},
      {"a bare string is not an array", R"("Dam")", {}, "got string"},
      {"one stray element spoils the lot", R"([{"name": "Dam"}, 3])", {}, "element 1 is number"},
      {"malformed", R"([{"name": "Dam",])", {}, "malformed JSON"},
      {"cut short", R"([{"name": "Da)", {}, "malformed JSON"},
      {"empty text", "", {}, "malformed JSON"},
      {"an error page instead of a feed", "<html>404</html>", {}, "malformed JSON"},
      {"deep nesting is refused, not a stack overflow",
       std::string(100000, '['),
       {},
       "malformed JSON"},
      {"deep but well formed",
       std::string(100000, '[') + std::string(100000, ']'),
       {},
       "element 0 is array"},
  };
  for (const Case& c : cases) {
    // A fresh list for each case, so that the count of errors belongs to this input alone.
    std::vector<std::string> errors;
    const auto records = ReadRecords(c.text, kMembers, errors);
    EXPECT_EQ(records, c.expected) << c.name;
    if (c.errorContains) {
      // The assertion leaves the test when there is no error, because the next line reads the
      // first entry.
      ASSERT_EQ(errors.size(), 1u) << c.name;
      EXPECT_NE(errors[0].find(c.errorContains), std::string::npos) << c.name << ": " << errors[0];
    } else {
      EXPECT_TRUE(errors.empty()) << c.name << ": " << (errors.empty() ? "" : errors[0]);
    }
  }
}

TEST(JsonReader, RefusesDocumentsOverOneMegabyte) {
  // The head is 16 bytes long, so the padding is the limit less 17 and the closing bracket takes
  // the last byte.
  const std::string head = R"([{"name": "Dam"})";
  // Valid JSON padded with whitespace to exactly the limit, then one byte more.
  std::string text = head + std::string(kMaxJsonDocumentBytes - head.size() - 1, ' ') + "]";
  ASSERT_EQ(text.size(), kMaxJsonDocumentBytes);
  std::vector<std::string> errors;
  EXPECT_EQ(ReadRecords(text, {"name"}, errors).size(), 1u) << "at the limit is read";
  EXPECT_TRUE(errors.empty());

  // A leading space is still valid JSON, so size is the only reason left to refuse the text. The
  // records must be empty as well: an oversized document is not read in part.
  text.insert(0, " ");
  const auto records = ReadRecords(text, {"name"}, errors);
  EXPECT_TRUE(records.empty());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("refused"), std::string::npos) << errors[0];
}

// The struct form takes a table from member name to field pointer. A listed field that the input
// lacks becomes empty text, as with the status of Port, while a field outside the table keeps its
// own default.
TEST(JsonReader, FillsTheGamesOwnRecords) {
  struct Mission {
    std::string name;
    std::string status;
    std::string bundle_id;
    std::string untouched = "kept";
  };
  std::vector<std::string> errors;
  const auto missions = ReadRecords<Mission>(
      R"([{"name": "Dam", "status": true, "bundle_id": "com.x.dam"}, {"name": "Port"}])",
      {{"name", &Mission::name}, {"status", &Mission::status}, {"bundle_id", &Mission::bundle_id}},
      errors);
  ASSERT_EQ(missions.size(), 2u);
  EXPECT_EQ(missions[0].name, "Dam");
  EXPECT_EQ(missions[0].status, "True");
  EXPECT_EQ(missions[0].bundle_id, "com.x.dam");
  EXPECT_EQ(missions[0].untouched, "kept");
  EXPECT_EQ(missions[1].status, "");
  EXPECT_TRUE(errors.empty());

  // An object at the top level is an error here as well. The list was still empty after the first
  // call, so its single entry comes from this one.
  EXPECT_TRUE(ReadRecords<Mission>("{}", {{"name", &Mission::name}}, errors).empty());
  EXPECT_EQ(errors.size(), 1u);
}

}  // namespace
}  // namespace lw::test
