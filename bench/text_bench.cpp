#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/render/font.h"

namespace lw {
namespace {

std::unique_ptr<Font> ShippedFont() {
  std::string error;
  return Font::Load(DefaultFontFile(), error);
}

const std::u32string kParagraph = DecodeUtf8(
    "Click the view to take the mouse (Esc gives it back). WASD move, Shift sprint, Space jump, "
    "C crouch. Hold the left button to fire, right button or Z to aim the scope. Привет, "
    "Ελληνικά.");

// What a shown text costs every frame once its words are measured: wrapping and aligning.
void BM_LayOutMeasuredParagraph(benchmark::State& state) {
  auto font = ShippedFont();
  const LineMetrics metrics = font->Metrics(16);
  const UiRect rect{{0, 0}, {500, 200}};
  auto measure = [&](std::u32string_view run) { return font->Measure(run, 16); };
  LayOutText(kParagraph, rect, Alignment::MiddleCenter, metrics, measure);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        LayOutText(kParagraph, rect, Alignment::MiddleCenter, metrics, measure));
  }
}
BENCHMARK(BM_LayOutMeasuredParagraph);

// A line seen for the first time: shaped and rasterised (then kept as a texture).
void BM_RenderLine(benchmark::State& state) {
  auto font = ShippedFont();
  const std::u32string line = DecodeUtf8("Hold the left button to fire, Привет");
  for (auto _ : state)
    benchmark::DoNotOptimize(font->Render(line, static_cast<int>(state.range(0))));
}
BENCHMARK(BM_RenderLine)->Arg(16)->Arg(48);

}  // namespace
}  // namespace lw
