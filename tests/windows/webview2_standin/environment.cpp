// The loader's entry points and the environment, the stand-in's browser process.

#include <cstdio>
#include <cstdlib>

#include "standin.h"

namespace standin {

namespace {

// After a browser process exit the environment makes no controller; this is what the runtime
// answers then.
const HRESULT kExited = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
// A user-data folder that a browser process still holds.
const HRESULT kFolderBusy = HRESULT_FROM_WIN32(ERROR_BUSY);

// Counts up before use, so the first environment is number 1; the number tells environments apart
// in the record and in controller names.
int environments_made = 0;
// From a browser process exit until its BrowserProcessExited, the folder is held; in busy mode
// the first controllers after that still find it in use.
bool folder_held = false;
// Set from ZEB_STANDIN_BUSY at each browser exit and counted down by controller_result.
int busy_left = 0;

// The cast to unsigned keeps a failure code, which is negative as an HRESULT, in eight hexadecimal
// digits: E_FAIL gives "0x80004005". That is ten characters and the terminator, within the 16 of
// the buffer.
std::string code_text(HRESULT result) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    return code;
}

// The colour a view is created with: WEBVIEW2_DEFAULT_BACKGROUND_COLOR as the runtime reads it
// (hexadecimal AARRGGBB), else opaque white.
bool created_opaque() {
    std::string colour = setting("WEBVIEW2_DEFAULT_BACKGROUND_COLOR");
    if (colour.empty()) return true;
    unsigned long argb = std::strtoul(colour.c_str(), nullptr, 16);
    // The top byte is the alpha. "00FFFFFF" leaves 0 and means transparent, "FF102030" leaves 255
    // and means opaque. Six digits without an alpha also leave 0, as does text that is no
    // hexadecimal number.
    return (argb >> 24) != 0;
}

// The order decides which error a caller sees: an exited environment answers kExited even while
// the folder is held. The busy count goes down only for requests that pass all the earlier checks.
// With a count of 2, the first two requests after the folder is free get kFolderBusy and the third
// succeeds.
HRESULT controller_result(Environment* environment, HWND parent) {
    if (setting("ZEB_STANDIN_FAIL") == "controller") return E_FAIL;
    if (environment->exited) return kExited;
    if (!IsWindow(parent)) return HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
    if (folder_held) return kFolderBusy;
    if (busy_left > 0) {
        --busy_left;
        return kFolderBusy;
    }
    return S_OK;
}

HRESULT create_controller(Environment* environment, HWND parent,
                          ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    std::string name = window_name(parent);
    record("environment " + std::to_string(environment->number) + " CreateCoreWebView2Controller " +
           name);
    flag_if_in_handler("CreateCoreWebView2Controller");
    // The colour is read at the time of the call, while the result is decided in the deferred
    // part. A window destroyed or a browser gone in between therefore still turns into a failure.
    bool opaque = created_opaque();
    // The caller may drop both objects before the deferred part runs, so each gets a reference
    // here that is given back at its end.
    add_ref(environment);
    add_ref(handler);
    later([environment, parent, handler, name, opaque] {
        HRESULT result = controller_result(environment, parent);
        Controller* controller =
            SUCCEEDED(result) ? make_controller(environment, parent, opaque) : nullptr;
        record("environment " + std::to_string(environment->number) + " controller for " + name +
               " " + code_text(result));
        // The handler is called on failure too, with a null controller. On success it has to take
        // its own reference during the call, because the one held here is released right after.
        handler->lpVtbl->Invoke(handler, result,
                                reinterpret_cast<ICoreWebView2Controller*>(controller));
        release(controller);
        release(handler);
        release(environment);
    });
    return S_OK;
}

// The reason phrase is left unnamed and dropped; content, status and headers go into the response,
// and the caller receives it through out.
HRESULT create_response(IStream* content, int status, LPCWSTR, LPCWSTR headers,
                        ICoreWebView2WebResourceResponse** out) {
    if (!out) return E_POINTER;
    *out = reinterpret_cast<ICoreWebView2WebResourceResponse*>(
        make_response(content, status, narrow(headers)));
    return S_OK;
}

struct ExitedArgs : Object<ICoreWebView2BrowserProcessExitedEventArgsVtbl> {
    static bool implements(REFIID iid) {
        return IsEqualIID(iid, IID_ICoreWebView2BrowserProcessExitedEventArgs);
    }
};

// Raised once every process of the browser has gone and the user-data folder is free.
void report_exited(Environment* environment) {
    static const auto exited_table = [] {
        auto t = table<ExitedArgs, ICoreWebView2BrowserProcessExitedEventArgsVtbl>();
        t.get_BrowserProcessExitKind = [](auto*,
                                          COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND* out) -> HRESULT {
            *out = COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_FAILED;
            return S_OK;
        };
        return t;
    }();
    auto* args = new ExitedArgs;
    args->lpVtbl = &exited_table;
    record("environment " + std::to_string(environment->number) + " BrowserProcessExited");
    // Cleared before the handlers run, so the folder no longer counts as held for a controller
    // asked for from inside one of them. A busy count can still turn that request away.
    folder_held = false;
    // Lives until the function returns and so covers each Invoke below.
    InHandler running;
    // Goes over a copy, because a handler may register another one and so reallocate the list. A
    // handler added this way is not called for this event.
    for (auto* h : std::vector(environment->on_exited)) {
        h->lpVtbl->Invoke(h, reinterpret_cast<ICoreWebView2Environment*>(environment),
                          reinterpret_cast<ICoreWebView2BrowserProcessExitedEventArgs*>(args));
    }
    release(args);
}

const ICoreWebView2Environment5Vtbl& environment_table() {
    static const ICoreWebView2Environment5Vtbl t = [] {
        auto t = table<Environment, ICoreWebView2Environment5Vtbl>();
        t.CreateCoreWebView2Controller = [](auto* self, HWND parent, auto* handler) -> HRESULT {
            return create_controller(reinterpret_cast<Environment*>(self), parent, handler);
        };
        t.CreateWebResourceResponse = [](auto*, IStream* content, int status, LPCWSTR reason,
                                         LPCWSTR headers, auto** out) -> HRESULT {
            return create_response(content, status, reason, headers, out);
        };
        t.add_BrowserProcessExited = [](auto* self, auto* handler, auto* token) -> HRESULT {
            auto* e = reinterpret_cast<Environment*>(self);
            if (!handler) return E_INVALIDARG;
            record("environment " + std::to_string(e->number) + " add_BrowserProcessExited");
            // The list owns this reference until the environment is destroyed.
            add_ref(handler);
            e->on_exited.push_back(handler);
            // The token is the length of the list after adding, so the first handler gets 1.
            if (token) token->value = static_cast<INT64>(e->on_exited.size());
            return S_OK;
        };
        return t;
    }();
    return t;
}

// The loader refuses a thread without COM, or one in the multi-threaded apartment.
HRESULT apartment_check() {
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    HRESULT result = CoGetApartmentType(&type, &qualifier);
    if (FAILED(result)) return CO_E_NOTINITIALIZED;
    // COM names the first single-threaded apartment of a process separately, so both kinds have to
    // be accepted.
    if (type != APTTYPE_STA && type != APTTYPE_MAINSTA) return RPC_E_CHANGED_MODE;
    return S_OK;
}

}  // namespace

Environment::~Environment() {
    for (auto* h : on_exited) release(h);
}

bool Environment::implements(REFIID iid) {
    return IsEqualIID(iid, IID_ICoreWebView2Environment) ||
           IsEqualIID(iid, IID_ICoreWebView2Environment2) ||
           IsEqualIID(iid, IID_ICoreWebView2Environment3) ||
           IsEqualIID(iid, IID_ICoreWebView2Environment4) ||
           IsEqualIID(iid, IID_ICoreWebView2Environment5);
}

Environment* make_environment() {
    auto* environment = new Environment;
    environment->lpVtbl = &environment_table();
    environment->number = ++environments_made;
    return environment;
}

// Acts once for each environment. Views are told of the failure within this call, while
// BrowserProcessExited follows from the deferred part; in between, the folder counts as held for
// every environment, not only this one.
void exit_browser(Environment* environment) {
    if (environment->exited) return;
    record("environment " + std::to_string(environment->number) + " browser process exits");
    // These are set before any view hears of the failure, so that the state is already that of a
    // dead browser when a failure handler reacts.
    environment->exited = true;
    folder_held = true;
    busy_left = std::atoi(setting("ZEB_STANDIN_BUSY").c_str());
    // A failure handler may close or release views while the loop runs. The copy keeps the
    // iteration valid, and references to all views are taken before the first is told, so none is
    // destroyed before its turn.
    std::vector<View*> open = environment->views;
    for (View* view : open) add_ref(view);
    for (View* view : open)
        fail_process(view, COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
    for (View* view : open) release(view);
    add_ref(environment);
    later([environment] {
        report_exited(environment);
        release(environment);
    });
}

}  // namespace standin

// Failures found before the deferred part come back as the return value, and the handler is then
// not called. Once S_OK is returned, the outcome reaches the caller only through the handler.
extern "C" HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions*,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    using namespace standin;
    record("CreateCoreWebView2EnvironmentWithOptions browser=" +
           (browser_folder ? narrow(browser_folder) : "default") +
           " profile=" + narrow(user_data_folder));
    flag_if_in_handler("CreateCoreWebView2EnvironmentWithOptions");
    // As on a machine without the runtime: the loader fails at once and calls no handler.
    if (setting("ZEB_STANDIN_FAIL") == "missing") return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    if (HRESULT apartment = apartment_check(); FAILED(apartment)) {
        record("refused: the thread's COM apartment " + code_text(apartment));
        return apartment;
    }
    if (!handler) return E_POINTER;
    if (!start_messages()) return E_FAIL;
    add_ref(handler);
    later([handler] {
        static bool failed_once = false;
        std::string fail = setting("ZEB_STANDIN_FAIL");
        // With "environment-once" the first attempt fails and sets failed_once, so the second
        // succeeds; with "environment" each attempt fails. The setting is read when the deferred
        // part runs, not at the call.
        bool fails = fail == "environment" || (fail == "environment-once" && !failed_once);
        failed_once = failed_once || fails;
        Environment* environment = fails ? nullptr : make_environment();
        record(fails ? "environment fails 0x80004005"
                     : "environment " + std::to_string(environment->number) + " made");
        handler->lpVtbl->Invoke(handler, fails ? E_FAIL : S_OK,
                                reinterpret_cast<ICoreWebView2Environment*>(environment));
        // As with controllers, the environment outlives this point only if the handler took a
        // reference.
        release(environment);
        release(handler);
    });
    return S_OK;
}

// Answers with the same version whatever the settings say, so a version is reported even when
// ZEB_STANDIN_FAIL is "missing" and creating an environment fails. The browser folder is ignored.
extern "C" HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionString(PCWSTR,
                                                                               LPWSTR* version) {
    if (!version) return E_POINTER;
    *version = standin::task_text("120.0.0.0 stand-in");
    return S_OK;
}
