/*
 * Turns one print job at a time into a PDF written beside its final name and renamed to it once
 * finished. BeginDoc opens the canvas, NewPage hands it out for each page, and EndDoc finishes and
 * renames. A document still open at the next BeginDoc or at destruction is dropped together with
 * its temporary file.
 */
#include "platform/ui/cairo/pdf_print_target.h"

#include <system_error>
#include <utility>

#include "platform/ui/cairo/cairo_canvas.h"
#include "platform/wide_path.h"

namespace cv7 {

WideString PdfFileNameForTitle(WideView title) {
  constexpr std::size_t kMostUnits = 120;
  WideString name(title.substr(0, kMostUnits));
  for (char16_t& c : name)
    if (c < 0x20 || c == 0x7F || c == u'/') c = u'_';
  // Runs after the loop, so "../a" becomes ".._a", then "_._a", and ends as "_._a.pdf".
  if (!name.empty() && name.front() == u'.') name.front() = u'_';
  if (name.empty()) name = u"print";
  return name + u".pdf";
}

TPdfPrintTarget::TPdfPrintTarget(std::filesystem::path folder) : folder_(std::move(folder)) {}

TPdfPrintTarget::~TPdfPrintTarget() { Abandon(); }

void TPdfPrintTarget::Abandon() {
  if (!canvas_) return;
  canvas_.reset();
  std::error_code ec;
  std::filesystem::remove(temp_, ec);
}

bool TPdfPrintTarget::BeginDoc(WideView title, std::int32_t width, std::int32_t height, std::int32_t ppi) {
  Abandon();
  if (width < 1 || height < 1 || ppi < 1) return false;
  file_ = folder_ / PathFromWide(PdfFileNameForTitle(title));
  temp_ = file_;
  temp_ += ".cv7print";
  // At 600 pixels per inch a pixel is 0.12 points, so 4960 pixels give 595.2 points.
  canvas_ = TCairoCanvas::ForPdf(temp_, width, height, 72.0 / ppi);
  page_shown_ = false;
  return canvas_ != nullptr;
}

TCanvas* TPdfPrintTarget::NewPage() {
  if (!canvas_) return nullptr;
  // The first page is open from the start, so a page ends only when another is asked for.
  if (page_shown_) canvas_->ShowPage();
  page_shown_ = true;
  return canvas_.get();
}

bool TPdfPrintTarget::EndDoc() {
  if (!canvas_) return false;
  const bool written = canvas_->Finish();
  canvas_.reset();
  std::error_code ec;
  if (written) std::filesystem::rename(temp_, file_, ec);
  if (!written || ec) {
    std::filesystem::remove(temp_, ec);
    return false;
  }
  return true;
}

WideString TPdfPrintTarget::PrinterName(WideView title) const { return PdfFileNameForTitle(title); }

TPrintTargetFactory InstallPdfPrintTarget(std::filesystem::path folder) {
  return SetPrintTargetFactory([folder = std::move(folder)]() -> std::unique_ptr<IPrintTarget> {
    return std::make_unique<TPdfPrintTarget>(folder);
  });
}

}  // namespace cv7
