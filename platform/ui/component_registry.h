// The component registry: the classes a package offers a host, each by its
// class name with the page it is listed on and the order it was registered
// in, and a factory that makes one.
//
// A package registers its classes when its shared library is loaded, with
// a TComponentRegistrar at namespace scope; the registrar takes them out
// again when the library is unloaded, so no factory outlives its code.
// A host lists a page (ComponentsOnPage) and makes a component by name.
//
// Rules of this unit:
//  1. A class name is registered once: a second registration of the same
//     name (ignoring ASCII case) is refused and logged; the first stays.
//  2. Listing is in registration order; within one registrar that is the
//     order its entries are given in.
//  3. Creating an unknown name, or with a factory that throws, answers null
//     and logs the reason; it never throws.
//  4. Interface thread only, like the rest of the component model.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/base_types.h"
#include "platform/ui/component.h"

namespace cv7 {

using TComponentFactory = std::function<std::unique_ptr<TComponent>(TComponent* owner, WideView name)>;

struct TRegisteredComponent {
  WideString class_name;
  WideString page;
  WideString package;
  std::uint64_t order = 0;
  TComponentFactory make;
};

// A factory for a class whose constructor takes (owner, name).
template <class T>
TComponentFactory FactoryOf() {
  return [](TComponent* owner, WideView name) -> std::unique_ptr<TComponent> {
    return std::make_unique<T>(owner, name);
  };
}

struct TComponentClassEntry {
  WideString class_name;
  TComponentFactory make;
};

// Registers classes on a page for as long as it lives.
class TComponentRegistrar {
 public:
  TComponentRegistrar(WideView package, WideView page, std::initializer_list<TComponentClassEntry> entries);
  ~TComponentRegistrar();
  TComponentRegistrar(const TComponentRegistrar&) = delete;
  TComponentRegistrar& operator=(const TComponentRegistrar&) = delete;
  // The names this registrar holds (refused duplicates are not among them).
  const std::vector<WideString>& Registered() const { return registered_; }

 private:
  std::vector<WideString> registered_;
};

// False (and logged) when the name is empty, the factory is empty or the
// name is taken.
bool RegisterComponentClass(WideView package, WideView page, WideView class_name, TComponentFactory make);
// False when the name is not registered.
bool UnregisterComponentClass(WideView class_name);

// The classes of a page (ASCII case ignored), in registration order.
std::vector<TRegisteredComponent> ComponentsOnPage(WideView page);
// The pages that hold at least one class, in order of their first class.
std::vector<WideString> ComponentPages();
bool IsComponentClassRegistered(WideView class_name);

// A new component of a registered class: owned by owner when one is
// given (the answer points into it), else by the caller. Null for an
// unknown name or a factory that failed.
TComponent* CreateComponentByName(WideView class_name, TComponent& owner, WideView name);
std::unique_ptr<TComponent> NewComponentByName(WideView class_name, WideView name);

}  // namespace cv7
