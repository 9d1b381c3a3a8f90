/*
 * Serializes the launch answer and each process-status payload into JSON objects for the page
 * under camel-case keys; the status's optional pid, exit code and error go through json_or_null.
 */
#include "game/game_process_status.h"

namespace veldrin::game {

Json to_json(const GameLaunchResult& result) {
  Json value = Json::object();
  value["pid"] = result.pid;
  value["gameVersion"] = result.game_version;
  return value;
}

Json to_json(const GameProcessStatus& status) {
  Json value = Json::object();
  value["state"] = status.state;
  value["pid"] = json_or_null(status.pid);
  value["gameVersion"] = status.game_version;
  value["exitCode"] = json_or_null(status.exit_code);
  value["error"] = json_or_null(status.error);
  return value;
}

}  // namespace veldrin::game
