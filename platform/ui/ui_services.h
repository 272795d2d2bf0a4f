// The desktop services components ask for, each an interface with a
// headless default that a host or a test replaces: the clipboard (text and
// an SVG picture, in memory), print targets (titled pages, a canvas each),
// the folder picker (answers "" and logs) and the screen (96 pixels per
// inch, a work area, scroll bars 17 pixels wide). ProcessMessages is the
// yield a long walk over controls calls; a host installs what it runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/base_types.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_types.h"

namespace cv7 {

class IClipboard {
 public:
  virtual ~IClipboard() = default;
  virtual void SetText(WideView text) = 0;
  virtual std::optional<WideString> GetText() const = 0;
  virtual void SetPicture(std::string_view svg) = 0;
  virtual std::optional<std::string> GetPicture() const = 0;
  virtual void Clear() = 0;
};

class IPrintTarget {
 public:
  virtual ~IPrintTarget() = default;
  // Starts a document of pages width x height pixels at ppi; false when it
  // cannot be made.
  virtual bool BeginDoc(WideView title, std::int32_t width, std::int32_t height, std::int32_t ppi) = 0;
  // The canvas of a new page; null before BeginDoc or after a failure.
  virtual TCanvas* NewPage() = 0;
  // Finishes the document; false when it could not be written.
  virtual bool EndDoc() = 0;
  // The name a user knows this target by, for a document of that title (a
  // print preview's caption shows it); "" when it has none.
  virtual WideString PrinterName(WideView /*title*/) const { return {}; }
};

class IFolderPicker {
 public:
  virtual ~IFolderPicker() = default;
  // The folder chosen, or "" when the user cancelled.
  virtual WideString Choose(WideView title, WideView ok_label, WideView suggested) = 0;
};

class IScreenInfo {
 public:
  virtual ~IScreenInfo() = default;
  virtual std::int32_t PixelsPerInch() const = 0;
  virtual TRect WorkArea() const = 0;
  virtual std::int32_t ScrollBarWidth() const = 0;
};

// The services in use. Setting one answers the one it replaces (null
// restores the default); the services are used on the interface thread only.
IClipboard& Clipboard();
std::unique_ptr<IClipboard> SetClipboard(std::unique_ptr<IClipboard> clipboard);
IFolderPicker& FolderPicker();
std::unique_ptr<IFolderPicker> SetFolderPicker(std::unique_ptr<IFolderPicker> picker);
IScreenInfo& Screen();
std::unique_ptr<IScreenInfo> SetScreenInfo(std::unique_ptr<IScreenInfo> screen);
// The print target factory; with none installed, NewPrintTarget answers null.
using TPrintTargetFactory = std::function<std::unique_ptr<IPrintTarget>()>;
TPrintTargetFactory SetPrintTargetFactory(TPrintTargetFactory factory);
std::unique_ptr<IPrintTarget> NewPrintTarget();
// The name of the target NewPrintTarget makes, for a document of that
// title; "" when there is none.
WideString PrintTargetName(WideView title);
// The printer in use (0 at start): the print dialog may choose another,
// which a host's print target factory may read.
std::int32_t PrinterIndex();
void SetPrinterIndex(std::int32_t index);

// A screen of fixed answers (the default: 96, 0,0-1920x1040, 17).
class TFixedScreen : public IScreenInfo {
 public:
  TFixedScreen(std::int32_t ppi = 96, TRect work_area = Rect(0, 0, 1920, 1040), std::int32_t scroll_bar = 17)
      : ppi_(ppi), work_area_(work_area), scroll_bar_(scroll_bar) {}
  std::int32_t PixelsPerInch() const override { return ppi_; }
  TRect WorkArea() const override { return work_area_; }
  std::int32_t ScrollBarWidth() const override { return scroll_bar_; }

 private:
  std::int32_t ppi_;
  TRect work_area_;
  std::int32_t scroll_bar_;
};

// A folder picker answering from a script, in order ("" once it runs out),
// and keeping what it was asked.
class TScriptedFolderPicker : public IFolderPicker {
 public:
  explicit TScriptedFolderPicker(std::vector<WideString> answers) : answers_(std::move(answers)) {}
  WideString Choose(WideView title, WideView ok_label, WideView suggested) override;
  struct TAsked {
    WideString title, ok_label, suggested;
  };
  std::vector<TAsked> asked;

 private:
  std::vector<WideString> answers_;
  std::size_t next_ = 0;
};

// The canvas a control measures text on when it has no drawing canvas at
// hand (a grid's row heights follow its font): null until a host or a test
// installs one; setting one answers the one it replaces.
TCanvas* MeasuringCanvas();
std::unique_ptr<TCanvas> SetMeasuringCanvas(std::unique_ptr<TCanvas> canvas);

// The yield of long walks over controls: runs the installed hook, if any.
void ProcessMessages();
std::function<void()> SetProcessMessagesHook(std::function<void()> hook);

}  // namespace cv7
