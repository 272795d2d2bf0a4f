// The print target of a machine without printers: each printed document
// becomes a PDF file in one folder, named after the document's title, its
// pages of the size and resolution the printing code asks for. A document
// is written under a temporary name and put in place only when it is
// complete, so a failed print never replaces an earlier file of that name.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/ui/ui_services.h"

namespace cv7 {

class TCairoCanvas;

class TPdfPrintTarget : public IPrintTarget {
 public:
  explicit TPdfPrintTarget(std::filesystem::path folder);
  ~TPdfPrintTarget() override;

  // False for a page of no pixels, a resolution below 1 or a file that
  // cannot be made in the folder.
  bool BeginDoc(WideView title, std::int32_t width, std::int32_t height, std::int32_t ppi) override;
  TCanvas* NewPage() override;
  // False when the document could not be written; the temporary file is
  // removed then.
  bool EndDoc() override;
  // The file a document of that title becomes (PdfFileNameForTitle).
  WideString PrinterName(WideView title) const override;

  // The file of the last document begun (whether or not it was finished).
  const std::filesystem::path& File() const { return file_; }

 private:
  void Abandon();

  std::filesystem::path folder_;
  std::filesystem::path file_;
  std::filesystem::path temp_;
  std::unique_ptr<TCairoCanvas> canvas_;
  bool page_shown_ = false;
};

// The file name a title gives: the title with '/', control characters and
// a leading '.' replaced by '_', cut to 120 units, "print" when empty; then
// ".pdf". A title can never name a file outside the folder.
WideString PdfFileNameForTitle(WideView title);

// Makes print targets TPdfPrintTarget(folder); answers the factory it
// replaces.
TPrintTargetFactory InstallPdfPrintTarget(std::filesystem::path folder);

}  // namespace cv7
