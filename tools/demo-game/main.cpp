// The demo game: one small window titled "Veldrin" that stays open until it is closed, so a
// newcomer sees the launcher start the game and report its exit. Not part of the launcher.

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>

namespace {

// A session ending or a test stopping the game ends it like a closed window: exit status 0.
gboolean quit_on_signal(gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    g_printerr("Veldrin needs a graphical session (no display could be opened).\n");
    return 1;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Veldrin");
  gtk_window_set_default_size(GTK_WINDOW(window), 480, 270);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* label = gtk_label_new(nullptr);
  gtk_label_set_markup(GTK_LABEL(label),
                       "<span size='xx-large' weight='bold'>Veldrin</span>\n\n"
                       "The demo build is running.\n"
                       "Close this window to return to the launcher.");
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  gtk_container_add(GTK_CONTAINER(window), label);

  g_unix_signal_add(SIGTERM, quit_on_signal, nullptr);
  g_unix_signal_add(SIGINT, quit_on_signal, nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
