// The package's office pager: the kit's pager under the package's own
// class name, so that forms name it as the suite's. It adds no behaviour.
#pragma once

#include "platform/ui/controls.h"

namespace cv7 {

class TCVAdvOfficePager : public TGenericControl {
 public:
  TCVAdvOfficePager(TComponent* owner, WideView name)
      : TGenericControl(owner, name, TComponentKind::OfficePager, /*has_images=*/true) {}
};

}  // namespace cv7
