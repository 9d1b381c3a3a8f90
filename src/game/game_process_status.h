#pragma once
// What the page learns about the game: the answer of "launch_game" and the payload of the
// event "game-process-status".

#include <cstdint>
#include <optional>
#include <string>

#include "common/json.h"

namespace veldrin::game {

inline constexpr const char* kGameProcessStatusEvent = "game-process-status";
inline constexpr const char* kGameNotMonitored = "The game process could not be monitored.";

struct GameLaunchResult {
  std::uint32_t pid = 0;
  std::string game_version;  // "gameVersion"
};
Json to_json(const GameLaunchResult& result);

struct GameProcessStatus {
  std::string state;  // "STARTED", "EXITED" or "FAILED"
  std::optional<std::uint32_t> pid;
  std::string game_version;
  std::optional<std::int32_t> exit_code;
  std::optional<std::string> error;
};
Json to_json(const GameProcessStatus& status);

}  // namespace veldrin::game
