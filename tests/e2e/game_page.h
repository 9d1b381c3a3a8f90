#pragma once
// The game page as the flows read and drive it: its controls, the states it shows, and the
// real folder dialog it opens.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "webdriver_client.h"

namespace veldrin::e2e {

// The shell's navigation entry that opens the game page.
inline constexpr const char* kGameButton =
    "//nav[@aria-label='Main navigation']//button[normalize-space(.)='Game']";
// The value of the page's "Installation location" row.
inline constexpr const char* kInstallLocation =
    "//div[@class='game-info-row'][.//div[@class='game-info-label' and"
    " .='Installation location']]//div[@class='game-info-value']";
inline constexpr const char* kFolderDialog = "Choose Veldrin installation folder";

// The page while it shows that state (its data-shown-state).
std::string shown(const std::string& state);

// The page's button with that label.
std::string button(const std::string& label);

// From now on, each shown state the page passes through, once in order, as the player would
// have seen them; recorded_shown_states() gives them.
void record_shown_states(const Session& session);
Json recorded_shown_states(const Session& session);

// Answers the real folder dialog as a user does: the path typed, then Enter.
::testing::AssertionResult choose_folder(const std::filesystem::path& folder);

}  // namespace veldrin::e2e
