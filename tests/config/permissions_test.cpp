/*
 * Checks the command grant for the embedded page through check_invocation and the resolved
 * allowed-command table. A command named "plugin:<module>|<command>" passes only if it is in the
 * table and the origin is the "main" window with the flag set. Names without that prefix pass from
 * any window label while the flag is set. Every refusal carries the same sentence built around the
 * command name.
 */
#include "config/permissions.h"

#include <gtest/gtest.h>

#include <map>

namespace veldrin::config {
namespace {

// The origin of the embedded page: window label "main" with the flag set. The refusal rows below
// clear the flag for remote content.
constexpr InvokeOrigin kEmbeddedPage{"main", true};

TEST(Permissions, GrantsThePageExactlyTheCommandsItsCapabilityNames) {
  const char* allowed[] = {
      "plugin:dialog|open",
      "plugin:event|listen",
      "plugin:event|unlisten",
      "plugin:event|emit_to",
      "plugin:notification|is_permission_granted",
      "plugin:notification|notify",
      "plugin:window|start_dragging",
      "plugin:window|internal_toggle_maximize",
      "plugin:window|is_maximized",
      "plugin:window|title",
      "plugin:webview|internal_toggle_devtools",
      "plugin:app|version",
      "plugin:app|host_version",
      "plugin:menu|set_as_windows_menu_for_nsapp",
      "plugin:tray|set_icon",
      "plugin:path|resolve_directory",
      "plugin:resources|close",
      "plugin:image|from_bytes",
  };
  for (const char* command : allowed) {
    SCOPED_TRACE(command);
    // Each listed plugin command must pass from this origin.
    EXPECT_TRUE(check_invocation(command, kEmbeddedPage));
  }

  // Besides real commands outside the grant, this list holds near-misses: a change of letter case,
  // a trailing space, a missing command part and a missing module part. So matching is on the
  // exact full name.
  const char* refused[] = {
      "plugin:dialog|save",
      "plugin:dialog|message",
      "plugin:dialog|ask",
      "plugin:dialog|confirm",
      "plugin:updater|check",
      "plugin:updater|download",
      "plugin:updater|install",
      "plugin:updater|download_and_install",
      "plugin:window|close",
      "plugin:window|hide",
      "plugin:window|set_title",
      "plugin:window|minimize",
      "plugin:window|toggle_maximize",
      "plugin:webview|create_webview_window",
      "plugin:app|app_hide",
      "plugin:app|default_window_icon",
      "plugin:window|Start_Dragging",
      "plugin:window|start_dragging ",
      "plugin:event",
      "plugin:|listen",
      "plugin:",
  };
  for (const char* command : refused) {
    SCOPED_TRACE(command);
    const Status status = check_invocation(command, kEmbeddedPage);
    ASSERT_FALSE(status);
    // The error repeats the command exactly as given, including a trailing space or empty parts.
    EXPECT_EQ(status.error(), std::string("Command ") + command + " not allowed by ACL");
  }
}

TEST(Permissions, LetsSystemCommandsFromTheEmbeddedPagePassWithoutALookup) {
  // Commands without the "plugin:" prefix pass without any table check.
  EXPECT_TRUE(check_invocation("launch_game", kEmbeddedPage));
  EXPECT_TRUE(check_invocation("launcher_health", kEmbeddedPage));
  // Whether the name exists is the dispatcher's answer, not the grant's.
  EXPECT_TRUE(check_invocation("no_such_command", kEmbeddedPage));
  // Another window label is accepted for a system command, while the same label is refused for a
  // plugin command in the next test.
  EXPECT_TRUE(check_invocation("launch_game", {"settings", true}));
}

TEST(Permissions, RefusesRemoteContentAndOtherWindowsEverything) {
  // With the flag cleared, even system commands are refused. Window labels are compared exactly,
  // so "Main" and "" fail.
  const std::pair<const char*, InvokeOrigin> rows[] = {
      {"launch_game", {"main", false}},
      {"desktop_quit", {"main", false}},
      {"plugin:dialog|open", {"main", false}},
      {"plugin:event|listen", {"main", false}},
      {"plugin:event|listen", {"settings", true}},
      {"plugin:window|start_dragging", {"Main", true}},
      {"plugin:window|start_dragging", {"", true}},
  };
  for (const auto& [command, origin] : rows) {
    SCOPED_TRACE(std::string(command) + " from " + std::string(origin.window_label));
    const Status status = check_invocation(command, origin);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), std::string("Command ") + command + " not allowed by ACL");
  }
}

TEST(Permissions, ResolvesTheGrantToOneLocalMainWindowEntryPerCommand) {
  const AllowedCommandTable& table = allowed_command_table();
  // 110 is the sum of the per-module counts checked below, and allowed_command_count must agree
  // with the table's size.
  EXPECT_EQ(table.size(), 110u);
  EXPECT_EQ(allowed_command_count(), 110u);
  std::map<std::string, int> per_module;
  for (const auto& [key, entries] : table) {
    ASSERT_TRUE(key.starts_with("plugin:")) << key;
    // Each command resolves to one entry that is limited to local content and the "main" window
    // pattern.
    ASSERT_EQ(entries.size(), 1u) << key;
    EXPECT_EQ(entries[0].content, ContentKind::kLocal) << key;
    EXPECT_EQ(entries[0].window_patterns, std::vector<std::string>{"main"}) << key;
    // substr(7, …) skips the 7 characters of "plugin:", so "plugin:event|listen" counts toward
    // "event".
    ++per_module[key.substr(7, key.find('|') - 7)];
  }
  EXPECT_EQ(per_module, (std::map<std::string, int>{{"app", 8},
                                                    {"dialog", 1},
                                                    {"event", 4},
                                                    {"image", 5},
                                                    {"menu", 22},
                                                    {"notification", 16},
                                                    {"path", 8},
                                                    {"resources", 1},
                                                    {"tray", 12},
                                                    {"webview", 4},
                                                    {"window", 29}}));
}

}  // namespace
}  // namespace veldrin::config
