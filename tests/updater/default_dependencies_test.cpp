/*
 * Checks three things about the updater's default dependencies. They carry the build's compiled-in
 * key, endpoint and extra roots, along with a fixed version, install mode and limits. The
 * configuration's updater settings name the same endpoint, key and mode. Without a compiled-in
 * key, both the check and the install fail with the same message, and the install also posts one
 * FAILED state event.
 */
#include "updater/updater_dependencies.h"

#include <gtest/gtest.h>

#include "config/app_configuration.h"
#include "config/build_constants.h"
#include "platform/process_arguments.h"
#include "support/fake_app.h"
#include "updater/launcher_updater.h"
#include "updater/update_settings.h"

namespace veldrin::updater {
namespace {

TEST(DefaultDependencies, AreTheBuildsOwnConfiguration) {
  UpdaterDependencies d = default_updater_dependencies();
  EXPECT_EQ(d.public_key, compiled_in_public_key());
  EXPECT_EQ(d.endpoint, compiled_in_endpoint());
  EXPECT_EQ(d.current_version, "0.1.7");
  EXPECT_EQ(d.bundle_type, "unknown");
  EXPECT_EQ(d.install_mode, InstallMode::kPassive);
  EXPECT_EQ(d.trust.kind, platform::HttpsTrust::Kind::kSystemStore);
  EXPECT_EQ(d.trust.pem, compiled_in_extra_roots());
  EXPECT_FALSE(d.environment);  // the process environment
  EXPECT_EQ(d.check_time_limit, std::chrono::seconds(15));
  EXPECT_EQ(d.install_check_time_limit, std::chrono::seconds(30));
  EXPECT_EQ(d.download_low_speed_time, std::chrono::seconds(60));
  // 1 << 30 is 1073741824 bytes.
  EXPECT_EQ(d.download_max_bytes, std::uint64_t{1} << 30);
  // Compared by address: the dependency must refer to the very object that
  // detached_installer_start() returns.
  EXPECT_EQ(d.installer_start, &platform::detached_installer_start());
  EXPECT_TRUE(std::filesystem::is_directory(d.temp_root));
  ASSERT_TRUE(d.launcher_arguments);

  // The launcher's own arguments, without the program path.
  char program[] = "/opt/veldrin/veldrin-launcher", flag[] = "--flag", spaced[] = "a b";
  // The arguments are remembered after the dependencies were made and still show up, so
  // launcher_arguments reads them when called. argc 3 leaves out the terminating null, argv[0] is
  // dropped, and "a b" stays a single argument.
  char* argv[] = {program, flag, spaced, nullptr};
  platform::remember_process_arguments(3, argv);
  EXPECT_EQ(d.launcher_arguments(), (std::vector<std::string>{"--flag", "a b"}));
}

// The configuration's updater settings and the updater's defaults come from one source.
TEST(DefaultDependencies, TheEndpointKeyAndInstallModeAreTheConfigurations) {
  const Json settings =
      config::update_plugin_settings(config::kUpdateHost, config::kUpdatePublicKey)["updater"];
  UpdaterDependencies d = default_updater_dependencies();
  EXPECT_EQ(settings["endpoints"], Json::array({d.endpoint}));
  EXPECT_EQ(settings["pubkey"], d.public_key);
  EXPECT_EQ(configured_install_mode(settings["windows"]["installMode"].get<std::string>()),
            d.install_mode);

  struct Case {
    const char* text;
    InstallMode mode;
  };
  // configured_install_mode matches exactly and case-sensitively; "Quiet" and the empty string
  // fall back to passive instead of failing.
  for (const Case& c : {
           Case{"quiet", InstallMode::kQuiet},
           Case{"basicUi", InstallMode::kBasicUi},
           Case{"passive", InstallMode::kPassive},
           Case{"Quiet", InstallMode::kPassive},
           Case{"", InstallMode::kPassive},
       }) {
    EXPECT_EQ(configured_install_mode(c.text), c.mode) << c.text;
  }
}

TEST(DefaultDependencies, ABuildWithoutAKeyIsNotConfigured) {
  // Runs only in builds that carry no compiled-in key.
  if (!compiled_in_public_key().empty()) GTEST_SKIP() << "this build carries an update key";
  testing::FakeApp app;
  auto updater = host::managed_state<LauncherUpdater>(app);

  auto checked = check_launcher_update();
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), "Launcher updates are not configured for this build.");
  // The check reports its error without posting any event.
  EXPECT_TRUE(app.recorded_events().empty());

  Status installed = install_launcher_update(app, updater);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), "Launcher updates are not configured for this build.");
  // The install posts exactly one event, whose payload carries the FAILED state; it also leaves no
  // update marked in progress and does not exit.
  ASSERT_EQ(app.recorded_events().size(), 1u);
  EXPECT_NE(app.recorded_events()[0].second.find("\"state\":\"FAILED\""), std::string::npos);
  EXPECT_FALSE(*is_update_in_progress(*updater));
  EXPECT_FALSE(app.exit_status);
}

}  // namespace
}  // namespace veldrin::updater
