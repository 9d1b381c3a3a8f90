#include "config/app_configuration.h"

#include <gtest/gtest.h>

#include "config/build_constants.h"

namespace veldrin::config {
namespace {

TEST(AppConfiguration, BuildsTheContextFromTheCompiledConstants) {
  const EmbeddedAssetSet& assets = embedded_asset_set();
  const ApplicationContext context = build_app_context(assets);

  EXPECT_EQ(context.configuration.product_name, "Veldrin Launcher");
  EXPECT_EQ(context.configuration.version, "0.1.7");
  EXPECT_EQ(context.configuration.identifier, "com.veldrin.launcher");
  EXPECT_EQ(context.identity.name, "Veldrin Launcher");
  EXPECT_EQ(context.identity.package_name, "veldrin-launcher");
  EXPECT_EQ(std::tuple(context.identity.major, context.identity.minor, context.identity.patch),
            std::tuple(0, 1, 7));
  EXPECT_EQ(context.assets, &assets);
  EXPECT_EQ(context.allowed_commands, &allowed_command_table());
  EXPECT_FALSE(context.app_defines_permission_manifest);
  ASSERT_TRUE(context.icon.has_value());

  ASSERT_EQ(context.configuration.windows.size(), 1u);
  const WindowSettings& window = context.configuration.windows[0];
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.title, "Veldrin Launcher");
  EXPECT_EQ(window.url, "index.html");
  EXPECT_EQ(std::pair(window.width, window.height), std::pair(1440.0, 900.0));
  EXPECT_EQ(std::pair(window.min_width, window.min_height), std::pair(1040.0, 720.0));
  EXPECT_FALSE(window.decorations);
  EXPECT_TRUE(window.resizable);
  EXPECT_TRUE(window.visible);
  EXPECT_TRUE(window.create_at_start);

  EXPECT_EQ(context.configuration.plugin_settings,
            update_plugin_settings(kUpdateHost, kUpdatePublicKey));
}

TEST(AppConfiguration, WritesTheUpdaterSettingsInTheirKeyOrder) {
  const Json settings = update_plugin_settings("updates.veldrin.example", "UldTMg==");
  EXPECT_EQ(settings.dump(),
            R"({"updater":{"endpoints":["https://updates.veldrin.example/api/launcher/update/)"
            R"(windows/{{arch}}/{{current_version}}"],"pubkey":"UldTMg==",)"
            R"("windows":{"installMode":"passive"}}})");
}

TEST(WindowIcon, IsALightHexagonWithADotOnADarkRoundedSquare) {
  const WindowIcon icon = draw_window_icon();
  ASSERT_EQ(icon.width, 32);
  ASSERT_EQ(icon.height, 32);
  ASSERT_EQ(icon.rgba.size(), 32u * 32u * 4u);
  const auto pixel = [&](int x, int y) {
    const std::uint8_t* p = &icon.rgba[static_cast<std::size_t>(y * 32 + x) * 4];
    return std::array<int, 4>{p[0], p[1], p[2], p[3]};
  };
  for (auto [x, y] : {std::pair(0, 0), std::pair(31, 0), std::pair(0, 31), std::pair(31, 31)}) {
    EXPECT_LT(pixel(x, y)[3], 64) << x << "," << y;  // rounded corners
  }
  EXPECT_EQ(pixel(16, 1), (std::array<int, 4>{0x09, 0x09, 0x09, 255}));   // the square
  EXPECT_EQ(pixel(11, 16), (std::array<int, 4>{0x09, 0x09, 0x09, 255}));  // inside the outline
  EXPECT_EQ(pixel(16, 16), (std::array<int, 4>{0xf4, 0xf4, 0xf5, 255}));  // the dot
  EXPECT_EQ(pixel(6, 16), (std::array<int, 4>{0xf4, 0xf4, 0xf5, 255}));   // the outline
  // Anti-aliased: the outline's edge has shades between the two colours.
  bool has_shade = false;
  for (std::size_t i = 0; i < icon.rgba.size(); i += 4) {
    has_shade |= icon.rgba[i] > 0x20 && icon.rgba[i] < 0xe0 && icon.rgba[i + 3] == 255;
  }
  EXPECT_TRUE(has_shade);
}

}  // namespace
}  // namespace veldrin::config
