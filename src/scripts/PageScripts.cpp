/*
 * Turns script templates into the JavaScript that links a page to the native side. with_names
 * fills in the shared names by text replacement, while values enter as JSON.parse expressions or
 * JSON strings. build_ipc_script makes the script that holds the invoke key, and
 * build_page_scripts places it among the others in the order they depend on. In the page, invoke
 * stores two callbacks and passes their ids to ipc, postMessage sends the request, and runCallback
 * hands the reply to one of the two.
 */
#include "scripts/PageScripts.h"

#include "events/EventScripts.h"
#include "ipc/CommandRouter.h"
#include "ipc/IpcNames.h"

#include <nlohmann/json.hpp>

namespace tourvane {

// The search resumes behind the inserted value, so a value that contains its own placeholder does
// not loop: replacing a by aa in "aba" gives "aabaa". The placeholder must not be empty, since an
// empty one matches at every position and the loop would never end.
static std::string replace_all(std::string text, std::string const& placeholder, std::string const& value) {
    for (std::size_t at = 0; (at = text.find(placeholder, at)) != std::string::npos; at += value.size())
        text.replace(at, placeholder.size(), value);
    return text;
}

// The text passes two parsers in the page: the single-quoted literal removes the backslashes added
// here, then JSON.parse reads what is left. Only the backslash and the single quote need escaping,
// provided the input is JSON text without raw line breaks, as dump() without an indent produces
// it.
std::string script_value(std::string const& json_text) {
    std::string escaped;
    for (char c : json_text) {
        if (c == '\\' || c == '\'')
            escaped += '\\';
        escaped += c;
    }
    return "JSON.parse('" + escaped + "')";
}

// For plain text rather than JSON: dump() adds the quotes and escapes, and script_value wraps the
// result. dump() throws if the text is not valid UTF-8.
static std::string text_value(std::string const& text) {
    return script_value(nlohmann::json(text).dump());
}

// Given to both the IPC and the core script. In the IPC script, a value other than 'android' makes
// the custom scheme the first choice for all commands.
static constexpr char s_os_name[] = "linux";

// Replaces the shared names in a script template.
static std::string with_names(std::string script) {
    // This name goes in bare, both after "window." and between quotes, so it has to be a plain
    // identifier. The flag name below stands between quotes. The others become complete
    // expressions, so their placeholders must stand where a template expects a value, not inside a
    // string.
    script = replace_all(script, "__INTERNALS__", ipc_names::internals_object);
    script = replace_all(script, "__IN_SHELL_FLAG__", ipc_names::in_shell_flag);
    script = replace_all(script, "__CALLBACK_HEADER__", text_value(ipc_names::callback_header));
    script = replace_all(script, "__ERROR_HEADER__", text_value(ipc_names::error_header));
    script = replace_all(script, "__KEY_HEADER__", text_value(ipc_names::invoke_key_header));
    script = replace_all(script, "__RESPONSE_HEADER__", text_value(ipc_names::response_kind_header));
    script = replace_all(script, "__KEY_FIELD__", text_value(ipc_names::invoke_key_field));
    script = replace_all(script, "__SERIALIZE_HOOK__", text_value(ipc_names::serialize_hook));
    script = replace_all(script, "__IPC_SCHEME__", text_value(ipc_names::ipc_scheme));
    return script;
}

// Prepares a payload: raw bytes travel as they are, everything else as JSON.
static constexpr char s_process_ipc_message[] = R"JS(function processIpcMessage(message) {
    if (message instanceof ArrayBuffer || ArrayBuffer.isView(message)) {
      return { contentType: 'application/octet-stream', data: message };
    }
    const hook = __SERIALIZE_HOOK__;
    const data = JSON.stringify(message, (_key, value) => {
      if (value instanceof Map) return Object.fromEntries(value.entries());
      if (value instanceof Uint8Array) return Array.from(value);
      if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value));
      if (typeof value === 'object' && value !== null && hook in value) return value[hook]();
      return value;
    });
    return { contentType: 'application/json', data };
  })JS";

// The fallback path of the IPC script posts through this object. It is frozen, and its property is
// neither writable nor configurable, so later scripts in the page cannot replace postMessage on
// it.
static constexpr char s_ipc_object_script[] = R"JS(Object.defineProperty(window, 'ipc', {
  value: Object.freeze({ postMessage: (message) => window.webkit.messageHandlers.ipc.postMessage(message) }),
});)JS";

// Has to run before the IPC, metadata and core scripts, which define their properties on the
// internals object. That object is left extensible for this reason, and one that is already there
// is kept.
static constexpr char s_in_shell_script[] =
    R"JS(Object.defineProperty(window, '__IN_SHELL_FLAG__', { value: true });
if (!('__INTERNALS__' in window)) {
  Object.defineProperty(window, '__INTERNALS__', { value: { plugins: {} } });
})JS";

// The invoke key lives in a constant of this function only: no object the page can reach
// holds it, and the exposed function's source text names the constant, not the key.
static constexpr char s_ipc_script[] = R"JS((function () {
  const invokeKey = __TEMPLATE_invoke_key__;
  const processIpcMessage = __TEMPLATE_process_ipc_message__;
  const osName = __TEMPLATE_os_name__;
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__;
  let customProtocolIpcFailed = false;
  const canUseCustomProtocol = osName !== 'android';

  function sendIpcMessage(message) {
    const { cmd, callback, error, payload, options } = message;
    if (!customProtocolIpcFailed && (canUseCustomProtocol || cmd === fetchChannelDataCommand)) {
      const { contentType, data } = processIpcMessage(payload);
      const headers = new Headers((options && options.headers) || {});
      headers.set('Content-Type', contentType);
      headers.set(__CALLBACK_HEADER__, `${callback}`);
      headers.set(__ERROR_HEADER__, `${error}`);
      headers.set(__KEY_HEADER__, invokeKey);
      // JSON text travels as its UTF-8 bytes: WebKit hands a byte body to the scheme handler
      // far sooner than a text body.
      const body = typeof data === 'string' ? new TextEncoder().encode(data) : data;
      fetch(window.__INTERNALS__.convertFileSrc(cmd, __IPC_SCHEME__), { method: 'POST', body, headers })
        .then((response) => {
          const target = response.headers.get(__RESPONSE_HEADER__) === 'ok' ? callback : error;
          const type = (response.headers.get('content-type') || '').split(',')[0];
          const read = type === 'application/json' ? response.json() : type === 'text/plain' ? response.text() : response.arrayBuffer();
          return read.then((value) => [target, value]);
        })
        .then(
          ([target, value]) => window.__INTERNALS__.runCallback(target, value),
          (failure) => {
            console.warn('IPC custom protocol failed, using the postMessage interface from now on', failure);
            customProtocolIpcFailed = true;
            sendIpcMessage(message);
          },
        );
    } else {
      // The key first and the ids right after it: the shell reads them before the rest.
      const { data } = processIpcMessage({
        [__KEY_FIELD__]: invokeKey,
        callback, error, cmd,
        options: { ...options, customProtocolIpcBlocked: customProtocolIpcFailed },
        payload,
      });
      window.ipc.postMessage(data);
    }
  }

  Object.defineProperty(window.__INTERNALS__, 'postMessage', { value: sendIpcMessage });
})();)JS";

// The label placeholders stand without quotes, because the JSON strings put in their place bring
// their own.
static constexpr char s_metadata_script[] = R"JS(Object.defineProperty(window.__INTERNALS__, 'metadata', {
  value: { currentWindow: { label: __WINDOW_LABEL__ }, currentWebview: { label: __WEBVIEW_LABEL__ } },
});)JS";

// invoke registers a success and a failure callback under random 32-bit ids; whichever runs first
// removes both, so a promise settles once and leaves nothing in callbacks. While ipc is missing,
// requests wait in queued and a 50 ms timer sends them in order. An id without a callback only
// logs a warning. convertFileSrc escapes the whole path: plugin:window|title becomes
// plugin%3Awindow%7Ctitle after localhost/. The event part is inserted in the same function and
// can use these helpers directly.
static constexpr char s_core_script[] = R"JS((function () {
  (function () {
    function deepFreeze(object) {
      for (const name of Object.getOwnPropertyNames(object)) {
        const value = object[name];
        if (value && typeof value === 'object') deepFreeze(value);
      }
      return Object.freeze(object);
    }
    Object.defineProperty(window.__INTERNALS__, '__TOURVANE_PATTERN__', { value: deepFreeze(JSON.parse('{"pattern":"brownfield"}')) });
  })();

  Object.defineProperty(window.__INTERNALS__, 'ipc', {
    value: function ipc(message) { window.__INTERNALS__.postMessage(message); },
  });

  const osName = __OS_NAME__;
  const callbacks = {};
  function uid() { return window.crypto.getRandomValues(new Uint32Array(1))[0]; }
  function unregisterCallback(id) { delete callbacks[id]; }
  function transformCallback(callback, once = false) {
    const id = uid();
    callbacks[id] = (result) => {
      if (once) unregisterCallback(id);
      return callback && callback(result);
    };
    return id;
  }
  function runCallback(id, value) {
    const callback = callbacks[id];
    if (callback) callback(value);
    else console.warn(`[TOURVANE] Couldn't find callback id ${id}. This might happen when the app is reloaded while a native operation is still running.`);
  }
  const queued = [];
  let polling = null;
  function invoke(cmd, payload = {}, options) {
    return new Promise((resolve, reject) => {
      const callback = transformCallback((result) => { resolve(result); unregisterCallback(error); }, true);
      const error = transformCallback((failure) => { reject(failure); unregisterCallback(callback); }, true);
      const send = () => window.__INTERNALS__.ipc({ cmd, callback, error, payload, options });
      if (window.__INTERNALS__.ipc) { send(); return; }
      queued.push(send);
      if (!polling) {
        polling = setInterval(() => {
          if (!window.__INTERNALS__.ipc) return;
          clearInterval(polling);
          for (const next of queued.splice(0)) next();
        }, 50);
      }
    });
  }
  function convertFileSrc(path, protocol = 'asset') {
    return `${protocol}://localhost/${encodeURIComponent(path)}`;
  }
  for (const [name, value] of Object.entries({ invoke, transformCallback, unregisterCallback, runCallback, callbacks, convertFileSrc })) {
    Object.defineProperty(window.__INTERNALS__, name, { value });
  }
  void osName;

  __EVENT_PART__
})();)JS";

// The script posts each request to the custom scheme and picks the callback by the response
// header: 'ok' selects callback, anything else error. If the fetch or the reading of its body
// fails, it switches to postMessage until the page is reloaded and sends the same message again.
// An exception thrown by the callback itself does not cause this, because the failure handler sits
// in the same then(). On the postMessage path the payload is nested in the message, so a
// Uint8Array travels as an array of numbers.
std::string build_ipc_script(std::string const& invoke_key_text) {
    // The process-message text first: the later values must not be searched for placeholders.
    std::string script = with_names(s_ipc_script);
    script = replace_all(script, "__TEMPLATE_process_ipc_message__", with_names(s_process_ipc_message));
    script = replace_all(script, "__TEMPLATE_os_name__", text_value(s_os_name));
    script =
        replace_all(script, "__TEMPLATE_fetch_channel_data_command__", text_value(channel_fetch_command));
    // Put in as the last value, so no replacement runs over the key. The template has this
    // placeholder once, which keeps the key to a single copy.
    script = replace_all(script, "__TEMPLATE_invoke_key__", text_value(invoke_key_text));
    return script;
}

// Yields five scripts plus one for each service script, and their positions matter: each may use
// what the earlier ones defined. With no service scripts the result is just the five.
std::vector<std::string> build_page_scripts(PageLabels const& labels, std::string const& ipc_script,
                                            std::vector<std::string> const& service_scripts) {
    std::vector<std::string> scripts;
    scripts.push_back(s_ipc_object_script);
    scripts.push_back(with_names(s_in_shell_script));
    scripts.push_back(ipc_script);
    auto metadata = with_names(s_metadata_script);
    // dump() supplies quotes and escapes, so a label with a quote in it still gives a valid
    // literal.
    metadata = replace_all(metadata, "__WINDOW_LABEL__", nlohmann::json(labels.window).dump());
    metadata = replace_all(metadata, "__WEBVIEW_LABEL__", nlohmann::json(labels.webview).dump());
    scripts.push_back(metadata);
    auto core = replace_all(with_names(s_core_script), "__OS_NAME__", text_value(s_os_name));
    // Inserted after with_names has run, so the event part must arrive with its shared names
    // already filled in.
    scripts.push_back(replace_all(core, "__EVENT_PART__", event_part_script()));
    // Service scripts come wrapped already (wrapped_service_script).
    for (auto const& script : service_scripts)
        scripts.push_back(script);
    return scripts;
}

// The function scope keeps a service's own names, such as osName, apart from those of other
// scripts. The closing follows on the same line, so the text must not end in a // comment, which
// would swallow it.
std::string wrapped_service_script(std::string const& text) {
    return "(function () { " + text + " })();";
}

} // namespace tourvane
