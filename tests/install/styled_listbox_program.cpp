// A C++ program built against an installation: it makes a styled list box
// through the component registry by the class name its package registers,
// fills it, paints it and saves the picture as PNG.
//   styled_listbox_program PICTURE.png
#include <cstdio>
#include <filesystem>

#include "components/styled_listbox/my_styled_tms_components.h"
#include "platform/ui/cairo/cairo_canvas.h"
#include "platform/ui/component_registry.h"
#include "platform/ui/controls.h"

// Under the sanitizer build's leak checker: fontconfig keeps its
// configuration for the life of the process, on purpose.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: styled_listbox_program PICTURE.png\n");
    return 2;
  }
  cv7::TForm form(nullptr, u"Form");
  auto* box = dynamic_cast<cv7::TStyledListbox*>(cv7::CreateComponentByName(u"TStyledListbox", form, u"Box"));
  if (!box) {
    std::fprintf(stderr, "no TStyledListbox is registered\n");
    return 1;
  }
  box->Items = cv7::ItemsFromTexts({u"alpha", u"beta", u"1234"});
  box->SetBounds(0, 0, 160, 80);
  auto canvas = cv7::TCairoCanvas::ForImage(box->ClientWidth(), box->ClientHeight());
  box->PaintTo(*canvas);
  // Text was drawn: some pixel differs from the box's background.
  const cv7::TBitmap picture = canvas->CopyToBitmap(box->ClientRect());
  int inked = 0;
  for (std::int32_t y = 0; y < picture.Height(); ++y)
    for (std::int32_t x = 0; x < picture.Width(); ++x) inked += picture.PixelColour(x, y) != box->Color;
  const bool saved = inked != 0 && canvas->SavePng(std::filesystem::path(argv[1]));
  // The font caches go with the last canvas, so a leak checker sees none.
  canvas.reset();
  cv7::ReleaseCairoCanvasCaches();
  if (!saved) {
    std::fprintf(stderr, "the picture was not drawn or not saved\n");
    return 1;
  }
  std::size_t on_samples = 0;
  for (const cv7::TRegisteredComponent& c : cv7::ComponentsOnPage(u"Samples"))
    on_samples += c.package == u"CV7StyledListboxPack";
  std::printf("TStyledListbox with %zu items; %zu classes of the package on Samples\n", box->Items.size(),
              on_samples);
  return 0;
}
