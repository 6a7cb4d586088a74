/*
 * Shows GTK message boxes and file choosers for the page's dialog commands and sends back what the
 * user chose. Once the arguments are decoded, show_message() or show_file_chooser() has the dialog
 * built on the main thread and does not wait for the user. The answer is sent later by the
 * dialog's response handler, which holds its own copy of the call and destroys the dialog. A file
 * chooser also adds the chosen paths to the shared file scope before it answers. The page script
 * sends the browser's alert and confirm the same way.
 */
#include "services/dialog/DialogService.h"
#include "common/GuardedCallbacks.h"

#include "common/Log.h"
#include "ipc/IpcNames.h"
#include "scripts/PageScripts.h"
#include "services/common/Tasks.h"

#include <gtk/gtk.h>
#include <string>
#include <utility>

namespace tourvane {

// More filters than anyone picks from would only make the panel's list reach the X server's limits.
static constexpr std::size_t max_dialog_filters = 64;

static CommandTable<DialogService> const s_dialog_commands{
    command("confirm", &DialogService::confirm), command("ask", &DialogService::ask),
    command("message", &DialogService::message), command("save", &DialogService::save),
    command("open", &DialogService::open),
};

// window_for_label stays empty until the environment is filled, and calling an empty std::function
// throws, hence the test. Without a window the dialog is shown with no parent.
GtkWindow* DialogService::parent_for(std::string const& label) const {
    auto* window = m_environment->window_for_label ? m_environment->window_for_label(label) : nullptr;
    return window ? GTK_WINDOW(window) : nullptr;
}

bool DialogService::handle_command(InvokeCall const& call) {
    return s_dialog_commands.dispatch(*this, call);
}

// The replacements do not block as the browser's own functions do. confirm gives a promise, so a
// page must await it: if (confirm("x")) without await is always true. alert returns at once and
// drops the answer.
std::optional<std::string> DialogService::page_script() const {
    std::string internals = std::string("window.") + ipc_names::internals_object;
    return wrapped_service_script("window.alert = function (message) { " + internals +
                                  ".invoke('plugin:dialog|message', { message: message.toString() }); };\n" +
                                  "window.confirm = async function (message) { return " + internals +
                                  ".invoke('plugin:dialog|confirm', { message: message.toString() }); };");
}

ErrorOr<DialogService::MessageArguments> DialogService::MessageArguments::decode(ArgumentReader& reader) {
    MessageArguments arguments;
    arguments.message = TRY(reader.string("message", max_message_bytes));
    arguments.title = TRY(reader.optional_string("title", max_title_bytes));
    arguments.kind = TRY(reader.optional_string("kind", max_title_bytes)).value_or("info");
    // Checked here because show_message() treats everything but warning and error as info, so an
    // unknown kind would pass unnoticed as an info box.
    if (arguments.kind != "info" && arguments.kind != "warning" && arguments.kind != "error")
        return reader.invalid("kind", "unknown variant `" + arguments.kind +
                                          "`, expected one of `info`, `warning`, `error`");
    arguments.ok_label = TRY(reader.optional_string("okButtonLabel", max_title_bytes));
    arguments.cancel_label = TRY(reader.optional_string("cancelButtonLabel", max_title_bytes));
    return arguments;
}

// The fields sit one level down in options, and reading them through the nested reader gives
// errors their full path, such as options.defaultPath. Saving and opening share this decoder;
// show_file_chooser() drops what does not apply to saving.
ErrorOr<DialogService::FileArguments> DialogService::FileArguments::decode(ArgumentReader& reader) {
    auto options = TRY(reader.nested("options"));
    FileArguments arguments;
    arguments.title = TRY(options.optional_string("title", max_title_bytes));
    arguments.default_path = TRY(options.optional_string("defaultPath", max_title_bytes));
    arguments.directory = TRY(options.optional_bool("directory")).value_or(false);
    arguments.multiple = TRY(options.optional_bool("multiple")).value_or(false);
    auto filters = TRY(options.array("filters"));
    if (filters.size() > max_dialog_filters)
        return options.invalid("filters", "more than " + std::to_string(max_dialog_filters) + " filters");
    for (std::size_t index = 0; index < filters.size(); ++index) {
        auto filter = TRY(options.element("filters", index, filters[index]));
        arguments.filters.push_back({TRY(filter.optional_string("name", max_title_bytes)).value_or("Files"),
                                     TRY(filter.string_list("extensions", max_title_bytes))});
    }
    return arguments;
}

void DialogService::confirm(InvokeCall const& call, MessageArguments arguments) {
    show_message(call, std::move(arguments), Buttons::OkCancel);
}

void DialogService::ask(InvokeCall const& call, MessageArguments arguments) {
    show_message(call, std::move(arguments), Buttons::YesNo);
}

void DialogService::message(InvokeCall const& call, MessageArguments arguments) {
    show_message(call, std::move(arguments), Buttons::Ok);
}

void DialogService::show_message(InvokeCall const& call, MessageArguments arguments, Buttons buttons) {
    run_on_main_thread([this, call, arguments = std::move(arguments), buttons] {
        GtkMessageType type = arguments.kind == "warning" ? GTK_MESSAGE_WARNING
                              : arguments.kind == "error" ? GTK_MESSAGE_ERROR
                                                          : GTK_MESSAGE_INFO;
        // One custom label is enough to replace the whole standard set: ask with only
        // okButtonLabel "Delete" shows Cancel and Delete, not Yes and No.
        bool custom = arguments.ok_label || arguments.cancel_label;
        GtkButtonsType standard = GTK_BUTTONS_NONE;
        if (!custom)
            standard = buttons == Buttons::Ok      ? GTK_BUTTONS_OK
                       : buttons == Buttons::YesNo ? GTK_BUTTONS_YES_NO
                                                   : GTK_BUTTONS_OK_CANCEL;
        auto* parent = parent_for(call.window_label);
        // The message goes through "%s" because GTK takes a printf format here; a text such as
        // "100% done" would otherwise be read as one.
        auto* dialog =
            gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                   type, standard, "%s", arguments.message.c_str());
        gtk_window_set_title(GTK_WINDOW(dialog),
                             arguments.title.value_or(m_environment->product_name).c_str());
        if (!custom && buttons != Buttons::Ok)
            gtk_dialog_set_default_response(GTK_DIALOG(dialog),
                                            buttons == Buttons::YesNo ? GTK_RESPONSE_YES : GTK_RESPONSE_OK);
        if (custom) {
            // A plain message has a single button, so a cancelButtonLabel sent with it is not
            // shown, though it still switches to custom buttons: the button then reads Ok.
            if (buttons != Buttons::Ok)
                gtk_dialog_add_button(GTK_DIALOG(dialog), arguments.cancel_label.value_or("Cancel").c_str(),
                                      GTK_RESPONSE_CANCEL);
            // The custom button answers GTK_RESPONSE_OK for ask too, which is why the handler
            // below takes both OK and YES as true.
            gtk_dialog_add_button(GTK_DIALOG(dialog), arguments.ok_label.value_or("Ok").c_str(),
                                  GTK_RESPONSE_OK);
            gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        }
        connect_guarded<void(GtkDialog*, int)>(
            dialog, "response", [call, buttons](GtkDialog* shown, int response) {
                // Closed whatever the answer does.
                std::unique_ptr<GtkWidget, void (*)(GtkWidget*)> closing(GTK_WIDGET(shown),
                                                                         gtk_widget_destroy);
                // A plain message answers null however it is closed. For the others, closing the
                // window without pressing a button gives GTK_RESPONSE_DELETE_EVENT, which counts
                // as false like Cancel or No.
                if (buttons == Buttons::Ok)
                    call.resolve(nullptr);
                else
                    call.resolve(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES);
            });
        gtk_widget_show_all(dialog);
    });
}

void DialogService::save(InvokeCall const& call, FileArguments arguments) {
    show_file_chooser(call, std::move(arguments), true);
}

void DialogService::open(InvokeCall const& call, FileArguments arguments) {
    show_file_chooser(call, std::move(arguments), false);
}

// The folder a file dialog opens in: the asked one when it exists, else the user's documents or downloads
// folder, else the home folder; never the program's working directory, where GTK opens without one (a
// suggested "~/Downloads/Day.pdf" on a system without a Downloads folder opened there).
static std::string starting_folder(char const* asked) {
    // The absolute test matters for a bare file name: "Day.pdf" has the folder ".", which exists
    // but is the working directory.
    if (asked && g_path_is_absolute(asked) && g_file_test(asked, G_FILE_TEST_IS_DIR))
        return asked;
    std::string const home = g_get_home_dir();
    // Tried in order: the configured documents folder, ~/Documents, the configured downloads
    // folder, ~/Downloads. A folder that is not configured becomes an empty candidate and is
    // skipped.
    for (auto [directory, usual_name] : {std::pair{G_USER_DIRECTORY_DOCUMENTS, "Documents"},
                                         std::pair{G_USER_DIRECTORY_DOWNLOAD, "Downloads"}}) {
        char const* configured = g_get_user_special_dir(directory);
        for (std::string candidate : {std::string(configured ? configured : ""), home + "/" + usual_name}) {
            // The user-dirs settings name the home folder itself for a folder they do not have.
            if (!candidate.empty() && candidate != home && g_file_test(candidate.c_str(), G_FILE_TEST_IS_DIR))
                return candidate;
        }
    }
    return home;
}

void DialogService::show_file_chooser(InvokeCall const& call, FileArguments arguments, bool saving) {
    run_on_main_thread([this, call, options = std::move(arguments), saving] {
        auto* parent = parent_for(call.window_label);
        // directory and multiple count only for opening: GTK does not allow multiple selection in
        // a save chooser, and the handler then answers with one path.
        bool directory = !saving && options.directory;
        bool multiple = !saving && options.multiple;
        auto action = saving      ? GTK_FILE_CHOOSER_ACTION_SAVE
                      : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                  : GTK_FILE_CHOOSER_ACTION_OPEN;
        std::string title = options.title.value_or(saving ? "Save File" : "Open File");
        auto* dialog =
            gtk_file_chooser_dialog_new(title.c_str(), parent, action, "_Cancel", GTK_RESPONSE_CANCEL,
                                        saving ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
        auto* chooser = GTK_FILE_CHOOSER(dialog);
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        gtk_file_chooser_set_select_multiple(chooser, multiple);
        // Declared outside the block so that the string lives until starting_folder() has read it;
        // it stays null without a default path, which starting_folder() accepts.
        g_autofree char* folder = nullptr;
        if (options.default_path) {
            std::string const& path = *options.default_path;
            // With "/home/a/Day.pdf" the folder is "/home/a" and the base "Day.pdf". The base
            // becomes the suggested name when saving, while opening uses only the folder.
            folder = g_path_get_dirname(path.c_str());
            g_autofree char* base = g_path_get_basename(path.c_str());
            if (saving)
                gtk_file_chooser_set_current_name(chooser, base);
        }
        std::string const start = starting_folder(folder);
        gtk_file_chooser_set_current_folder(chooser, start.c_str());
        log_line("Dialog", std::string(saving ? "save" : "open") + " dialog opens in " + start);
        for (auto const& entry : options.filters) {
            auto* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, entry.name.c_str());
            for (auto const& extension : entry.extensions)
                gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
            gtk_file_chooser_add_filter(chooser, filter);
        }
        // The handler's own shared pointer keeps this scope alive, even if the environment is
        // given a new one while the dialog is open.
        auto scope = m_environment->file_scope;
        connect_guarded<void(GtkDialog*, int)>(
            dialog, "response", [call, scope, directory, multiple](GtkDialog* shown, int response) {
                // Closed whatever the answer does.
                std::unique_ptr<GtkWidget, void (*)(GtkWidget*)> closing(GTK_WIDGET(shown),
                                                                         gtk_widget_destroy);
                auto* chooser = GTK_FILE_CHOOSER(shown);
                if (response != GTK_RESPONSE_ACCEPT)
                    return call.resolve(nullptr);
                nlohmann::json paths = nlohmann::json::array();
                GSList* files = gtk_file_chooser_get_filenames(chooser);
                for (GSList* item = files; item; item = item->next) {
                    std::string path = static_cast<char*>(item->data);
                    // Allowed before the page learns the path, so that it can use the file
                    // straight away. A chosen folder is allowed with what lies below it, a file
                    // only by itself.
                    scope->allow_path(path, directory ? FileScope::Depth::Recursive : FileScope::Depth::File);
                    paths.push_back(path);
                }
                g_slist_free_full(files, g_free);
                // GTK leaves out selections that have no local path, so the list can be empty even
                // after an accept; the page then gets null, as after a cancel.
                if (paths.empty())
                    return call.resolve(nullptr);
                // The shape follows the request, not the number chosen: with multiple, one file
                // still comes as a list of one, otherwise as a plain string.
                call.resolve(multiple ? paths : paths[0]);
            });
        gtk_widget_show_all(dialog);
    });
}

} // namespace tourvane
