/*
 * Checks that the two viewers of the rich edit package are registered on the "Samples" page, and
 * that the registry can create each one from its class name alone.
 */
#include <gtest/gtest.h>

#include "components/richedit/rich_edit_with_links_u.h"
#include "components/richedit/richedit_source_text_u.h"
#include "platform/ui/component_registry.h"
#include "platform/ui/controls.h"

namespace cv7 {
namespace {

TEST(RicheditPackRegistration, SamplesListsBothViewersAndEachIsMadeByName) {
  std::vector<WideString> names;
  // The page is filtered by package, so components registered there by other packages do not
  // disturb the expected list.
  for (const TRegisteredComponent& c : ComponentsOnPage(u"Samples"))
    if (c.package == u"CV7RicheditPack") names.push_back(c.class_name);
  EXPECT_EQ(names, (std::vector<WideString>{u"TRichEditWithLinks", u"TSourceTextRichEdit"}));

  TForm form(nullptr, u"Form");
  TComponent* links = CreateComponentByName(u"TRichEditWithLinks", form, u"Links");
  TComponent* viewer = CreateComponentByName(u"TSourceTextRichEdit", form, u"Viewer");
  EXPECT_NE(dynamic_cast<TRichEditWithLinks*>(links), nullptr);
  EXPECT_NE(dynamic_cast<TSourceTextRichEdit*>(viewer), nullptr);
  EXPECT_EQ(form.FindComponent(u"Viewer"), viewer);
}

}  // namespace
}  // namespace cv7
