/*
 * Takes Ogg pages from a ByteSource through libogg's sync buffer, reading up to 64 KiB more only
 * when no complete page is buffered. The caller owns the sync state and the offset, which must
 * stay together between calls.
 */
#include "platform/media/ogg_pages.h"

#include <algorithm>
#include <cstddef>
#include <span>

#include "platform/media/probe.h"

namespace lw::ogg {
namespace {
constexpr std::size_t kReadChunk = 64 * 1024;
}  // namespace

bool Feed(ByteSource& source, ogg_sync_state& sync, std::uint64_t& offset) {
  const std::uint64_t size = source.size();
  if (offset >= size) return false;
  const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kReadChunk, size - offset));
  char* buffer = ogg_sync_buffer(&sync, static_cast<long>(count));
  if (!buffer) return false;
  if (!source.ReadAt(offset, std::span(reinterpret_cast<std::uint8_t*>(buffer), count))) {
    return false;
  }
  ogg_sync_wrote(&sync, static_cast<long>(count));
  // Moved on only after a successful read, so a failed one leaves the offset at the bytes still
  // wanted.
  offset += count;
  return true;
}

bool NextRawPage(ByteSource& source, ogg_sync_state& sync, std::uint64_t& offset, ogg_page& page) {
  while (true) {
    const int got = ogg_sync_pageout(&sync, &page);
    if (got == 1) return true;
    // Negative: bytes skipped to find the next page, which may already be buffered.
    if (got == 0 && !Feed(source, sync, offset)) return false;
  }
}

}  // namespace lw::ogg
