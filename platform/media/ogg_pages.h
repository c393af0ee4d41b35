#pragma once

// Reading an Ogg file page by page, shared by the film's picture and sound decoders.

#include <cstdint>

#include <ogg/ogg.h>

namespace lw {

class ByteSource;

namespace ogg {

// Feeds the next chunk of `source` from `offset` to the page splitter; false when it has no more.
bool Feed(ByteSource& source, ogg_sync_state& sync, std::uint64_t& offset);

// The next page whose CRC holds; bytes that are not one are skipped. False at the end.
bool NextRawPage(ByteSource& source, ogg_sync_state& sync, std::uint64_t& offset, ogg_page& page);

}  // namespace ogg
}  // namespace lw
