/*
 * Checks sorting of a column list box by text or by number, in both directions, and that a plain
 * list box or a null pointer is refused with false.
 */
#include <gtest/gtest.h>

#include "components/styled_listbox/my_styled_tms_components.h"
#include "suite/general/my_types.h"
#include "text_input/work_derived.h"

namespace cv7 {
namespace {

TEST(SortLemmaListShowing, SortsAColumnListBoxByNameOrNumberAndNothingElse) {
  SetCurrentTool(tool_wordlist);
  TCorvantisholder holder({}, {}, {}, textsett_rec32{}, false, false, nullptr, nullptr);
  TForm form(nullptr, u"F");
  TStyledColumnListbox& box = form.Create<TStyledColumnListbox>(u"Lemmas");
  box.Items = ItemsFromTexts({u"b.txt\t3", u"A.txt\t10", u"a.txt\t3", u"c.txt\tx"});
  EXPECT_TRUE(holder.SortLemmaListShowing(&box, 0, true));
  EXPECT_EQ(ItemTexts(box.Items), (std::vector<WideString>{u"A.txt\t10", u"a.txt\t3", u"b.txt\t3", u"c.txt\tx"}));
  // A column with numbers sorts by value, so 10 stands above 3, and text that is no number ranks
  // below them all.
  EXPECT_TRUE(holder.SortLemmaListShowing(&box, 1, false));
  EXPECT_EQ(ItemTexts(box.Items), (std::vector<WideString>{u"A.txt\t10", u"a.txt\t3", u"b.txt\t3", u"c.txt\tx"}));
  // Equal numbers keep a.txt before b.txt in both directions, so ascending is not simply the
  // descending order reversed.
  EXPECT_TRUE(holder.SortLemmaListShowing(&box, 1, true));
  EXPECT_EQ(ItemTexts(box.Items), (std::vector<WideString>{u"c.txt\tx", u"a.txt\t3", u"b.txt\t3", u"A.txt\t10"}));

  TStyledListbox& plain = form.Create<TStyledListbox>(u"Plain");
  plain.Items = ItemsFromTexts({u"b\t1", u"a\t2"});
  EXPECT_FALSE(holder.SortLemmaListShowing(&plain, 0, true));
  EXPECT_EQ(plain.Items[0].text, u"b\t1");
  EXPECT_FALSE(holder.SortLemmaListShowing(nullptr, 0, true));
}

}  // namespace
}  // namespace cv7
