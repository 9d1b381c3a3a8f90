#pragma once
// Managed state by type: filled while the application is configured, read-only once the
// event loop runs, so lookups need no lock.

#include <memory>
#include <typeindex>
#include <unordered_map>

#include "common/fatal.h"

namespace veldrin::host {

class ManagedStates {
 public:
  template <class T>
  void add(std::shared_ptr<T> state) {
    if (!states_.emplace(std::type_index(typeid(T)), std::move(state)).second) {
      fatal_error("state for this type is already managed");
    }
  }

  template <class T>
  std::shared_ptr<T> get() const {
    auto found = states_.find(std::type_index(typeid(T)));
    if (found == states_.end()) fatal_error("state not managed for a requested type");
    return std::static_pointer_cast<T>(found->second);
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace veldrin::host
