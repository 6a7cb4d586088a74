/*
 * Shows GTK's about dialog with those metadata fields that are present and returns without waiting
 * for the user. The dialog is modal, stays above the parent window if there is one, and destroys
 * itself on any response.
 */
#include "platform/AboutPanel.h"
#include "common/GuardedCallbacks.h"

#include "platform/NativeWindow.h"

#include <gtk/gtk.h>

namespace tourvane {

void show_about_panel(NativeWindow* parent, AboutMetadata const& metadata) {
    GtkWidget* dialog = gtk_about_dialog_new();
    auto* about = GTK_ABOUT_DIALOG(dialog);
    if (metadata.name)
        gtk_about_dialog_set_program_name(about, metadata.name->c_str());
    if (metadata.version)
        gtk_about_dialog_set_version(about, metadata.version->c_str());
    if (metadata.copyright)
        gtk_about_dialog_set_copyright(about, metadata.copyright->c_str());
    std::vector<char const*> authors;
    if (metadata.authors) {
        for (auto const& author : *metadata.authors)
            authors.push_back(author.c_str());
        // GTK expects the list to end with a null pointer. It copies the strings, so the vector
        // may go away afterwards.
        authors.push_back(nullptr);
        gtk_about_dialog_set_authors(about, authors.data());
    }
    if (parent)
        gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(parent->native_window()));
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    connect_guarded<void(GtkDialog*, int)>(
        dialog, "response", [](GtkDialog* shown, int) { gtk_widget_destroy(GTK_WIDGET(shown)); });
    gtk_widget_show(dialog);
}

} // namespace tourvane
