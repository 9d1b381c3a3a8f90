#include "host/linux/page_context.h"

#include <libsoup/soup.h>

#include <string>

#include "config/asset_serving.h"
#include "config/embedded_assets.h"
#include "config/identity.h"
#include "host/page_address.h"
#include "platform/environment.h"

namespace veldrin::host::gtk {

namespace {

constexpr const char* kPageScheme = "veldrin";

void serve_page_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* assets = static_cast<const config::EmbeddedAssetSet*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!is_page_address(uri)) {
    g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found.");
    webkit_uri_scheme_request_finish_error(request, error);
    return;
  }
  config::ServedResponse served = config::serve_asset_request(*assets, page_request_path(uri));

  g_autoptr(GBytes) body = g_bytes_new(served.body.data(), served.body.size());
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(body);
  g_autoptr(WebKitURISchemeResponse) response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(served.body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(served.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, served.mime_type.c_str());
  // These replace the answer's headers, so they carry the type again for the page to see.
  // The response takes the headers over.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : served.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
}

void grant_page_notifications(WebKitWebContext* context, gpointer) {
  g_autoptr(WebKitSecurityOrigin) origin = webkit_security_origin_new_for_uri(config::kPageOrigin);
  // The list borrows the origin: freeing it leaves the origin to its own owner.
  g_autoptr(GList) allowed = g_list_append(nullptr, origin);
  webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
}

std::string folder_under(const char* base) {
  g_autofree gchar* path = g_build_filename(base, config::kIdentifier, nullptr);
  return path;
}

gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                       WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // The launcher has one window: a new window is never opened, whatever its address.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || uri == nullptr ||
      !is_page_address(uri)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

void choose_engine_environment() {
  platform::set_own_environment_default("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
  platform::set_own_environment_default("JSC_useDFGJIT", "false");
}

WebKitWebContext* create_page_context(const config::EmbeddedAssetSet& assets, bool notifications) {
  std::string data = folder_under(g_get_user_data_dir());
  std::string cache = folder_under(g_get_user_cache_dir());
  g_autoptr(WebKitMemoryPressureSettings) pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(pressure, kPageMemoryLimitMb);
  webkit_memory_pressure_settings_set_poll_interval(pressure, kPageMemoryPollSeconds);
  g_autoptr(WebKitWebsiteDataManager) manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  // The context keeps its own references to the manager and a copy of the settings.
  auto* context =
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                      "memory-pressure-settings", pressure, nullptr));

  // The page's process shows text from the network; confined (bubblewrap, D-Bus through a
  // filtering proxy) it reaches no more of the system than the page needs. Must be set
  // before the first web view starts that process.
  webkit_web_context_set_sandbox_enabled(context, TRUE);

  // One local page: no need for the browser's page cache.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context, kPageScheme, serve_page_request,
                                         const_cast<config::EmbeddedAssetSet*>(&assets), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
  if (notifications) {
    g_signal_connect(context, "initialize-notification-permissions",
                     G_CALLBACK(grant_page_notifications), nullptr);
  }
  return context;
}

void restrict_navigation(WebKitWebView* web_view) {
  g_signal_connect(web_view, "decide-policy", G_CALLBACK(decide_policy), nullptr);
}

}  // namespace veldrin::host::gtk
