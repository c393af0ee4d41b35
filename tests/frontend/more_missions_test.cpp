/*
 * Checks the main menu's more-missions panel from the feed text to the store link. Feed text is
 * parsed into MissionStats records, DynamicMissionScreen filters them and fills a container with
 * MissionItem entries, and an entry can be touched once its thumbnail is in. A touch then raises
 * the pop-up of MainMenuController, and accepting it hands the link to the recording link handler.
 * The fixture joins these objects in one World, so a test sets up the web answers, steps frames
 * and then reads the widgets.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "frontend/dynamic_mission_screen.h"
#include "frontend/level_select_manager.h"
#include "frontend/main_menu_controller.h"
#include "frontend/mission_item.h"
#include "frontend/mission_stats.h"
#include "frontend/registration.h"
#include "platform/anim/animator.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/data/scene_loader.h"
#include "platform/media/texture.h"
#include "platform/net/web_client.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/registration.h"
#include "platform/ui/widgets.h"

namespace lw {
namespace {

// A 1x1 PNG.
const unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x04, 0x00, 0x00,
    0x00, 0xb5, 0x1c, 0x0c, 0x02, 0x00, 0x00, 0x00, 0x0b, 0x49, 0x44, 0x41, 0x54, 0x78,
    0xda, 0x63, 0x64, 0x60, 0x00, 0x00, 0x00, 0x06, 0x00, 0x02, 0x30, 0x81, 0xd0, 0x2f,
    0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Five elements give four records: the bare 7 is dropped, while the empty object still counts and
// yields empty members. Numbers become their digits and null becomes empty text, so later code
// compares strings alone.
TEST(MissionFeed, MembersAreReadAsText) {
  std::vector<MissionStats> stats;
  std::string error;
  ASSERT_TRUE(ParseMissionStats(R"([
      {"name": "Dock", "status": true, "bundle_id": "a", "thumbnail_url": "t", "game_link": "g"},
      {"name": "Pier", "status": false},
      {"status": "True", "bundle_id": 12, "game_link": null},
      7,
      {}])",
                                stats, error));
  ASSERT_EQ(stats.size(), 4u) << "an element that is not an object is skipped";
  EXPECT_EQ(stats[0].status, "True") << "a boolean true compares as the text True";
  EXPECT_EQ(stats[0].thumbnail_url, "t");
  EXPECT_EQ(stats[1].status, "False");
  EXPECT_EQ(stats[1].bundle_id, "") << "missing members are empty";
  EXPECT_EQ(stats[2].bundle_id, "12");
  EXPECT_EQ(stats[2].game_link, "");
  EXPECT_EQ(stats[2].name, "");

  // The vector still holds the four records from above on the first round, so the emptiness check
  // shows that a failed parse clears old results. The inputs are a top-level object, plain text,
  // nothing at all and an array cut short.
  for (const char* bad : {R"({"name": "x"})", "hello", "", "[1, 2"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseMissionStats(bad, stats, error));
    EXPECT_TRUE(stats.empty());
  }
}

// The main menu with the level list, its pop-up, and the more-missions panel over a scratch
// content folder; the web client answers from a table (Feed), as in a scenario run.
class MoreMissions : public ::testing::Test {
 protected:
  // The process id in the folder name keeps test programs that run at the same time apart. Tests
  // within one process reuse the path, which works because the destructor removes the folder.
  MoreMissions()
      : root(std::filesystem::temp_directory_path() / ("lw_more_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(root / "templates");
    // The refs are resolved by id inside the template, so the entry can point at its own Button as
    // well as at its children. A child whose id changes must be changed in the fields too.
    std::ofstream(root / "templates/mission_item.json") << R"({ "objects": [ {
      "id": "entry", "name": "Mission",
      "components": [ { "type": "Button" }, { "type": "MissionItem", "fields": {
        "btn_Mission": { "ref": "entry", "component": "Button" },
        "img_MissionSprite": { "ref": "picture", "component": "Image" },
        "txt_LevelCount": { "ref": "count", "component": "Text" },
        "txt_Loading": { "ref": "loading", "component": "Text" },
        "txt_MissionName": { "ref": "name", "component": "Text" } } } ],
      "children": [
        { "id": "picture", "name": "Picture", "components": [ { "type": "Image" } ] },
        { "id": "count", "name": "Count", "components": [ { "type": "Text" } ] },
        { "id": "loading", "name": "Loading", "components": [ { "type": "Text" } ] },
        { "id": "name", "name": "Name", "components": [ { "type": "Text" } ] } ] } ] })";
    std::ofstream(root / "thumb.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(kPng), sizeof kPng);
    // The name says PNG but the bytes do not, so this download succeeds and the decoding fails.
    std::ofstream(root / "not_a_picture.png") << "<html>";

    RegisterUi(registry);
    RegisterFrontend(registry);
    registry.InstallDispatcher(world);
    std::shared_ptr<PreferenceStore> shared(PreferenceStore::OpenInMemory());
    world.AddService(shared);
    links = std::make_shared<RecordingLinkHandler>();
    world.app().SetLinkHandler(links);
    // The feed is compared with this identifier: a record whose bundle_id equals it is the running
    // game itself and is left out.
    world.app().SetIdentifier("com.longwatch.game");
    world.scenes().SetBuildList({"MainMenu"});
    world.scenes().LoadSceneNow("MainMenu");
    loader = ContentLoader::Create(root, registry);

    SceneObject* menuRoot = world.CreateObject("MainMenu");
    // Kept off until the components have their fields, since waking earlier would run them with
    // null widgets. It is switched on at the end of the constructor.
    menuRoot->SetActive(false);
    animator = menuRoot->AddComponent<Animator>();
    for (const char* name : {"idle", "MoreMissionOpen"}) {
      AnimatorState state;
      state.name = name;
      animator->states.push_back(state);
    }
    menu = menuRoot->AddComponent<MainMenuController>();
    menu->tittle = world.CreateObject("PopTitle")->AddComponent<Text>();
    menu->detailText = world.CreateObject("PopText")->AddComponent<Text>();
    menu->AcceptButton = world.CreateObject("Accept")->AddComponent<Button>();
    menu->DenyButton = world.CreateObject("Deny")->AddComponent<Button>();
    world.CreateObject("DenyLabel")->transform().SetParent(&menu->DenyButton->transform());
    levels = menuRoot->AddComponent<LevelSelectManager>();
    // With the flag off no level list is built, so the manager's container and entry template can
    // stay unset here.
    levels->hasLevelSelection = false;
    menuRoot->SetActive(true);
  }
  // The world is shut down while the folder still exists, so its objects are gone before their
  // files are.
  ~MoreMissions() override {
    world.Shutdown();
    std::filesystem::remove_all(root);
  }

  // The panel, with the feed at `link` answered by `answers`.
  DynamicMissionScreen* Make(const std::string& link,
                             std::map<std::string, CannedWebAnswer> answers) {
    // The answers go in before the host is switched on, so they are in place when the screen asks
    // for its link.
    world.GetService<WebClient>().UseCannedAnswers(std::move(answers));
    SceneObject* host = world.CreateObject("MoreMissions");
    host->SetActive(false);
    // Replaced on each call, so Entry looks into the panel made last.
    container = world.CreateObject("Container");
    auto* screen = host->AddComponent<DynamicMissionScreen>();
    screen->link = link;
    std::vector<ContentError> errors;
    screen->itemMissionStats =
        TemplateRef{loader->LoadTemplate("templates/mission_item.json", errors)};
    EXPECT_TRUE(errors.empty());
    screen->pnl_MissionItemsContainer = container;
    host->SetActive(true);
    return screen;
  }
  // The counter gives every feed its own file (feed0.json, feed1.json), so several can be prepared
  // before the first is read. The stream is a temporary that closes at the end of its statement,
  // so the text is on disk when the path is returned.
  std::filesystem::path Feed(const std::string& text) {
    const auto file = root / ("feed" + std::to_string(feeds++) + ".json");
    std::ofstream(file) << text;
    return file;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step();
  }
  // The index counts the entries shown, not the records in the feed, because filtered records get
  // no child.
  MissionItem* Entry(std::size_t i) {
    return container->transform().GetChild(i)->gameObject().GetComponent<MissionItem>();
  }
  static std::string Record(const std::string& name, const std::string& status,
                            const std::string& bundle, const std::string& thumb) {
    return R"({"name": ")" + name + R"(", "status": )" + status + R"(, "bundle_id": ")" + bundle +
           R"(", "thumbnail_url": ")" + thumb + R"(", "game_link": "https://store.test/)" + name +
           R"("})";
  }

  // The world is declared after the registry and is therefore destroyed before it. The raw
  // pointers at the end do not own what they point at and are stale after Shutdown.
  std::filesystem::path root;
  int feeds = 0;
  ComponentRegistry registry;
  World world;
  LogCapture log;
  std::shared_ptr<RecordingLinkHandler> links;
  std::shared_ptr<ContentLoader> loader;
  Animator* animator = nullptr;
  MainMenuController* menu = nullptr;
  LevelSelectManager* levels = nullptr;
  SceneObject* container = nullptr;
};

// Three of the four records fall out: one with status False, one whose text is a lower-case true,
// and one with the game's own bundle id. The fourth is numbered 1, so the count follows the shown
// entries.
TEST_F(MoreMissions, OnlyPublishedEntriesOfOtherGamesAreShownNumberedFromOne) {
  const std::string feed = "[" + Record("Hidden", R"("False")", "com.other", "https://t/1") + "," +
                           Record("LowerCase", R"("true")", "com.other", "https://t/2") + "," +
                           Record("Ourselves", R"("True")", "com.longwatch.game", "https://t/3") +
                           "," + Record("Harbour", R"("True")", "com.other", "https://t/4") + "]";
  // The last number of an answer is its delay in seconds. The feed comes at once and the picture
  // after half a second, which leaves time to look at the loading state.
  Make("https://feed.test/list", {{"https://feed.test/list", {Feed(feed), "", 0.0}},
                                  {"https://t/4", {root / "thumb.png", "", 0.5}}});
  Frames(3);
  ASSERT_EQ(container->transform().childCount(), 1u);
  MissionItem* item = Entry(0);
  EXPECT_EQ(item->txt_LevelCount->text, "1");
  EXPECT_EQ(item->txt_MissionName->text, "Harbour");
  EXPECT_EQ(item->txt_Loading->text, "Loading...");
  EXPECT_FALSE(item->btn_Mission->interactable) << "until its picture is in";
  EXPECT_TRUE(log.Contains("Harbour")) << "the received text goes to the log";

  // Called directly, because the button is not interactable yet and the guard inside OnMission is
  // what is being tested.
  item->OnMission();
  EXPECT_TRUE(menu->tittle->text.empty()) << "a touch before the picture only clicks";

  // At 60 frames a second the first 3 frames are 0.05 s, short of the 0.5 s delay, and 43 frames
  // in all are about 0.72 s, past it.
  Frames(40);
  EXPECT_TRUE(item->sprDownloaded);
  EXPECT_TRUE(item->btn_Mission->interactable);
  EXPECT_FALSE(item->txt_Loading->gameObject().activeSelf());
  // This has to stop the test on failure, because the next line casts the asset to Picture and
  // reads through it.
  ASSERT_TRUE(item->img_MissionSprite->sprite.decoded);
  const auto* picture = static_cast<const Picture*>(item->img_MissionSprite->sprite.asset.get());
  // The sprite covers the whole 1x1 picture and its pivot is the corner, not the centre.
  EXPECT_EQ(picture->rect(), (PixelRect{0, 0, 1, 1}));
  EXPECT_EQ(picture->pivot(), glm::vec2(0.0f, 0.0f));

  // One listed entry is enough for the panel to open in place of the pop-up.
  levels->moreMissionOpen();
  EXPECT_EQ(animator->currentState(), "MoreMissionOpen");
}

TEST_F(MoreMissions, NothingToListGivesTheSorryPopUp) {
  struct Case {
    const char* what;
    CannedWebAnswer answer;
  };
  // Each case reaches the same end by another way: no records, the wrong shape, unreadable text, a
  // failed request, or a record dropped by the filter. For the failure the file is empty and the
  // second member carries the error.
  const Case cases[] = {
      {"an empty list", {Feed("[]"), "", 0.0}},
      {"not an array", {Feed(R"({"missions": []})"), "", 0.0}},
      {"not JSON", {Feed("<html>offline</html>"), "", 0.0}},
      {"a failed download", {{}, "Could not resolve host", 0.0}},
      {"only filtered entries", {Feed("[" + Record("A", "false", "x", "t") + "]"), "", 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Title and state carry over between rounds, so both are reset; otherwise a Sorry from the
    // round before would satisfy the check.
    menu->tittle->text.clear();
    animator->Play("idle");
    DynamicMissionScreen* screen =
        Make("https://feed.test/list", {{"https://feed.test/list", c.answer}});
    Frames(3);
    EXPECT_FALSE(screen->HasMissions());
    levels->moreMissionOpen();
    EXPECT_EQ(menu->tittle->text, "Sorry");
    EXPECT_NE(animator->currentState(), "MoreMissionOpen");
    // Removes this round's screen at once, so the next round has just its own in the world.
    world.DestroyImmediate(&screen->gameObject());
  }
}

// Gone fails while downloading and Junk while decoding. Both keep their place and number, so Fine
// is still the third entry and shows 3.
TEST_F(MoreMissions, AFailedThumbnailLeavesItsEntryLoadingAndTheOthersWork) {
  const std::string feed = "[" + Record("Gone", R"("True")", "a", "https://t/gone") + "," +
                           Record("Junk", "true", "b", "https://t/junk") + "," +
                           Record("Fine", R"("True")", "c", "https://t/fine") + "]";
  Make("https://feed.test/list", {{"https://feed.test/list", {Feed(feed), "", 0.0}},
                                  {"https://t/gone", {{}, "HTTP 404", 0.0}},
                                  {"https://t/junk", {root / "not_a_picture.png", "", 0.0}},
                                  {"https://t/fine", {root / "thumb.png", "", 0.0}}});
  Frames(5);
  ASSERT_EQ(container->transform().childCount(), 3u);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(Entry(i)->txt_MissionName->text);
    EXPECT_FALSE(Entry(i)->sprDownloaded);
    EXPECT_FALSE(Entry(i)->btn_Mission->interactable);
    EXPECT_TRUE(Entry(i)->txt_Loading->gameObject().activeSelf());
    EXPECT_EQ(Entry(i)->txt_Loading->text, "Loading...");
  }
  EXPECT_TRUE(log.Contains("WWW Error: HTTP 404"));
  EXPECT_TRUE(Entry(2)->sprDownloaded);
  EXPECT_EQ(Entry(2)->txt_LevelCount->text, "3");
}

// The container is switched off before the first frame, so the entry is both built and given its
// picture under an inactive parent. Loading must not depend on the entry being active.
TEST_F(MoreMissions, EntriesOfAHiddenPanelStillGetTheirPictures) {
  const std::string feed = "[" + Record("Harbour", R"("True")", "com.other", "https://t/4") + "]";
  Make("https://feed.test/list", {{"https://feed.test/list", {Feed(feed), "", 0.0}},
                                  {"https://t/4", {root / "thumb.png", "", 0.0}}});
  container->SetActive(false);  // the panel is closed while the menu opens
  Frames(5);
  ASSERT_EQ(container->transform().childCount(), 1u);
  EXPECT_TRUE(Entry(0)->sprDownloaded);
  EXPECT_TRUE(Entry(0)->btn_Mission->interactable);
}

TEST_F(MoreMissions, AcceptingOpensTheStoreLinkAndNoOnlyCloses) {
  const std::string feed = "[" + Record("Harbour", R"("True")", "com.other", "https://t/4") + "]";
  Make("https://feed.test/list", {{"https://feed.test/list", {Feed(feed), "", 0.0}},
                                  {"https://t/4", {root / "thumb.png", "", 0.0}}});
  Frames(5);
  MissionItem* item = Entry(0);
  ASSERT_TRUE(item->sprDownloaded);

  item->btn_Mission->Click();
  EXPECT_EQ(menu->tittle->text, "Confirmation");
  EXPECT_EQ(menu->detailText->text, "Would you like to download this mission from app store?");
  menu->DenyButton->Click();
  EXPECT_TRUE(links->opened().empty());

  // The first pop-up was answered with no, so the entry is clicked again to raise a new one.
  item->btn_Mission->Click();
  menu->AcceptButton->Click();
  EXPECT_EQ(links->opened(), std::vector<std::string>{"https://store.test/Harbour"});

  // A link of another kind from the feed is refused even after confirmation.
  item->myStats.game_link = "file:///etc/passwd";
  item->btn_Mission->Click();
  menu->AcceptButton->Click();
  // The count stays at 1 because the handler still holds the https link accepted before.
  EXPECT_EQ(links->opened().size(), 1u);
}

TEST_F(MoreMissions, AFileFeedFillsThePanelWithoutANetwork) {
  std::ofstream(root / "feed.json")
      << "[" + Record("Harbour", "true", "com.other", "file://thumb.png") + "]";
  // No canned answers are installed, which is why Make is not used: the client really reads the
  // files.
  auto& web = world.GetService<WebClient>();
  web.SetFileRoot(root);
  SceneObject* host = world.CreateObject("MoreMissions");
  host->SetActive(false);
  container = world.CreateObject("Container");
  auto* screen = host->AddComponent<DynamicMissionScreen>();
  screen->link = "file://feed.json";
  std::vector<ContentError> errors;
  screen->itemMissionStats =
      TemplateRef{loader->LoadTemplate("templates/mission_item.json", errors)};
  screen->pnl_MissionItemsContainer = container;
  host->SetActive(true);
  // The wait is bounded by real time, not by a number of frames, since the reads may take any
  // number of steps to finish.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The child count is tested first, so Entry(0) is not reached while the container is empty.
  while ((container->transform().childCount() == 0 || !Entry(0)->sprDownloaded) &&
         std::chrono::steady_clock::now() < until) {
    world.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // If the wait ran out with nothing listed, the test stops here before it touches a missing
  // entry.
  ASSERT_EQ(container->transform().childCount(), 1u);
  EXPECT_TRUE(Entry(0)->sprDownloaded);
}

}  // namespace
}  // namespace lw
