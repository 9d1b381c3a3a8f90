#pragma once
// A game folder in use. The launcher that starts a game holds a shared lock on the game's
// folder itself until the game has ended; a repair takes the lock exclusively, without
// waiting, for as long as it swaps the folder, so no launcher's repair replaces a folder that
// any launcher's game runs from, and no game starts from a folder in the middle of a swap. Any
// thread; blocking file work, never a wait for another process.

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/file.h"

namespace veldrin::installation {

// The folder, opened and share-locked, while its path still leads to it. Nothing when a repair
// is swapping it now; a descriptor that is not valid when the folder cannot be opened as one
// (where the platform cannot open folders, say): there is nothing to hold then.
std::optional<platform::FileDescriptor> hold_for_game(const std::filesystem::path& folder);

// The folder name below parent, opened and locked exclusively. Nothing when it cannot be
// opened (a link in its place included) or a game runs from it.
std::optional<platform::FileDescriptor> hold_for_swap(int parent, std::string_view name);

// Whether a game started by any launcher runs from the folder now. A folder that cannot be
// opened runs none.
bool game_runs_from(const std::filesystem::path& folder);

}  // namespace veldrin::installation
