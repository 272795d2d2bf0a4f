/*
 * Writes changes back into the source texts, one concordance line at a time in list order: a set
 * tag in front of the hit, or the hit's words joined. The outer loop supplies what a run shares
 * (one editor, one time stamp, a running count), and the per-line step checks, backs up and then
 * edits. After each insertion the stored byte positions and file sizes of the same text's lines
 * are shifted, so later rows still find their hits whatever the order.
 */
#include <memory>

#include "concordance/concord_filenames.h"
#include "concordance/concord_list.h"
#include "platform/format.h"
#include "platform/wide_path.h"
#include "suite/general/logging_utilities.h"

namespace cv7 {

// Modifying source texts (part of the concordance list: concord_list.h).

bool TConcordanceList::ModifyOneSourceText(std::int32_t row, TModifySourceTexts how, char16_t joiner, WideView initials,
                                           const WideString& stamp, std::int32_t changes, TSourceTextEditor& editor,
                                           std::int64_t& inserted) {
  inserted = 0;
  const TConcordEntryRec& line = Entry(row)->fData;
  const std::int32_t text_row = TextRowOf(line);
  if (text_row < 0) return false;
  const WideString name = FilenameList()->GetFullFilenameOf(text_row, false);
  if (!owner_ || !owner_->IsChosenText(name)) {
    AddToLogFile(u"Not among the chosen texts, left alone: " + name);
    return false;
  }
  const std::filesystem::path file = PathFromWide(name);
  const WideString hit = NodeText(line);
  const std::int64_t at = line.byte_position;
  WideString tag;
  if (how == mst_set) {
    tag = GetACategoryString(row, PredefinedSetColumnNumber());
    if (tag.empty()) return false;
    if (!initials.empty()) tag += u" tid=\"" + WideString(initials) + u"\"";
  } else if (how != mst_search_word || joiner == 0 || hit.find(u' ') == WideString::npos) {
    // Any other kind of change ends here, as does a zero joiner or a hit with no space: "of
    // course" can be joined, "course" cannot.
    return false;
  }
  TEncodedText encoding;
  if (!editor.CheckedHit(file, line.byte_size_of_file, at, hit, Codepage, encoding)) return false;
  // The check comes first so that a rejected line causes no backup, and the backup comes before
  // the first edit.
  if (!editor.BackupSourceTextOnce(file)) return false;
  if (how == mst_search_word) {
    // The length is counted in the text's own encoding because at is a byte offset: "of course" is
    // 9 bytes in UTF-8 but 18 in UTF-16.
    const std::int64_t hit_bytes = static_cast<std::int64_t>(encoding.Encode(hit).size());
    if (!editor.JoinHit(file, at, hit_bytes, encoding, joiner)) return false;
    if (!stamp.empty()) {
      tag = editor.AddModificationRecord(hit, name, initials, stamp, WideString(), at, how);
    } else if (!initials.empty()) {
      // changes counts the lines changed before this one, so with initials AB the first changed
      // line wraps AB0 and the third AB2.
      tag = WrappedAsTag(WideString(initials) + IntToStr(changes));
    }
    if (tag.empty()) return true;
  } else if (!stamp.empty()) {
    // The set tag itself goes into the text, so the returned value is not used here.
    editor.AddModificationRecord(tag, name, initials, stamp, WideString(), at, how);
  }
  inserted = editor.InsertTag(file, tag, at, encoding);
  // A join has already altered the text, so it counts as a change even when no tag bytes went in.
  return inserted > 0 || how == mst_search_word;
}

std::int32_t TConcordanceList::ModifySourceTexts(TModifySourceTexts how, char16_t SW_char, bool initials, bool dated) {
  return ModifySourceTexts(how, SW_char, initials ? WideView(modification_initials) : WideView(), dated, nullptr);
}

std::int32_t TConcordanceList::ModifySourceTexts(TModifySourceTexts how, char16_t joiner, WideView initials, bool dated,
                                                 TSourceTextEditor* editor) {
  if (how == mst_none || how == mst_undo || !FilenameList()) return 0;
  std::unique_ptr<TSourceTextEditor> own;
  if (!editor) {
    own = std::make_unique<TSourceTextEditor>();
    editor = own.get();
  }
  const WideString stamp = dated ? CurrentDateTimeStamp() : WideString();
  std::int32_t changes = 0;
  for (std::int32_t i = 0; i < Count(); ++i) {
    std::int64_t inserted = 0;
    const bool changed = GuardedCall("TConcordanceList.ModifySourceTexts", false, [&] {
      return ModifyOneSourceText(i, how, joiner, initials, stamp, changes, *editor, inserted);
    });
    if (!changed) continue;
    ++changes;
    if (inserted == 0) continue;
    // The text grew: its other hits after the insertion, and this one, move.
    const TConcordEntryRec& done = Entry(i)->fData;
    const std::int32_t text = done.filename_num_original;
    // A copy is needed: the loop below also moves line i, and later comparisons must use the old
    // position. With 10 bytes inserted at 100, this hit goes to 110 and one at 250 to 260, while
    // one at 40 stays; all three get a file size 10 larger.
    const std::uint32_t at = done.byte_position;
    for (std::int32_t j = 0; j < Count(); ++j) {
      TConcordEntryRec& other = Entry(j)->fData;
      if (other.filename_num_original != text) continue;
      if (j == i || other.byte_position > at) other.byte_position += static_cast<std::uint32_t>(inserted);
      other.byte_size_of_file += inserted;
    }
  }
  return changes;
}

}  // namespace cv7
