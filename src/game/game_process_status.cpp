#include "game/game_process_status.h"

namespace veldrin::game {

namespace {

template <class T>
Json or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

Json to_json(const GameLaunchResult& result) {
  Json value = Json::object();
  value["pid"] = result.pid;
  value["gameVersion"] = result.game_version;
  return value;
}

Json to_json(const GameProcessStatus& status) {
  Json value = Json::object();
  value["state"] = status.state;
  value["pid"] = or_null(status.pid);
  value["gameVersion"] = status.game_version;
  value["exitCode"] = or_null(status.exit_code);
  value["error"] = or_null(status.error);
  return value;
}

}  // namespace veldrin::game
