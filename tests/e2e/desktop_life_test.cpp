// The real launcher started as a terminal starts a program: a child of the test leading a
// process group of its own, with the driver attached to it. Its window's close with and
// without a tray host, and a Ctrl+C in that terminal while the game runs and a download is
// under way.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "launcher_page.h"
#include "stalled_file_server.h"
#include "webdriver_client.h"
#include "window_capture.h"
#include "window_close.h"
#include "x_desktop.h"

extern char** environ;

namespace veldrin::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kLauncherTitle = "Veldrin Launcher";
constexpr const char* kQuitBlocked = "Close Veldrin or wait for the active task before quitting.";

// The automation launcher as our child, leader of its own process group like a job that a
// shell starts, with WebKit's inspector on a port of its own for the driver to attach to.
class OwnLauncher {
 public:
  OwnLauncher() : inspector_("127.0.0.1:" + std::to_string(free_port())) {
    std::vector<std::string> variables{"WEBKIT_INSPECTOR_SERVER=" + inspector_};
    for (char** variable = environ; *variable != nullptr; ++variable) {
      if (!std::string(*variable).starts_with("WEBKIT_INSPECTOR_SERVER=")) {
        variables.emplace_back(*variable);
      }
    }
    std::vector<char*> environment;
    for (std::string& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);
    std::string program = VELDRIN_AUTOMATION_LAUNCHER, option = "--automation";
    char* arguments[] = {program.data(), option.data(), nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, &attributes, arguments, environment.data()) ==
        0) {
      pid_ = pid;
    }
    posix_spawnattr_destroy(&attributes);
  }

  ~OwnLauncher() {
    if (end_.empty() && pid_ != 0) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  int pid() const { return pid_; }
  const std::string& inspector() const { return inspector_; }

  // How it ended ("exit status N" or "signal N"), or "running" when it still runs at the
  // deadline.
  std::string end(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (end_.empty()) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        end_ = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                 : "signal " + std::to_string(WTERMSIG(status));
      } else if (std::chrono::steady_clock::now() > deadline) {
        return "running";
      } else {
        std::this_thread::sleep_for(50ms);
      }
    }
    return end_;
  }

 private:
  std::string inspector_;
  int pid_ = 0;
  std::string end_;
};

// A session on the launcher through a driver attached to its inspector, which opens a moment
// after the launcher starts.
::testing::AssertionResult attach(const Driver& driver, std::optional<Session>& session) {
  std::string failure = "the driver did not come up";
  for (int attempt = 0; attempt < 100 && driver.ready(); ++attempt) {
    session = Session::start(driver, &failure);
    if (session) return ::testing::AssertionSuccess();
    std::this_thread::sleep_for(200ms);
  }
  return ::testing::AssertionFailure() << failure;
}

// A tray host of the test's own: it owns org.kde.StatusNotifierWatcher on the private bus
// and accepts every registration, on a thread and main context of its own. As a panel does,
// it then reads the item's status: the launcher answers that after it has read the
// registration's answer, which its bus connection hands it first.
class TrayHost {
 public:
  ~TrayHost() { stop(); }

  bool start() {
    std::promise<bool> owned;
    std::future<bool> started = owned.get_future();
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    thread_ = std::thread([this, owned = std::move(owned)]() mutable { serve(owned); });
    return started.get();
  }

  // Leaves the bus, as a panel that quits does.
  void stop() {
    if (!thread_.joinable()) return;
    g_main_loop_quit(loop_);
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

  int registrations() const { return registrations_; }
  int status_answers() const { return status_answers_; }

 private:
  void serve(std::promise<bool>& owned) {
    g_main_context_push_thread_default(context_);
    static const char* xml = R"(<node><interface name="org.kde.StatusNotifierWatcher">
        <method name="RegisterStatusNotifierItem"><arg name="service" type="s"/></method>
      </interface></node>)";
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        g_getenv("DBUS_SESSION_BUS_ADDRESS"),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml, nullptr);
    static const GDBusInterfaceVTable vtable = {
        +[](GDBusConnection* connection, const gchar*, const gchar*, const gchar*, const gchar*,
            GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
          ++static_cast<TrayHost*>(self)->registrations_;
          g_dbus_method_invocation_return_value(invocation, nullptr);
          const gchar* item = nullptr;
          g_variant_get(parameters, "(&s)", &item);
          g_dbus_connection_call(
              connection, item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
              g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Status"), G_VARIANT_TYPE("(v)"),
              G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
              [](GObject* source, GAsyncResult* result, gpointer self) {
                GVariant* reply =
                    g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
                if (reply == nullptr) return;
                ++static_cast<TrayHost*>(self)->status_answers_;
                g_variant_unref(reply);
              },
              self);
        },
        nullptr,
        nullptr,
        {}};
    guint object = 0;
    guint32 answer = 0;
    if (connection != nullptr) {
      object =
          g_dbus_connection_register_object(connection, "/StatusNotifierWatcher",
                                            info->interfaces[0], &vtable, this, nullptr, nullptr);
      GVariant* reply = g_dbus_connection_call_sync(
          connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "RequestName", g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u),
          G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      if (reply != nullptr) {
        g_variant_get(reply, "(u)", &answer);
        g_variant_unref(reply);
      }
    }
    owned.set_value(answer == 1);  // the primary owner
    if (answer == 1) g_main_loop_run(loop_);
    if (connection != nullptr) {
      if (object != 0) g_dbus_connection_unregister_object(connection, object);
      g_dbus_connection_close_sync(connection, nullptr, nullptr);
      g_object_unref(connection);
    }
    g_dbus_node_info_unref(info);
    g_main_context_pop_thread_default(context_);
  }

  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
  std::atomic<int> registrations_{0};
  std::atomic<int> status_answers_{0};
};

// The launcher's temporary names (download file, staging folder) in a folder.
std::vector<std::string> temporary_names_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    std::string name = entry.path().filename();
    if (name.starts_with(".veldrin-")) names.push_back(name);
  }
  return names;
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

// The process's session id, from /proc; 0 when it is gone.
int session_of(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) return 0;
  char state = 0;
  int parent = 0, group = 0, session = 0;
  if (std::sscanf(line.c_str() + line.rfind(')') + 1, " %c %d %d %d", &state, &parent, &group,
                  &session) != 4 ||
      state == 'Z') {
    return 0;
  }
  return session;
}

using DesktopLife = DemoReleaseTest;

TEST_F(DesktopLife, WithoutATrayHostTheCloseEndsAnIdleLauncherWithStatusZero) {
  OwnLauncher launcher;
  ASSERT_NE(launcher.pid(), 0);
  TopWindow window = wait_for_window_titled(kLauncherTitle, 30s);
  ASSERT_NE(window.id, 0u) << "no launcher window";
  EXPECT_EQ(window.pid, launcher.pid());
  ASSERT_TRUE(request_close(window.id));
  EXPECT_EQ(launcher.end(15s), "exit status 0");
}

TEST_F(DesktopLife, WithoutATrayHostTheCloseDuringAPausedDownloadStaysAndThePageSaysWhy) {
  StalledFileServer files;
  ASSERT_NE(files.port(), 0) << "the stalled file server did not start";
  const fs::path folder = fresh_folder("veldrin-paused");
  ASSERT_FALSE(folder.empty());

  OwnLauncher launcher;
  ASSERT_NE(launcher.pid(), 0);
  Driver driver(launcher.inspector());
  std::optional<Session> session;
  ASSERT_TRUE(attach(driver, session));
  ASSERT_EQ(sign_in(*session, "demo_player", "VeldrinDemo2026"), "");

  ASSERT_EQ(start_install(*session, (folder / "game").string(), files.release()), "started");
  ASSERT_TRUE(wait_until([&] { return !temporary_names_in(folder).empty(); }, 15s))
      << "the download never began its file";
  ASSERT_EQ(invoke(*session, "pause_game_download"), "null");

  TopWindow window = wait_for_window_titled(kLauncherTitle, 10s);
  ASSERT_NE(window.id, 0u);
  ASSERT_TRUE(request_close(window.id));
  const std::string toast = session->wait_for_css(".quit-toast", 10s);
  ASSERT_NE(toast, "") << "no notice; the page shows:\n" << session->page_text();
  EXPECT_EQ(session->inner_text(toast), kQuitBlocked);
  EXPECT_EQ(launcher.end(1s), "running");
  EXPECT_TRUE(window_titled_shown(kLauncherTitle));
  EXPECT_TRUE(save_window_of_process(launcher.pid(),
                                     fs::path(VELDRIN_SCREENSHOTS) / "quit-refused-toast.png"));
}

// The frameless window's own close is on the sign-in screen too, before any shell: without a
// tray host it is the guarded quit, so an idle launcher ends.
TEST_F(DesktopLife, TheSignInScreensHeaderCloseEndsAnIdleLauncherWithoutATrayHost) {
  OwnLauncher launcher;
  ASSERT_NE(launcher.pid(), 0);
  Driver driver(launcher.inspector());
  std::optional<Session> session;
  ASSERT_TRUE(attach(driver, session));
  ASSERT_NE(session->wait_for_css(kIdentifierField, 60s), "")
      << "no sign-in form; the page shows:\n"
      << session->page_text();
  const std::string close = session->find_css(
      "header[data-drag-region] button[aria-label='Close window to system tray']");
  ASSERT_NE(close, "") << "no window header on the sign-in screen";
  EXPECT_TRUE(
      save_window_of_process(launcher.pid(), fs::path(VELDRIN_SCREENSHOTS) / "sign-in-header.png"));
  ASSERT_TRUE(session->click(close));
  EXPECT_EQ(launcher.end(15s), "exit status 0");
}

TEST_F(DesktopLife, ATrayHostThatAppearsMakesTheCloseHideAndOneThatLeavesMakesItQuit) {
  OwnLauncher launcher;
  ASSERT_NE(launcher.pid(), 0);
  TopWindow window = wait_for_window_titled(kLauncherTitle, 30s);
  ASSERT_NE(window.id, 0u) << "no launcher window";

  // The tray host comes after the launcher: the item registers, and the close only hides.
  TrayHost tray;
  ASSERT_TRUE(tray.start());
  ASSERT_TRUE(wait_until([&] { return tray.status_answers() > 0; }, 10s))
      << "the launcher's tray item never registered (" << tray.registrations() << " registrations)";
  ASSERT_TRUE(request_close(window.id));
  EXPECT_TRUE(wait_until([&] { return !window_titled_shown(kLauncherTitle); }, 10s))
      << "the window was not hidden";
  EXPECT_EQ(launcher.end(1s), "running");

  // The tray host leaves: nothing could bring a hidden window back, so the launcher puts it on
  // the task bar, minimized, and the close quits.
  tray.stop();
  ASSERT_TRUE(wait_until([&] { return window_titled_minimized(kLauncherTitle); }, 10s))
      << "the hidden window did not come back minimized";
  ASSERT_TRUE(request_close(window.id));
  EXPECT_EQ(launcher.end(15s), "exit status 0");
}

// The text of the Settings page's row about the window's close: its title, a line, its text.
std::string close_row_text(const Session& session) {
  const std::string row = session.find_xpath(
      "//section[h2='DESKTOP']/div[contains(@class,'settings-row')][1]"
      "/div[@class='settings-row-text']");
  if (row.empty()) return "";
  std::string text = session.inner_text(row);
  while (!text.empty() && text.back() == '\n') text.pop_back();  // the block's own line end
  return text;
}

bool close_row_reads(const Session& session, const std::string& text,
                     std::chrono::milliseconds timeout) {
  return wait_until([&] { return close_row_text(session) == text; }, timeout);
}

// A screenshot of the window with the row in sight.
bool save_close_row(const Session& session, int pid, const std::string& name) {
  run_script(session,
             "[...document.querySelectorAll('h2')].find((h) => h.textContent === 'DESKTOP')"
             "?.scrollIntoView({block: 'center'});");
  std::this_thread::sleep_for(300ms);  // the frame after the scroll
  return save_window_of_process(pid, fs::path(VELDRIN_SCREENSHOTS) / name);
}

TEST_F(DesktopLife, TheSettingsSayWhatTheCloseDoesAsATrayHostComesAndGoes) {
  const std::string hides =
      "Close to system tray\nClosing the window keeps Veldrin running. Use Quit from the tray "
      "menu after downloads, updates, and the game have stopped.";
  const std::string quits =
      "Closing quits Veldrin\nNo system tray is available, so closing the window quits "
      "Veldrin. While a download, an update, or the game is running, the window stays open "
      "until it has stopped.";
  OwnLauncher launcher;
  ASSERT_NE(launcher.pid(), 0);
  Driver driver(launcher.inspector());
  std::optional<Session> session;
  ASSERT_TRUE(attach(driver, session));
  ASSERT_EQ(sign_in(*session, "demo_player", "VeldrinDemo2026"), "");
  ASSERT_TRUE(session->click(session->find_xpath(
      "//nav[@aria-label='Main navigation']//button[normalize-space(.)='Settings']")));

  // No tray host on this desktop, and none has come and gone: the page's question alone tells
  // it that the close is the quit.
  EXPECT_TRUE(close_row_reads(*session, quits, 10s)) << close_row_text(*session);
  EXPECT_TRUE(save_close_row(*session, launcher.pid(), "settings-close-quits.png"));

  // A tray host comes while the page is shown, and goes again.
  TrayHost tray;
  ASSERT_TRUE(tray.start());
  EXPECT_TRUE(close_row_reads(*session, hides, 10s)) << close_row_text(*session);
  EXPECT_TRUE(save_close_row(*session, launcher.pid(), "settings-close-hides.png"));
  tray.stop();
  EXPECT_TRUE(close_row_reads(*session, quits, 10s)) << close_row_text(*session);
}

using TerminalInterrupt = DemoReleaseTest;

TEST_F(TerminalInterrupt, LeavesTheGameRunningAndEndsTheLauncherWithZeroAfterCleaningUp) {
  StalledFileServer files;
  ASSERT_NE(files.port(), 0) << "the stalled file server did not start";
  const fs::path installed = fresh_folder("veldrin-installed");
  const fs::path stalled = fresh_folder("veldrin-stalled");
  ASSERT_FALSE(installed.empty());
  ASSERT_FALSE(stalled.empty());

  OwnLauncher launcher;
  ASSERT_NE(launcher.pid(), 0);
  Driver driver(launcher.inspector());
  std::optional<Session> session;
  ASSERT_TRUE(attach(driver, session));

  // Install the demo game and start it.
  ASSERT_EQ(start_install(*session, (installed / "game").string(), release()), "started");
  ASSERT_TRUE(wait_until(
      [&] {
        return invoke(*session, "get_game_installation").find(R"("state":"READY")") !=
               std::string::npos;
      },
      60s))
      << invoke(*session, "get_game_installation");
  const Json launched = Json::parse(invoke(*session, "launch_game"), nullptr, false);
  ASSERT_TRUE(launched.is_object() && launched["pid"].is_number()) << launched.dump();
  const int game = launched["pid"].get<int>();
  TopWindow game_window = wait_for_window_titled("Veldrin", 20s);
  ASSERT_NE(game_window.id, 0u) << "no game window";
  struct EndGame {
    int pid;
    ~EndGame() { kill(pid, SIGTERM); }
  } end_game{game};
  EXPECT_NE(session_of(game), 0);
  EXPECT_NE(session_of(game), session_of(launcher.pid()));

  // A download under way, its file begun.
  ASSERT_EQ(start_install(*session, (stalled / "game").string(), files.release()), "started");
  ASSERT_TRUE(wait_until([&] { return !temporary_names_in(stalled).empty(); }, 15s))
      << "the download never began its file";

  // Ctrl+C in the launcher's terminal reaches its process group.
  ASSERT_EQ(kill(-launcher.pid(), SIGINT), 0);
  EXPECT_EQ(launcher.end(20s), "exit status 0");
  EXPECT_EQ(temporary_names_in(stalled), std::vector<std::string>{});
  EXPECT_NE(session_of(game), 0) << "the game did not outlive the launcher";
  EXPECT_TRUE(window_titled_shown("Veldrin"));
}

}  // namespace
}  // namespace veldrin::e2e
