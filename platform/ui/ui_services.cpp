/*
 * Keeps the replaceable desktop services in one function-local static, which the getters, setters
 * and print helpers below share without a lock. The clipboard, picker and screen slots are filled
 * from the start and get a default again when set to null, so their getters dereference without a
 * check. The measuring canvas, print factory and yield hook may be empty, and the code that uses
 * them here allows for that. Except for the printer index, a setter hands back the previous value,
 * so a caller can reinstall it later.
 */
#include "platform/ui/ui_services.h"

#include "platform/log_sink.h"

namespace cv7 {

namespace {

class TMemoryClipboard : public IClipboard {
 public:
  void SetText(WideView text) override {
    // Clearing first drops a picture too: after SetText, GetPicture answers nullopt, and the other
    // way round.
    Clear();
    text_ = WideString(text);
  }
  // Text set to "" is still a value here; nullopt means that none is held.
  std::optional<WideString> GetText() const override { return text_; }
  void SetPicture(std::string_view svg) override {
    Clear();
    picture_ = std::string(svg);
  }
  std::optional<std::string> GetPicture() const override { return picture_; }
  void Clear() override {
    text_.reset();
    picture_.reset();
  }

 private:
  std::optional<WideString> text_;
  std::optional<std::string> picture_;
};

class THeadlessFolderPicker : public IFolderPicker {
 public:
  WideString Choose(WideView title, WideView /*ok_label*/, WideView suggested) override {
    PlatformLog(u"folder picker (headless, answered \"\"): " + WideString(title) + u" at " + WideString(suggested));
    return {};
  }
};

struct TServices {
  std::unique_ptr<IClipboard> clipboard = std::make_unique<TMemoryClipboard>();
  std::unique_ptr<IFolderPicker> picker = std::make_unique<THeadlessFolderPicker>();
  std::unique_ptr<IScreenInfo> screen = std::make_unique<TFixedScreen>();
  TPrintTargetFactory print_factory;
  std::unique_ptr<TCanvas> measuring;
  std::int32_t printer_index = 0;
  std::function<void()> yield;
};

// Built on the first call, so static initialisers elsewhere can use it in whatever order they run.
TServices& Services() {
  static TServices services;
  return services;
}

template <class T, class Default>
std::unique_ptr<T> Swap(std::unique_ptr<T>& slot, std::unique_ptr<T> replacement) {
  // The old service must leave the slot before the assignment, which would otherwise destroy it
  // instead of returning it.
  std::unique_ptr<T> old = std::move(slot);
  slot = replacement ? std::move(replacement) : std::make_unique<Default>();
  return old;
}

}  // namespace

// After SetClipboard a reference taken earlier refers to the object handed back there, and dies
// with it.
IClipboard& Clipboard() { return *Services().clipboard; }
std::unique_ptr<IClipboard> SetClipboard(std::unique_ptr<IClipboard> clipboard) {
  return Swap<IClipboard, TMemoryClipboard>(Services().clipboard, std::move(clipboard));
}
IFolderPicker& FolderPicker() { return *Services().picker; }
std::unique_ptr<IFolderPicker> SetFolderPicker(std::unique_ptr<IFolderPicker> picker) {
  return Swap<IFolderPicker, THeadlessFolderPicker>(Services().picker, std::move(picker));
}
IScreenInfo& Screen() { return *Services().screen; }
std::unique_ptr<IScreenInfo> SetScreenInfo(std::unique_ptr<IScreenInfo> screen) {
  return Swap<IScreenInfo, TFixedScreen>(Services().screen, std::move(screen));
}

TCanvas* MeasuringCanvas() { return Services().measuring.get(); }

std::unique_ptr<TCanvas> SetMeasuringCanvas(std::unique_ptr<TCanvas> canvas) {
  std::unique_ptr<TCanvas> old = std::move(Services().measuring);
  Services().measuring = std::move(canvas);
  return old;
}

TPrintTargetFactory SetPrintTargetFactory(TPrintTargetFactory factory) {
  TPrintTargetFactory old = std::move(Services().print_factory);
  Services().print_factory = std::move(factory);
  return old;
}

std::unique_ptr<IPrintTarget> NewPrintTarget() {
  return Services().print_factory ? Services().print_factory() : nullptr;
}

// Runs the factory for each call, asks the new target its name without starting a document, and
// destroys it on return.
WideString PrintTargetName(WideView title) {
  const std::unique_ptr<IPrintTarget> target = NewPrintTarget();
  return target ? target->PrinterName(title) : WideString();
}

std::int32_t PrinterIndex() { return Services().printer_index; }
void SetPrinterIndex(std::int32_t index) { Services().printer_index = index; }

WideString TScriptedFolderPicker::Choose(WideView title, WideView ok_label, WideView suggested) {
  // Recorded before the answer is picked, so calls past the end of the script are kept as well.
  asked.push_back({WideString(title), WideString(ok_label), WideString(suggested)});
  return next_ < answers_.size() ? answers_[next_++] : WideString();
}

void ProcessMessages() {
  if (Services().yield) Services().yield();
}

std::function<void()> SetProcessMessagesHook(std::function<void()> hook) {
  std::function<void()> old = std::move(Services().yield);
  Services().yield = std::move(hook);
  return old;
}

}  // namespace cv7
