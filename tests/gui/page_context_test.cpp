// The page's web context is built with the memory-pressure settings chosen for its web
// process. What WebKit then does with them is WebKit's own and not tested here.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <optional>

#include "config/embedded_assets.h"
#include "gui_support.h"
#include "host/linux/page_context.h"

namespace veldrin::testing {
namespace {

struct SeenPressure {
  guint memory_limit;
  double poll_interval;
  double kill_threshold;
};

// The settings are a construct-only property WebKit does not let anyone read back: the
// context class's property setter is watched while one context is built.
std::optional<SeenPressure> seen;
void (*webkit_set_property)(GObject*, guint, const GValue*, GParamSpec*) = nullptr;

void watch_set_property(GObject* object, guint id, const GValue* value, GParamSpec* spec) {
  if (g_str_equal(spec->name, "memory-pressure-settings") && G_VALUE_HOLDS_BOXED(value)) {
    auto* settings = static_cast<WebKitMemoryPressureSettings*>(g_value_get_boxed(value));
    if (settings != nullptr) {
      seen = SeenPressure{webkit_memory_pressure_settings_get_memory_limit(settings),
                          webkit_memory_pressure_settings_get_poll_interval(settings),
                          webkit_memory_pressure_settings_get_kill_threshold(settings)};
    }
  }
  webkit_set_property(object, id, value, spec);
}

TEST(PageContext, IsBuiltWithThePagesMemoryPressureSettings) {
  VELDRIN_REQUIRE_DESKTOP();
  const std::string home = use_fresh_home();
  ASSERT_FALSE(home.empty());
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));

  auto* context_class = static_cast<GObjectClass*>(g_type_class_ref(WEBKIT_TYPE_WEB_CONTEXT));
  webkit_set_property = context_class->set_property;
  context_class->set_property = watch_set_property;
  WebKitWebContext* context = host::gtk::create_page_context(config::embedded_asset_set(), false);
  context_class->set_property = webkit_set_property;
  g_type_class_unref(context_class);
  ASSERT_NE(context, nullptr);
  g_object_unref(context);
  std::filesystem::remove_all(home);

  ASSERT_TRUE(seen) << "the context was built without memory-pressure settings";
  EXPECT_EQ(seen->memory_limit, host::gtk::kPageMemoryLimitMb);
  EXPECT_EQ(seen->poll_interval, host::gtk::kPageMemoryPollSeconds);
  // Past its limit the page's process only gives memory back; it is never ended for it.
  EXPECT_EQ(seen->kill_threshold, 0.0);
}

}  // namespace
}  // namespace veldrin::testing
