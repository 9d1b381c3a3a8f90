/*
 * Builds the selectors the flows use to find the game page in a given shown state or a button by
 * its label, records the states the page shows through a script run in the page, and answers the
 * desktop folder dialog by sending keys to its window. Recording starts from an empty list each
 * time record_shown_states is called, so it has to run before the action whose states are wanted.
 */
#include "game_page.h"

#include <chrono>
#include <thread>

#include "x_desktop.h"

namespace veldrin::e2e {

// For example, shown("READY") gives ".game-page[data-shown-state='READY']".
std::string shown(const std::string& state) {
  return ".game-page[data-shown-state='" + state + "']";
}

std::string button(const std::string& label) {
  return "//div[@class='game-page']//button[normalize-space(.)='" + label + "']";
}

// The observer adds a state only when it differs from the last one added, so repeated writes of
// the same value count once. An earlier observer is disconnected first, so two never add to the
// same list.
void record_shown_states(const Session& session) {
  run_script(session,
             "const page = document.querySelector('.game-page');"
             "window.__shown = [];"
             "window.__watch?.disconnect();"
             "window.__watch = new MutationObserver(() => {"
             "  const now = page.dataset.shownState;"
             "  if (window.__shown[window.__shown.length - 1] !== now) window.__shown.push(now);"
             "});"
             "window.__watch.observe(page, {attributes: true, attributeFilter: "
             "['data-shown-state']});");
}

Json recorded_shown_states(const Session& session) {
  return run_script(session, "return window.__shown;");
}

::testing::AssertionResult choose_folder(const std::filesystem::path& folder) {
  TopWindow dialog = wait_for_window_titled(kFolderDialog, std::chrono::seconds(15));
  if (dialog.id == 0) return ::testing::AssertionFailure() << "no folder dialog";
  // A leading "/" opens the dialog's location entry; keys typed before it shows are lost.
  if (!type_into(dialog, "/")) return ::testing::AssertionFailure() << "no key events";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // The path is typed without its leading "/", because that key was already sent to open the
  // entry.
  if (!type_into(dialog, folder.string().substr(1)) || !press_key(dialog, "Return")) {
    return ::testing::AssertionFailure() << "the dialog did not take the path";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace veldrin::e2e
