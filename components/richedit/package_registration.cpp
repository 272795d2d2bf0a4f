// The classes this package offers a host, registered on the page
// "Samples" while the package is loaded: the rich edit with links and the
// source-text viewer.
#include "components/richedit/rich_edit_with_links_u.h"
#include "components/richedit/richedit_source_text_u.h"
#include "platform/ui/component_registry.h"

namespace cv7 {
namespace {

const TComponentRegistrar kRegistered{u"CV7RicheditPack",
                                      u"Samples",
                                      {
                                          {u"TRichEditWithLinks", FactoryOf<TRichEditWithLinks>()},
                                          {u"TSourceTextRichEdit", FactoryOf<TSourceTextRichEdit>()},
                                      }};

}  // namespace
}  // namespace cv7
