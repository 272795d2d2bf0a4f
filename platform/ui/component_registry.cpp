/*
 * Maps class names to factories in one process-wide list, so components can be made from a name
 * alone. TComponentRegistrar adds a group of classes for its own lifetime, and the creation
 * functions look a name up, call its factory and either give the result to an owner or hand it to
 * the caller. Names and pages compare without regard to ASCII case. Failures are logged and
 * answered with null or false. The list has no lock, so callers must not change it from several
 * threads at once.
 */
#include "platform/ui/component_registry.h"

#include <algorithm>
#include <exception>

#include "platform/format.h"
#include "platform/log_sink.h"
#include "platform/unicode.h"

namespace cv7 {
namespace {

struct TRegistry {
  std::vector<TRegisteredComponent> entries;  // registration order
  std::uint64_t next_order = 0;
};

TRegistry& Registry() {
  // Never destroyed: registrars of libraries unloaded at exit still find it.
  static TRegistry* registry = new TRegistry;
  return *registry;
}

// The iterator holds only until the list next changes, since adding or erasing entries can
// invalidate it.
auto FindEntry(WideView class_name) {
  auto& entries = Registry().entries;
  return std::find_if(entries.begin(), entries.end(),
                      [&](const TRegisteredComponent& e) { return SameNameText(e.class_name, class_name); });
}

// Exceptions from a factory end here: they are logged and become null, the same answer as for an
// unknown name.
std::unique_ptr<TComponent> Make(WideView class_name, TComponent* owner, WideView name) {
  const auto it = FindEntry(class_name);
  if (it == Registry().entries.end()) {
    PlatformLog(u"component registry: no class named \"" + WideString(class_name) + u"\"");
    return nullptr;
  }
  try {
    return it->make(owner, name);
  } catch (const std::exception& e) {
    PlatformLog(u"component registry: making \"" + WideString(class_name) + u"\" failed: " +
                Utf8ToUtf16(e.what()));
  } catch (...) {
    PlatformLog(u"component registry: making \"" + WideString(class_name) + u"\" failed");
  }
  return nullptr;
}

}  // namespace

bool RegisterComponentClass(WideView package, WideView page, WideView class_name, TComponentFactory make) {
  if (class_name.empty() || !make) {
    PlatformLog(u"component registry: a class without a name or a factory was refused (package " +
                WideString(package) + u")");
    return false;
  }
  if (FindEntry(class_name) != Registry().entries.end()) {
    PlatformLog(u"component registry: \"" + WideString(class_name) + u"\" of package " + WideString(package) +
                u" is registered already; the first registration stays");
    return false;
  }
  TRegistry& r = Registry();
  // The number only counts up and is not reused after an unregistration, so it still tells the
  // order of registration when entries have gone.
  r.entries.push_back(TRegisteredComponent{WideString(class_name), WideString(page), WideString(package),
                                           r.next_order++, std::move(make)});
  return true;
}

bool UnregisterComponentClass(WideView class_name) {
  const auto it = FindEntry(class_name);
  if (it == Registry().entries.end()) return false;
  Registry().entries.erase(it);
  return true;
}

TComponentRegistrar::TComponentRegistrar(WideView package, WideView page,
                                         std::initializer_list<TComponentClassEntry> entries) {
  // Only accepted names are remembered. A class refused as a duplicate belongs to another
  // registration, and the destructor must not remove that one.
  for (const TComponentClassEntry& e : entries)
    if (RegisterComponentClass(package, page, e.class_name, e.make)) registered_.push_back(e.class_name);
}

TComponentRegistrar::~TComponentRegistrar() {
  for (const WideString& name : registered_) UnregisterComponentClass(name);
}

// Answers copies in registration order, which stay usable when the registry changes later.
std::vector<TRegisteredComponent> ComponentsOnPage(WideView page) {
  std::vector<TRegisteredComponent> out;
  for (const TRegisteredComponent& e : Registry().entries)
    if (SameNameText(e.page, page)) out.push_back(e);
  return out;
}

std::vector<WideString> ComponentPages() {
  std::vector<WideString> pages;
  // Pages come in the order of their first class and in that class's spelling: "Tools", "Grids",
  // "tools" gives "Tools", "Grids".
  for (const TRegisteredComponent& e : Registry().entries)
    if (std::none_of(pages.begin(), pages.end(), [&](const WideString& p) { return SameNameText(p, e.page); }))
      pages.push_back(e.page);
  return pages;
}

bool IsComponentClassRegistered(WideView class_name) { return FindEntry(class_name) != Registry().entries.end(); }

TComponent* CreateComponentByName(WideView class_name, TComponent& owner, WideView name) {
  std::unique_ptr<TComponent> made = Make(class_name, &owner, name);
  if (!made) return nullptr;
  // Adopt takes the component only if the factory passed the owner on; otherwise it is freed there
  // and null is answered.
  TComponent* adopted = owner.Adopt(std::move(made));
  if (!adopted)
    PlatformLog(u"component registry: the factory of \"" + WideString(class_name) + u"\" ignored its owner");
  return adopted;
}

std::unique_ptr<TComponent> NewComponentByName(WideView class_name, WideView name) {
  // With no owner, the component's lifetime rests with the caller through the returned pointer.
  return Make(class_name, nullptr, name);
}

}  // namespace cv7
