#pragma once
// Where the folder dialog opens: beside the current installation, so that a new location
// for the game is chosen near the old one.

#include <filesystem>
#include <optional>

namespace veldrin::app {

// The folder that holds the recorded installation's folder, when there is a record and that
// folder exists; nothing otherwise (the host then opens the user's home folder). Reads the
// record each time. Any thread.
std::optional<std::filesystem::path> folder_dialog_start();

// The same over a given data folder; for tests.
std::optional<std::filesystem::path> folder_dialog_start(const std::filesystem::path& data_folder);

}  // namespace veldrin::app
