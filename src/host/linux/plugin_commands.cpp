// The window's and the plug-ins' own commands that the page uses over GTK: the window's drag
// region, the folder dialog and the notification permission (the event commands are the
// router's).
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "common/json.h"
#include "host/linux/gtk_app.h"
#include "host/linux/gtk_window.h"
#include "platform/linux/glib_ref.h"

namespace veldrin::host::gtk {

namespace {

constexpr const char* kDialogOpen = "plugin:dialog|open";
constexpr const char* kNotificationGranted = "plugin:notification|is_permission_granted";
constexpr const char* kStartDragging = "plugin:window|start_dragging";
constexpr const char* kToggleMaximize = "plugin:window|internal_toggle_maximize";

// A boolean option; anything but true counts as false.
bool flag(const Json& options, const char* key) {
  auto found = options.find(key);
  return found != options.end() && found->is_boolean() && found->get<bool>();
}

void free_file_names(GSList* names) { g_slist_free_full(names, g_free); }

// The chooser's list of chosen names, each a string of its own.
using FileNames = platform::GlibOwned<GSList, &free_file_names>;

struct FolderDialog {
  platform::GObjectRef<GtkFileChooserNative> chooser;
  bool multiple = false;
  std::function<void(InvokeOutcome)> respond;
};

// The dialog answers from its own "response" signal: no nested main loop runs while it is
// open, so the dispatcher is never re-entered.
void on_dialog_response(GtkNativeDialog*, gint response, gpointer data) {
  auto* dialog = static_cast<FolderDialog*>(data);
  Json chosen = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    FileNames files(gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog->chooser.get())));
    if (dialog->multiple) {
      chosen = Json::array();
      for (GSList* item = files.get(); item != nullptr; item = item->next) {
        chosen.push_back(static_cast<const char*>(item->data));
      }
    } else if (files != nullptr) {
      chosen = static_cast<const char*>(files->data);
    }
  }
  dialog->respond({true, to_compact_text(chosen)});
  delete dialog;
}

}  // namespace

bool GtkApp::handle_plugin_command(Invocation& invocation) {
  const std::string& name = invocation.name;
  if (name == kStartDragging) {
    answer(invocation, window_->start_dragging() ? ok() : fail("The window could not be moved."));
    return true;
  }
  if (name == kToggleMaximize) {
    answer(invocation, toggle_maximize());
    return true;
  }
  if (name == kDialogOpen && has_plugin(Plugin::kFolderDialog)) {
    open_folder_dialog(invocation);
    return true;
  }
  if (name == kNotificationGranted && has_plugin(Plugin::kNotifications)) {
    // Web notifications of our origin are granted when the page context is made.
    answer_value(invocation, Json(true));
    return true;
  }
  return false;
}

Status GtkApp::toggle_maximize() {
  if (!gtk_window_get_resizable(window_->gtk_window())) return ok();
  bool maximized = window_->is_maximized().value_or(false);
  bool done = maximized ? window_->unmaximize() : window_->maximize();
  if (!done) return fail("The window could not be resized.");
  return ok();
}

void GtkApp::open_folder_dialog(Invocation& invocation) {
  // The options may come as they are or wrapped in {options: {...}}.
  Json options = argument_field(invocation, "options");
  if (!options.is_object()) {
    const Json* arguments = std::get_if<Json>(&invocation.arguments);
    options = arguments != nullptr && arguments->is_object() ? *arguments : Json::object();
  }
  bool directory = flag(options, "directory");
  std::string title = options.contains("title") && options["title"].is_string()
                          ? options["title"].get<std::string>()
                          : std::string(directory ? "Select folder" : "Open file");

  use_dark_theme_variant();
  auto* dialog = new FolderDialog;
  dialog->multiple = flag(options, "multiple");
  dialog->respond = invocation.respond;
  dialog->chooser.reset(gtk_file_chooser_native_new(
      title.c_str(), window_->gtk_window(),
      directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr,
      nullptr));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog->chooser.get());
  gtk_file_chooser_set_select_multiple(chooser, dialog->multiple ? TRUE : FALSE);
  if (options.contains("defaultPath") && options["defaultPath"].is_string()) {
    std::string path = options["defaultPath"].get<std::string>();
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(chooser, path.c_str());
    } else {
      gtk_file_chooser_set_filename(chooser, path.c_str());
    }
  } else {
    // GTK's own start is its "Recent" list, which holds no folder to choose.
    std::optional<std::filesystem::path> start;
    if (builder_.folder_dialog_start) start = builder_.folder_dialog_start();
    gtk_file_chooser_set_current_folder(chooser, start ? start->c_str() : g_get_home_dir());
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  g_signal_connect(chooser, "response", G_CALLBACK(on_dialog_response), dialog);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace veldrin::host::gtk
