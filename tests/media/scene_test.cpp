/*
 * Loads whole scenes from JSON in a temporary directory and checks what reaches the media
 * components. The fixture registers the component types, joins the loader to the world and writes
 * the media files; each test then adds its own scene file and loads it by name. The good scene is
 * followed through field values, playback and writing back to JSON, while the bad one is judged by
 * the problems it logs.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/data/registry.h"
#include "platform/data/scene_loader.h"
#include "platform/media/audio.h"
#include "platform/media/registration.h"
#include "platform/media/texture.h"
#include "platform/media/video.h"
#include "tests/media/media_fixtures.h"

namespace lw {
namespace {

using test::Bytes;

// A component with one field for each kind of visual asset reference, plus a counter that shows
// how often the film's event arrived.
class Screen : public Component {
 public:
  PicturePtr icon;
  TexturePtr poster;
  Material material;
  int filmsEnded = 0;
  void FilmEnded() { ++filmsEnded; }
};

class MediaSceneTest : public ::testing::Test {
 protected:
  MediaSceneTest() {
    RegisterMedia(registry);
    // The names given here are the ones scene files use for the type, its fields and the method an
    // event binding calls.
    registry.Register<Screen>("Screen")
        .Field("icon", &Screen::icon)
        .Field("poster", &Screen::poster)
        .Field("material", &Screen::material)
        .Op("FilmEnded", &Screen::FilmEnded);
    registry.InstallDispatcher(world);
    loader = ContentLoader::Create(dir.root(), registry);
    world.scenes().SetSource(loader);
    // Only names are listed here; each test writes its scenes/<name>.json before loading it.
    world.scenes().SetBuildList({"Main", "Bad"});

    // 16000 frames at 8000 a second make the 2 s clip length expected below.
    dir.Write("sfx/alarm.wav", test::MakeWav(8000, 1, 16, 16000));
    dir.Write("films/intro.ogv", test::MakeTheora({}, 30 << 6));  // 30 frames at 30 a second
    dir.Write("ui/icon.png", test::MakePng(8, 4, Bytes(8 * 4 * 4, 255)));
    // The side file narrows the picture to the left half of the 8 by 4 image.
    dir.Write("ui/icon.png.json", R"({"rect": [0, 0, 4, 4]})");
    // Forty equal bytes carry no PNG or JPEG signature, so the file exists but cannot be read as
    // an image.
    dir.Write("ui/broken.png", Bytes(40, 7));
  }

  // Members are destroyed in reverse order, so the world goes before the registry and the
  // directory it was set up with.
  test::TempDir dir;
  ComponentRegistry registry;
  World world;
  std::shared_ptr<ContentLoader> loader;
};

TEST_F(MediaSceneTest, AssetFieldsAndTheLoopPointBindingComeFromSceneData) {
  // The binding finds its target by "id" ("tv"), while the test looks objects up by "name" ("TV").
  dir.Write("scenes/Main.json", R"({ "objects": [
    { "id": "speaker", "name": "Speaker", "components": [
      { "type": "AudioSource", "fields": { "clip": {"clip": "sfx/alarm.wav"}, "loop": true,
                                           "volume": 0.5 } } ] },
    { "id": "tv", "name": "TV", "components": [
      { "type": "VideoPlayer", "fields": { "clip": {"video": "films/intro.ogv"},
          "loopPointReached": [ { "target": "tv", "component": "Screen", "method": "FilmEnded" } ] } },
      { "type": "Screen", "fields": { "icon": {"picture": "ui/icon.png"},
          "poster": {"texture": "ui/icon.png"},
          "material": { "color": [1, 0, 0], "texture": {"texture": "ui/icon.png"},
                        "normalMap": {"texture": "ui/icon.png"}, "textureScale": 0.25,
                        "emission": "#00FF00", "emissionEnabled": true } } } ] },
    { "name": "Camera", "components": [ { "type": "AudioListener" } ] } ] })");
  ASSERT_TRUE(world.scenes().LoadSceneNow("Main"));

  auto* speaker = world.FindByName("Speaker")->GetComponent<AudioSource>();
  ASSERT_TRUE(speaker->clip);
  EXPECT_FLOAT_EQ(speaker->clip->length(), 2.0f);
  EXPECT_TRUE(speaker->isPlaying());
  // Reading the field gives back the asset reference as the scene wrote it, not the loaded clip.
  EXPECT_EQ(registry.GetField(*speaker, "clip"), Json({{"clip", "sfx/alarm.wav"}}));
  ASSERT_EQ(world.GetService<AudioSystem>().played().size(), 1u);
  EXPECT_EQ(world.GetService<AudioSystem>().played()[0].clip, "alarm");

  auto* screen = world.FindByName("TV")->GetComponent<Screen>();
  EXPECT_EQ(screen->icon->rect(), (PixelRect{0, 0, 4, 4}));
  // The picture and the plain texture field name the same file and must share one texture.
  EXPECT_EQ(screen->poster, screen->icon->texture());
  EXPECT_EQ(screen->material.mainTexture, screen->poster);
  // The scene gives three colour numbers; the alpha is filled in as 1.
  EXPECT_EQ(screen->material.color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(screen->material.emissionColor, (Color{0, 1, 0, 1}));
  EXPECT_TRUE(screen->material.emissionEnabled);
  EXPECT_EQ(screen->material.normalMap, screen->poster);
  EXPECT_FLOAT_EQ(screen->material.textureScale, 0.25f);
  const Json written = *registry.GetField(*screen, "material");
  EXPECT_EQ(written.at("texture"), Json({{"texture", "ui/icon.png"}}));
  EXPECT_EQ(written.at("normalMap"), Json({{"texture", "ui/icon.png"}}));
  // 0.25 has an exact binary form, so it survives the trip through a float and compares equal.
  EXPECT_EQ(written.at("textureScale"), Json(0.25));

  auto* player = world.FindByName("TV")->GetComponent<VideoPlayer>();
  EXPECT_FLOAT_EQ(player->length(), 1.0f);
  // At 60 steps a second this is 3 s: past the 1 s film, which must report its end just once, and
  // past the 2 s alarm, which still plays only because it loops.
  for (int i = 0; i < 180; ++i) world.Step();
  EXPECT_EQ(screen->filmsEnded, 1);
  EXPECT_EQ(registry.GetField(*player, "isPlaying"), Json(false));
  EXPECT_TRUE(speaker->isPlaying());  // looping
}

TEST_F(MediaSceneTest, BadMediaIsAProblemWithItsPlace) {
  // Each mistake is of a different kind: an unreadable file, missing files, a malformed colour, an
  // unknown member, a negative scale, and a clip field given a video reference.
  dir.Write("scenes/Bad.json", R"({ "objects": [
    { "name": "Wall", "components": [
      { "type": "Screen", "fields": { "poster": {"texture": "ui/broken.png"},
          "icon": {"picture": "ui/missing.png"},
          "material": { "color": "reddish", "shine": 1, "textureScale": -2,
                        "normalMap": {"texture": "ui/missing.png"} } } },
      { "type": "AudioSource", "fields": { "clip": {"video": "sfx/alarm.wav"} } } ] } ] })");
  // Has to exist before the load, since the problems are logged during it.
  LogCapture log;
  EXPECT_FALSE(world.scenes().LoadSceneNow("Bad"));
  const std::string place = "scenes/Bad.json: objects[0].components[0].fields.";
  EXPECT_TRUE(log.Contains(place + "poster: Texture \"ui/broken.png\": not a PNG or JPEG"));
  EXPECT_TRUE(log.Contains(place + "icon: missing picture \"ui/missing.png\""));
  EXPECT_TRUE(log.Contains(place + "material.color: expected colour"));
  // An unknown member is reported at the material itself, whereas a bad value is reported at its
  // own member.
  EXPECT_TRUE(log.Contains(place + "material: unknown member \"shine\" of material"));
  EXPECT_TRUE(log.Contains(place + "material.textureScale: expected 0 (mesh coordinates)"));
  EXPECT_TRUE(log.Contains(place + "material.normalMap: missing texture \"ui/missing.png\""));
  EXPECT_TRUE(log.Contains("objects[0].components[1].fields.clip: expected clip"));
  // One from each of the seven checks above: six in the Screen and one in the AudioSource. Loading
  // goes on past the first problem, so a single run reports them all.
  EXPECT_TRUE(log.Contains("Scene 'Bad' has 7 problems"));
}

}  // namespace
}  // namespace lw
