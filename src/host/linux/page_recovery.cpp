/*
 * Puts the webview into a stack and ties a recovery state to it, so that each end of its web
 * process either reloads the page or, once the reload budget is spent, puts a centred message
 * label in its place. ReloadBudget keeps the times of recent reloads in a deque. Each take drops
 * the times older than the window, then allows and records a reload only while fewer than kReloads
 * remain.
 */
#include "host/linux/page_recovery.h"

namespace veldrin::host::gtk {

namespace {

constexpr const char* kMessageStyle = "label { color: #f4f4f5; font-size: 15px; }";

struct PageRecovery {
  GtkStack* stack;
  ReloadBudget budget;
  // Guards show_message, so an end of the process after the budget is spent adds no second
  // "message" child to the stack.
  bool message_shown = false;
};

void show_message(PageRecovery& recovery, WebKitWebView* web_view) {
  if (recovery.message_shown) return;
  recovery.message_shown = true;
  GtkWidget* message = gtk_label_new(kPageLostMessage);
  gtk_label_set_line_wrap(GTK_LABEL(message), TRUE);
  gtk_label_set_justify(GTK_LABEL(message), GTK_JUSTIFY_CENTER);
  gtk_label_set_max_width_chars(GTK_LABEL(message), 60);
  g_autoptr(GtkCssProvider) style = gtk_css_provider_new();
  gtk_css_provider_load_from_data(style, kMessageStyle, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(message), GTK_STYLE_PROVIDER(style),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The label takes the webview's size request, so the window keeps its size when the page is
  // swapped out; an unset request reads as -1 and leaves the label free.
  gint width = 0, height = 0;
  gtk_widget_get_size_request(GTK_WIDGET(web_view), &width, &height);
  gtk_widget_set_size_request(message, width, height);
  gtk_widget_show(message);
  gtk_stack_add_named(recovery.stack, message, "message");
  gtk_stack_set_visible_child(recovery.stack, message);
  // Out of the way, so the window's size and focus go by the message alone.
  gtk_widget_hide(GTK_WIDGET(web_view));
}

void on_web_process_terminated(WebKitWebView* web_view, WebKitWebProcessTerminationReason,
                               gpointer data) {
  auto* recovery = static_cast<PageRecovery*>(data);
  // The reload is counted when the process ends. Three ends within a minute reload; the fourth
  // shows the message.
  if (recovery->budget.take(ReloadBudget::Clock::now())) {
    webkit_web_view_reload(web_view);
  } else {
    show_message(*recovery, web_view);
  }
}

void free_recovery(gpointer data) { delete static_cast<PageRecovery*>(data); }

}  // namespace

// Example: reloads at 0 s, 10 s and 20 s. At 30 s none is 60 s old, three remain, and take answers
// false. At 61 s the 0 s entry drops (61 ≥ 60), two remain, so 61 s is recorded and take answers
// true. Pruning from the front alone works because times are pushed in the order of a steady
// clock.
bool ReloadBudget::take(Clock::time_point now) {
  while (!recent_.empty() && now - recent_.front() >= kWindow) recent_.pop_front();
  if (recent_.size() >= static_cast<std::size_t>(kReloads)) return false;
  recent_.push_back(now);
  return true;
}

GtkWidget* recoverable_page(WebKitWebView* web_view) {
  GtkWidget* stack = gtk_stack_new();
  gtk_stack_set_transition_type(GTK_STACK(stack), GTK_STACK_TRANSITION_TYPE_NONE);
  gtk_stack_add_named(GTK_STACK(stack), GTK_WIDGET(web_view), "page");
  auto* recovery = new PageRecovery{GTK_STACK(stack), {}};
  // The state lives as long as the webview, and goes with it.
  g_object_set_data_full(G_OBJECT(web_view), "veldrin-page-recovery", recovery, free_recovery);
  // The signal's data is the same object that free_recovery deletes when the webview drops its
  // data.
  g_signal_connect(web_view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                   recovery);
  gtk_widget_show(stack);
  return stack;
}

}  // namespace veldrin::host::gtk
