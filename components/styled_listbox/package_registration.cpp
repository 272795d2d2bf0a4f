// The classes this package offers a host, registered on the page
// "Samples" while the package is loaded: the pager, the styled list boxes
// and containers (in the order their unit lists them), the colour pickers
// and the folder chooser.
#include "components/styled_listbox/colour_list_boxes_and_combos.h"
#include "components/styled_listbox/file_folder_open_dlg_u.h"
#include "components/styled_listbox/my_styled_tms_components.h"
#include "components/styled_listbox/my_tms_adv_office_pager_u.h"
#include "platform/ui/component_registry.h"

namespace cv7 {
namespace {

const TComponentRegistrar kRegistered{
    u"CV7StyledListboxPack",
    u"Samples",
    {
        {u"TCVAdvOfficePager", FactoryOf<TCVAdvOfficePager>()},
        {u"TTransparentContainingGroup", FactoryOf<TTransparentContainingGroup>()},
        {u"TContainBox", FactoryOf<TContainBox>()},
        {u"TMyAdvTreeView", FactoryOf<TMyAdvTreeView>()},
        {u"TStyledColumnListbox", FactoryOf<TStyledColumnListbox>()},
        {u"TStyledListbox", FactoryOf<TStyledListbox>()},
        {u"TStyledListboxOwnerDrawnFixed", FactoryOf<TStyledListboxOwnerDrawnFixed>()},
        {u"TColourSharingListbox", FactoryOf<TColourSharingListbox>()},
        {u"TColourSharingCombo", FactoryOf<TColourSharingCombo>()},
        {u"TMyOpenFolderDialog", FactoryOf<TMyOpenFolderDialog>()},
    }};

}  // namespace
}  // namespace cv7
