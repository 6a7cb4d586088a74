// The `dialog` service: GTK message, confirmation and file panels, shown on the main thread
// with the calling window as parent. A file picked in a save or open panel joins the file
// scope for the rest of the run, so the page's following write_file to it is allowed.
//
// confirm {message, title?, kind?, okButtonLabel?, cancelButtonLabel?} -> true/false;
// ask (Yes/No) -> true/false; message {message, title?, kind?, okButtonLabel?} -> null;
// save {options: {defaultPath?, filters?}} -> path or null; open {options} -> path(s) or null.
#pragma once

#include "ipc/CommandTable.h"
#include "registry/NativeService.h"
#include "services/common/ServiceEnvironment.h"

typedef struct _GtkWindow GtkWindow;

namespace tourvane {

class DialogService final : public NativeService, public CommandHandler {
public:
    explicit DialogService(std::shared_ptr<ServiceEnvironment> environment)
        : m_environment(std::move(environment)) {}

    std::string_view name() const override { return "dialog"; }
    std::optional<std::string> page_script() const override;
    bool handle_command(InvokeCall const&) override;

    struct MessageArguments {
        std::string message;
        std::optional<std::string> title;
        std::string kind;
        std::optional<std::string> ok_label;
        std::optional<std::string> cancel_label;
        static ErrorOr<MessageArguments> decode(ArgumentReader&);
    };
    struct FileFilter {
        std::string name;
        std::vector<std::string> extensions;
    };
    struct FileArguments {
        std::optional<std::string> title;
        std::optional<std::string> default_path;
        bool directory{false};
        bool multiple{false};
        std::vector<FileFilter> filters;
        static ErrorOr<FileArguments> decode(ArgumentReader&);
    };

    void confirm(InvokeCall const&, MessageArguments);
    void ask(InvokeCall const&, MessageArguments);
    void message(InvokeCall const&, MessageArguments);
    void save(InvokeCall const&, FileArguments);
    void open(InvokeCall const&, FileArguments);

private:
    enum class Buttons {
        Ok,
        OkCancel,
        YesNo,
    };
    void show_message(InvokeCall const&, MessageArguments, Buttons);
    void show_file_chooser(InvokeCall const&, FileArguments, bool saving);

    GtkWindow* parent_for(std::string const& label) const;
    std::shared_ptr<ServiceEnvironment> m_environment;
};

} // namespace tourvane
