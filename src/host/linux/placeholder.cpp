// Replaced by the GTK host.
