/*
 * Shows desktop notifications for pages through libnotify. The page script replaces
 * window.Notification with a version that invokes the commands here, and the command table leads
 * each call to its method. `notify` hands its work to a single bounded worker, which answers the
 * call once the notification was shown or failed; the two permission commands answer at once, and
 * always with a grant.
 */
#include "services/notification/NotificationService.h"

#include "ipc/IpcNames.h"
#include "scripts/PageScripts.h"
#include "services/common/Tasks.h"

#include <libnotify/notify.h>

namespace tourvane {

static CommandTable<NotificationService> const s_notification_commands{
    command("notify", &NotificationService::notify),
    command("is_permission_granted", &NotificationService::is_permission_granted),
    command("request_permission", &NotificationService::request_permission),
};

bool NotificationService::handle_command(InvokeCall const& call) {
    return s_notification_commands.dispatch(*this, call);
}

// The permission starts as 'default' and changes when the is_permission_granted answer arrives:
// true gives 'granted', false 'denied', null 'default'. A page that assigns it gets an exception,
// because the setter accepts a value only while setPermission holds permissionWritable true.
std::optional<std::string> NotificationService::page_script() const {
    std::string invoke = std::string("window.") + ipc_names::internals_object + ".invoke";
    return wrapped_service_script(
        std::string("let permission = 'default'; let permissionWritable = false;\n") +
        "function setPermission(value) { permissionWritable = true; window.Notification.permission = value; "
        "permissionWritable = false; }\n" +
        "window.Notification = function (title, options) { const opts = options || {}; opts.title = title; "
        "Object.freeze(opts);\n" +
        "  " + invoke + "('plugin:notification|notify', { options: opts }); };\n" +
        "window.Notification.requestPermission = async function () { const answer = await " + invoke +
        "('plugin:notification|request_permission');\n" +
        "  setPermission(answer === 'prompt' || answer === 'prompt-with-rationale' ? 'default' : answer); "
        "return answer; };\n" +
        "Object.defineProperty(window.Notification, 'permission', { enumerable: true, get: () => "
        "permission,\n" +
        "  set: (value) => { if (!permissionWritable) throw new Error('Readonly property'); permission = "
        "value; } });\n" +
        invoke +
        "('plugin:notification|is_permission_granted').then((granted) => setPermission(granted === null ? "
        "'default' : granted ? 'granted' : 'denied'));");
}

ErrorOr<NotificationService::NotifyArguments>
NotificationService::NotifyArguments::decode(ArgumentReader& reader) {
    auto options = TRY(reader.nested("options", true));
    // A missing title or body becomes an empty string, and notify later passes an empty body to
    // libnotify as null.
    return NotifyArguments{TRY(options.optional_string("title", max_title_bytes)).value_or(""),
                           TRY(options.optional_string("body", max_message_bytes)).value_or("")};
}

// libnotify is used from one thread only; a page that sends more than this many at once is told "busy".
static SerialWorker& notification_worker() {
    // Created at the first notification and shared by all instances of the service, so the limit
    // holds for them together.
    static SerialWorker s_worker("notifications", NotificationService::max_waiting_notifications);
    return s_worker;
}

void NotificationService::notify(InvokeCall const& call, NotifyArguments arguments) {
    // The lambda runs after this method has returned, so it keeps its own copies of the call and
    // the product name and does not touch the service.
    bool queued = notification_worker().try_run([call, title = std::move(arguments.title),
                                                 body = std::move(arguments.body),
                                                 application = m_environment->product_name] {
        // Runs on the worker, like every libnotify call here. A failed start is not remembered, so
        // the next notification tries again.
        if (!notify_is_initted() && !notify_init(application.c_str()))
            return call.reject("the desktop notification service is not available");
        NotifyNotification* notification =
            notify_notification_new(title.c_str(), body.empty() ? nullptr : body.c_str(), nullptr);
        GError* error = nullptr;
        bool shown = notify_notification_show(notification, &error);
        // Released before the result is looked at, so both outcomes free it; the error is a
        // separate object and stays valid.
        g_object_unref(notification);
        if (!shown) {
            // The text is copied before the error is freed, and a failure that sets no error still
            // gets a message.
            std::string message = error ? error->message : "the notification could not be shown";
            g_clear_error(&error);
            return call.reject(message);
        }
        call.resolve(nullptr);
    });
    // A refused task never runs, so the call has to be answered here or the page would wait
    // forever.
    if (!queued)
        call.reject("busy");
}

void NotificationService::is_permission_granted(InvokeCall const& call, NoArguments) {
    call.resolve(true);
}

void NotificationService::request_permission(InvokeCall const& call, NoArguments) {
    call.resolve("granted");
}

} // namespace tourvane
