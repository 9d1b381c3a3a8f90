#pragma once
// "launcher_health": the constant answer that the native side is up.

#include "common/json.h"

namespace veldrin::commands {

// {"native_services_ready":true,"phase":1}
inline Json launcher_health() {
  Json health = Json::object();
  health["native_services_ready"] = true;
  health["phase"] = 1;
  return health;
}

}  // namespace veldrin::commands
