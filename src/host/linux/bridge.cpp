// The native side of the bridge: messages from the page's script become invocations, and
// every invocation is answered once with the envelope {ok, value | error}.
#include "host/linux/bridge.h"

#include <malloc.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "common/json.h"
#include "config/asset_serving.h"
#include "host/bridge_message.h"
#include "host/bridge_script.h"
#include "host/linux/main_queue.h"
#include "platform/linux/glib_ref.h"

namespace veldrin::host::gtk {

namespace {

// WebKit's channel for the script: window.webkit.messageHandlers.<name>, whose postMessage
// returns a promise of the answer.
constexpr const char* kMessageHandler = "veldrinHost";

// Once glibc has seen a block this large freed, it serves later ones from its heap and keeps
// them after they are freed; a call with such a message or answer would leave its copies
// behind for the life of the process, so the freed memory is handed back after it.
constexpr std::size_t kLargeCallBytes = std::size_t{1} << 20;

// WebKit's reply and the script context it answers into. Destroyed on the main thread only
// (see pending_reply), wherever the last responder copy goes.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    // Posted, so that the rest of the call (its arguments, its answer) is freed first.
    if (large_) post_to_main([] { malloc_trim(0); });
  }

  // The message was large; see kLargeCallBytes.
  void mark_large() { large_ = true; }

  void send(const std::string& envelope) {
    if (envelope.size() >= kLargeCallBytes) large_ = true;
    g_autoptr(JSCValue) value = jsc_value_new_string(context_.get(), envelope.c_str());
    webkit_script_message_reply_return_value(reply_.get(), value);
  }

 private:
  platform::GlibOwned<WebKitScriptMessageReply, &webkit_script_message_reply_unref> reply_;
  platform::GObjectRef<JSCContext> context_;
  bool large_ = false;
};

// WebKit's objects are released on the main thread only.
std::shared_ptr<PendingReply> pending_reply(WebKitScriptMessageReply* reply, JSCContext* context) {
  return std::shared_ptr<PendingReply>(new PendingReply(reply, context), [](PendingReply* pending) {
    if (on_main_thread()) {
      delete pending;
    } else {
      post_to_main([pending] { delete pending; });
    }
  });
}

std::function<void(InvokeOutcome)> responder_for(std::shared_ptr<PendingReply> reply) {
  auto answered = std::make_shared<std::atomic<bool>>(false);
  return [reply = std::move(reply), answered](InvokeOutcome outcome) {
    if (answered->exchange(true)) return;
    std::string envelope = reply_envelope(outcome);
    if (on_main_thread()) {
      reply->send(envelope);
    } else {
      post_to_main([reply, envelope = std::move(envelope)] { reply->send(envelope); });
    }
  };
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
  const auto& on_call = *static_cast<const BridgeCallHandler*>(data);
  Invocation invocation;
  auto pending = pending_reply(reply, jsc_value_get_context(value));
  invocation.respond = responder_for(pending);

  bool readable = false;
  if (jsc_value_is_string(value)) {
    g_autofree gchar* text = jsc_value_to_string(value);
    if (std::strlen(text) >= kLargeCallBytes) pending->mark_large();
    readable = read_bridge_message(text, invocation);
  }
  if (!readable) {
    invocation.respond({false, to_compact_text(Json(kUnreadableCall))});
    return TRUE;
  }
  on_call(std::move(invocation));
  return TRUE;
}

void forget_call_handler(gpointer data, GClosure*) { delete static_cast<BridgeCallHandler*>(data); }

}  // namespace

WebKitUserContentManager* create_bridge(BridgeCallHandler on_call) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  std::string page_pattern = std::string(config::kPageOrigin) + "/*";
  const gchar* allow_list[] = {page_pattern.c_str(), nullptr};
  const std::string script_text =
      bridge_script(std::string("window.webkit && window.webkit.messageHandlers && "
                                "window.webkit.messageHandlers.") +
                    kMessageHandler);
  g_autoptr(WebKitUserScript) script =
      webkit_user_script_new(script_text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(manager, script);

  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kMessageHandler,
                                                                         nullptr);
  std::string signal = std::string("script-message-with-reply-received::") + kMessageHandler;
  g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(on_script_message),
                        new BridgeCallHandler(std::move(on_call)), forget_call_handler,
                        GConnectFlags{});
  return manager;
}

void deliver_to_page(WebKitWebView* view, const std::vector<EventDelivery>& batch) {
  if (batch.empty()) return;
  const std::string text = event_batch_text(batch);
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&arguments, "{sv}", "batch", g_variant_new_string(text.c_str()));
  GVariant* call = g_variant_ref_sink(g_variant_builder_end(&arguments));
  const std::string& body = event_delivery_body();
  webkit_web_view_call_async_javascript_function(view, body.c_str(),
                                                 static_cast<gssize>(body.size()), call, nullptr,
                                                 nullptr, nullptr, nullptr, nullptr);
  g_variant_unref(call);
}

}  // namespace veldrin::host::gtk
