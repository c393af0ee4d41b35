/*
 * Checks how content is read from disk: the build list, the guard that keeps paths inside the
 * content folder, the caching of JSON documents, and the low-level reading of whole files and of
 * byte ranges. Each test gets a real temporary folder, writes the files it needs and then runs the
 * loader on them. Failures are expected as data, either in a list of ContentError, in an error
 * string or in the captured log, and what was loaded before has to survive them.
 */
#include <array>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/core/log.h"
#include "platform/data/content.h"
#include "platform/data/content_file.h"
#include "platform/data/strings.h"

namespace lw {
namespace {

// Owns a temporary folder for the length of one test. The process id and the test's name are part
// of its path, so tests running side by side in several processes do not share files.
class ContentFolderTest : public ::testing::Test {
 protected:
  ContentFolderTest()
      : root(std::filesystem::temp_directory_path() /
             ("lw_content_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::create_directories(root / "scenes");
  }
  ~ContentFolderTest() override { std::filesystem::remove_all(root); }
  // Replaces the file if it exists; its folder must already be there. The stream is a temporary,
  // so the file is flushed and closed before the function returns and can be read at once.
  void Write(const std::string& relative, const std::string& text) {
    std::ofstream(root / relative) << text;
  }
  std::filesystem::path root;
};

TEST_F(ContentFolderTest, ReadsTheBuildListInOrder) {
  Write("build.json", R"({ "scenes": ["Consent", "MainMenu", "Mission01"] })");
  ContentFolder content(root);
  std::vector<ContentError> errors;
  auto names = content.ReadBuildList(errors);
  ASSERT_TRUE(names) << (errors.empty() ? "" : errors[0].ToString());
  EXPECT_EQ(*names, (std::vector<std::string>{"Consent", "MainMenu", "Mission01"}));
}

TEST_F(ContentFolderTest, BadBuildListsSayWhatIsWrong) {
  // `where` depends on the kind of error: a line and column when the text cannot be parsed, a path
  // such as scenes[1] when one entry is wrong, and empty when the document as a whole has the
  // wrong shape.
  struct Case {
    const char* text;
    const char* where;
    const char* reason;
  };
  // In the first row the second line has 6 characters, so the text ends at column 7. In the last
  // row the object and the list are levels 1 and 2 and the extra brackets start at column 19, so
  // the 127th, at column 145, opens level 129, one over the limit.
  const Case cases[] = {
      {"{ \"scenes\": [\"A\",\n  \"B\" ", "line 2, column 7", "malformed JSON"},
      {R"({ "levels": [] })", "", "expected an object with a \"scenes\" list"},
      {R"({ "scenes": ["A", 3] })", "scenes[1]", "expected a scene name, got 3"},
      {R"({ "scenes": ["A", "A"] })", "scenes[1]", "listed twice"},
      {R"({ "scenes": ["../secret"] })", "scenes[0]", "cannot contain"},
      {"{ \"scenes\": [\"A\",\n 1e999] }", "line 2, column 6", "number overflow"},
      {"{ \"scenes\": [\"A\", [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
       "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[ ] }",
       "line 1, column 145", "nested deeper than 128 levels"},
  };
  for (const Case& c : cases) {
    Write("build.json", c.text);
    // A new ContentFolder for each row, so that nothing read for an earlier row can answer for
    // this one.
    ContentFolder content(root);
    std::vector<ContentError> errors;
    EXPECT_FALSE(content.ReadBuildList(errors)) << c.text;
    ASSERT_EQ(errors.size(), 1u) << c.text;
    EXPECT_EQ(errors[0].file, "build.json");
    EXPECT_EQ(errors[0].where, c.where) << c.text;
    EXPECT_NE(errors[0].reason.find(c.reason), std::string::npos) << errors[0].ToString();
  }
}

TEST_F(ContentFolderTest, PathsStayInsideTheFolder) {
  ContentFolder content(root);
  // Neither file exists here: Resolve judges where a path leads, not whether something is there.
  // The \"..\" in the next path is accepted because the result is still inside the folder.
  EXPECT_TRUE(content.Resolve("templates/soldier.json"));
  EXPECT_TRUE(content.Resolve("templates/../scenes/a.json"));
  std::vector<ContentError> errors;
  EXPECT_FALSE(content.Resolve("../outside.json", &errors));
  // Joining an absolute path to the root with the filesystem library drops the root, so such a
  // path has to be refused as well.
  EXPECT_FALSE(content.Resolve("/etc/passwd", &errors));
  EXPECT_FALSE(content.Resolve("", &errors));
  EXPECT_EQ(errors.size(), 3u);
}

TEST_F(ContentFolderTest, SymbolicLinksCannotLeadOutOfTheFolder) {
  // The path begins with the same text as root's own path, so comparing the two as plain strings
  // would take this folder for a part of root.
  const std::filesystem::path outside = root.string() + "_outside";
  std::filesystem::create_directories(outside);
  std::ofstream(outside / "secret.json") << "{}";
  std::filesystem::create_directories(root / "templates");
  std::ofstream(root / "templates/inside.json") << "{}";
  // Three links: a folder link leading out, a file link leading out from within a real subfolder,
  // and a folder link whose target stays inside.
  std::filesystem::create_directory_symlink(outside, root / "escape");
  std::filesystem::create_symlink(outside / "secret.json", root / "templates/secret.json");
  std::filesystem::create_directory_symlink(root / "templates", root / "alias");

  ContentFolder content(root);
  std::vector<ContentError> errors;
  EXPECT_FALSE(content.Resolve("escape/secret.json", &errors));
  EXPECT_FALSE(content.Resolve("templates/secret.json", &errors));
  // ReadJson applies the same check and adds the third error, although the file behind the link
  // exists and holds valid JSON.
  EXPECT_EQ(content.ReadJson("escape/secret.json", errors), nullptr);
  ASSERT_EQ(errors.size(), 3u);
  for (const ContentError& e : errors) {
    EXPECT_NE(e.reason.find("leaves the content folder"), std::string::npos) << e.ToString();
  }
  EXPECT_TRUE(content.Resolve("alias/inside.json")) << "a link that stays inside is fine";
  EXPECT_TRUE(content.Resolve("templates/not-yet-written.json"));
  // This folder lies beside root, so the fixture's destructor does not remove it.
  std::filesystem::remove_all(outside);
}

TEST_F(ContentFolderTest, MissingFileIsAnErrorAndDocumentsAreCached) {
  ContentFolder content(root);
  std::vector<ContentError> errors;
  EXPECT_EQ(content.ReadJson("scenes/Nowhere.json", errors), nullptr);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].reason.find("not found"), std::string::npos);

  Write("scenes/A.json", R"({"objects": []})");
  auto first = content.ReadJson("scenes/A.json", errors);
  auto second = content.ReadJson("scenes/A.json", errors);
  ASSERT_NE(first, nullptr);
  // Compares the pointers, not the contents: the second read has to hand out the very same
  // document.
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace lw

namespace lw {
namespace {

// Every loader reads through ReadContentFile: a file that is missing, or a folder where the file
// should be, gives each loader's own error and leaves what it had.
TEST_F(ContentFolderTest, AFileThatCannotBeReadGivesTheLoadersOwnErrorAndFallback) {
  struct Case {
    const char* name;
    bool folderInItsPlace;
  };
  for (const Case c : {Case{"missing", false}, Case{"a folder in its place", true}}) {
    SCOPED_TRACE(c.name);
    // Clears what the previous round left. remove_all takes a file, a folder or nothing at all, so
    // both rounds start alike.
    std::filesystem::remove_all(root / "build.json");
    std::filesystem::remove_all(root / "strings");
    std::filesystem::create_directories(root / "strings");
    Write("strings/en.json", R"({"menu.play": "Play"})");
    if (c.folderInItsPlace) {
      std::filesystem::create_directories(root / "build.json");
      std::filesystem::create_directories(root / "strings" / "fr.json");
    }
    // Made anew in each round, so a message logged in the first cannot satisfy the check in the
    // second.
    LogCapture log;

    ContentFolder content(root);
    std::vector<ContentError> errors;
    EXPECT_FALSE(content.ReadBuildList(errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].file, "build.json");
    // A folder in the file's place gives the same reason as a missing file.
    EXPECT_EQ(errors[0].reason, "file not found in " + root.string());

    Strings strings;
    // English is loaded first, and the failed switch to \"fr\" must leave both the language name
    // and the texts as they were.
    ASSERT_TRUE(strings.LoadLanguage(root / "strings", "en"));
    EXPECT_FALSE(strings.LoadLanguage(root / "strings", "fr"));
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "No texts for the language \"fr\", English is shown: "
                             "cannot read " +
                                 (root / "strings" / "fr.json").string()));
    EXPECT_EQ(strings.language(), "en");
    EXPECT_EQ(strings.Get("menu.play"), "Play") << "English is kept";
    std::string error;
    // LoadFile hands its error to the caller; the text is the same one that LoadLanguage puts at
    // the end of its log line.
    EXPECT_FALSE(strings.LoadFile(root / "strings" / "fr.json", error));
    EXPECT_EQ(error, "cannot read " + (root / "strings" / "fr.json").string());
    EXPECT_EQ(strings.Get("menu.play"), "Play");
  }
}

TEST_F(ContentFolderTest, ContentFilesAreReadWholeThroughSdl) {
  // The length is given because the text holds a zero byte: built from the pointer alone, the
  // string would end after \"PNG\".
  const std::string binary("PNG\0\x01\xff\n\r end", 12);
  Write("a.bin", binary);
  Write("empty.txt", "");
  std::filesystem::create_directories(root / "folder");
  struct Case {
    const char* file;
    std::uint64_t maxBytes;
    std::optional<std::string> bytes;
    bool tooBig;
  };
  // The limit is inclusive: the 12-byte file passes with 12 and fails with 11. An empty file is a
  // success with no bytes, which is different from the nullopt of a failed read.
  const Case cases[] = {
      {"a.bin", kMaxContentFileBytes, binary, false},
      {"a.bin", 12, binary, false},
      {"a.bin", 11, std::nullopt, true},
      {"empty.txt", kMaxContentFileBytes, "", false},
      {"missing.json", kMaxContentFileBytes, std::nullopt, false},
      {"folder", kMaxContentFileBytes, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " up to " + std::to_string(c.maxBytes));
    std::string why;
    // Starts as true, so the rows expecting false show that the call writes the flag even when the
    // size is not the problem.
    bool tooBig = true;
    const auto bytes = ReadContentFile(root / c.file, why, c.maxBytes, &tooBig);
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(tooBig, c.tooBig);
    EXPECT_EQ(why.empty(), c.bytes.has_value()) << why;
    EXPECT_EQ(ContentFileExists(root / c.file),
              std::string(c.file) != "missing.json" && std::string(c.file) != "folder");
  }

  LogCapture log;
  // Without a string for the reason, the failure goes to the log, as exactly one error.
  EXPECT_FALSE(ReadContentFile(root / "missing.json"));
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(log.Contains(LogLevel::Error,
                           "Cannot read content file " + (root / "missing.json").string()));

  // Films and sounds are read at any place.
  ContentFileReader reader(root / "a.bin");
  ASSERT_TRUE(reader.isOpen()) << reader.why();
  EXPECT_EQ(reader.size(), binary.size());
  std::array<std::uint8_t, 4> four{};
  // Offset 3 is the zero byte after \"PNG\". Of the 12 bytes, a read of 4 fits up to offset 8;
  // from offset 9 it would end at 13 and is refused as a whole.
  ASSERT_TRUE(reader.ReadAt(3, four));
  EXPECT_EQ(four, (std::array<std::uint8_t, 4>{0, 1, 0xff, '\n'}));
  EXPECT_TRUE(reader.ReadAt(8, four)) << "up to the last byte";
  EXPECT_FALSE(reader.ReadAt(9, four)) << "past the end";
  EXPECT_FALSE(ContentFileReader(root / "missing.json").isOpen());
}

}  // namespace
}  // namespace lw
