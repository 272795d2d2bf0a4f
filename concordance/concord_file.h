// The concordance file (".cnc"): the tag-file tags a concordance keeps with
// its lines, and the saved-tags block that carries them. The holder's own
// save and read of the whole file (T_WholeConcordHolder::SaveToStream and
// ReadWholeFromStream, concord_file.cpp) write and read the blocks below
// behind the common list-file header; docs/FORMATS.md ("Concordance file")
// gives the layout.
//
//   3   settings record, 2580 bytes          9   the lines
//   4   texts with lines                     10  texts without lines (line
//   5   notes                                    list version above 14)
//   6   text settings, 3028 bytes            11..15 clusters, collocates,
//   7   saved tags (below)                       plot, patterns, timeline,
//   8   search words (settings byte 1763)        each when computed
//
// Saved-tags block: int32 2147483647, int32 count, int32 version (at least
// 1), then per tag its 84-byte stored record, tag and description as
// AStrings and one colouring byte. An older block starts with the count
// (version 0) and carries 12-byte records.
//
// Safety: every count is checked against the bytes left before anything is
// read; a failed read leaves the tags it was given as they were.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/stream.h"
#include "text_input/my_tag_swap_lists.h"

namespace cv7 {

// A tag-file tag saved with a concordance.
struct TVisibleTagRec {
  TStoredTagRec stored;
  bool sem_colorir = false;
  friend bool operator==(const TVisibleTagRec&, const TVisibleTagRec&) = default;
};

inline constexpr std::int32_t kSavedTagsMarker = 2147483647;

// Writes the saved-tags block in the newest form with the given version
// (raised to 1). Exceptions from the stream pass to the caller.
void WriteSavedTagsBlock(TStream& stream, const std::vector<TVisibleTagRec>& tags, std::int32_t version);

// What a saved-tags block held: the tags with a tag text (empty ones are
// skipped), the block's version (0 for the oldest form) and whether some
// tag has colours other than the style's default tag colours.
struct TSavedTagsBlock {
  std::vector<TVisibleTagRec> tags;
  std::int32_t version = 0;
  bool has_colour_tags = false;
};
// False on a short or damaged block (out is then left as it was); never
// raises.
bool ReadSavedTagsBlock(TStream& stream, TSavedTagsBlock& out);

}  // namespace cv7
