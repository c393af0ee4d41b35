/*
 * Runs the content check over a fixture folder full of mistakes, a folder that does not exist and
 * an empty one. The fixture goes through RunContentCheck, whose return value and printed report
 * are examined; the other two read the problem list of CheckContentFolder directly. All of them
 * share the global component registry, filled on first use.
 */
#include "app/content_check.h"

#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/registration.h"
#include "platform/data/registry.h"
#include "tests/support/temp_dir.h"

namespace lw {
namespace {

const ComponentRegistry& CheckRegistry() {
  // Other tests of this program may have registered them already.
  if (!ComponentRegistry::Global().Find("BoxCollider"))
    RegisterAllComponents(ComponentRegistry::Global());
  return ComponentRegistry::Global();
}

// Goes up from the content folder and down into the fixtures. The macro's path must not end in a
// slash, or parent_path would only strip the slash.
const std::filesystem::path kBroken =
    std::filesystem::path(LW_SOURCE_CONTENT_DIR).parent_path() / "tests/fixtures/broken_content";

// Every problem of a broken folder is reported in one go, each with its file and JSON path, and
// the good files beside them pass.
TEST(ContentCheck, ReportsEveryProblemWithItsFileAndPlace) {
  std::ostringstream out;
  EXPECT_EQ(RunContentCheck(kBroken, CheckRegistry(), out), 1);
  const std::string report = out.str();
  // Fragments to search for, not whole lines, in no required order. The closing counts depend on
  // the fixture's files, so adding a scene or template there changes them.
  const char* expected[] = {
      "scenes/Broken.json: objects[0].components[0].type: unknown component type \"BoxColider\"",
      "scenes/Broken.json: objects[0].components[1].fields.size: expected vec3",
      "scenes/Broken.json: objects[1].nmae: unknown key (did you mean name?)",
      "scenes/Broken.json: objects[2].components[0].fields.onClick[0]",
      "scenes/Missing.json",
      "templates/two_roots.json: objects: a template holds exactly one root object",
      "templates/hud_unwired.json: objects[0].components[0].fields.Player: required field "
      "\"Player\"",
      "resources/Prefabs/Banner.json: line 1, column",
      "3 scenes, 4 templates checked",
  };
  for (const char* line : expected) {
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n in:\n" << report;
  }
  // A file without problems must not be named at all.
  EXPECT_EQ(report.find("Good.json"), std::string::npos) << report;
  EXPECT_EQ(report.find("good_row.json"), std::string::npos) << report;
}

TEST(ContentCheck, AFolderWithoutContentIsAProblem) {
  test::ScratchDir empty("lw-content-check-test");
  const ContentCheckReport none = CheckContentFolder(empty.path() / "nowhere", CheckRegistry());
  // Asserted, not expected, because the next line reads the first entry.
  ASSERT_EQ(none.problems.size(), 1u);
  EXPECT_NE(none.problems[0].reason.find("not a folder"), std::string::npos);

  const ContentCheckReport noBuildList = CheckContentFolder(empty.path(), CheckRegistry());
  EXPECT_FALSE(noBuildList.ok());
  ASSERT_FALSE(noBuildList.problems.empty());
  EXPECT_EQ(noBuildList.problems[0].file, "build.json");
}

}  // namespace
}  // namespace lw
