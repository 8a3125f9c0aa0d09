// The loader's entry points and the environment, the stand-in's browser process.

#include <cstdio>

#include "standin.h"

namespace standin {

namespace {

// After a browser process exit the environment makes no controller; this is what the runtime
// answers then.
const HRESULT kExited = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

// Counts up for the whole process, so the first environment is 1 and no number is used again after
// an environment is gone.
int environments_made = 0;

// Answers in two steps: the call is recorded and returns S_OK at once, and success or failure
// reaches the handler from a queued task.
HRESULT create_controller(Environment* environment, HWND parent,
                          ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    // The title is read now because the window may be gone when the task runs, and the record line
    // there still needs it.
    std::string name = window_name(parent);
    record("environment " + std::to_string(environment->number) + " CreateCoreWebView2Controller " +
           name);
    // The task holds plain pointers, so these references keep both objects alive until it has run.
    add_ref(environment);
    add_ref(handler);
    later([environment, parent, handler, name] {
        HRESULT result = S_OK;
        // The checks run from weakest to strongest and the last that applies wins: with a
        // requested failure and a destroyed window, the answer is 0x80070578 for the window, not
        // E_FAIL. They are made in the task so that an exit or a closed window after the call
        // still counts.
        if (setting("ZEB_STANDIN_FAIL") == "controller") result = E_FAIL;
        if (environment->exited) result = kExited;
        if (!IsWindow(parent)) result = HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
        Controller* controller = SUCCEEDED(result) ? make_controller(environment, parent) : nullptr;
        char code[16];
        std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
        record("environment " + std::to_string(environment->number) + " controller for " + name +
               " " + code);
        handler->lpVtbl->Invoke(handler, result,
                                reinterpret_cast<ICoreWebView2Controller*>(controller));
        // Drops the creation reference, so a handler that wants to keep the controller must have
        // added its own. On failure the pointer is null and release does nothing.
        release(controller);
        release(handler);
        release(environment);
    });
    return S_OK;
}

HRESULT create_response(IStream* content, int status, LPCWSTR, LPCWSTR headers,
                        ICoreWebView2WebResourceResponse** out) {
    // The output pointer is checked before the content is read, so a refused call leaves the
    // stream where it was. The reason phrase is dropped.
    if (!out) return E_POINTER;
    *out = reinterpret_cast<ICoreWebView2WebResourceResponse*>(
        make_response(content, status, narrow(headers)));
    return S_OK;
}

const ICoreWebView2EnvironmentVtbl& environment_table() {
    static const ICoreWebView2EnvironmentVtbl t = [] {
        auto t = table<Environment, ICoreWebView2EnvironmentVtbl>();
        t.CreateCoreWebView2Controller = [](ICoreWebView2Environment* self, HWND parent,
                                            auto* handler) -> HRESULT {
            return create_controller(reinterpret_cast<Environment*>(self), parent, handler);
        };
        t.CreateWebResourceResponse = [](ICoreWebView2Environment*, IStream* content, int status,
                                         LPCWSTR reason, LPCWSTR headers, auto** out) -> HRESULT {
            return create_response(content, status, reason, headers, out);
        };
        return t;
    }();
    return t;
}

}  // namespace

bool Environment::implements(REFIID iid) {
    return IsEqualIID(iid, IID_ICoreWebView2Environment);
}

Environment* make_environment() {
    auto* environment = new Environment;
    environment->lpVtbl = &environment_table();
    environment->number = ++environments_made;
    return environment;
}

void exit_browser(Environment* environment) {
    record("environment " + std::to_string(environment->number) + " browser process exits");
    // Set before the reports go out, so navigations and controller requests still in the queue see
    // the exit when their turn comes.
    environment->exited = true;
    // Handlers may release views while they are told, and a destroyed view removes itself from
    // environment->views. The loop therefore walks a copy, and references to all the views are
    // taken before the first report.
    std::vector<View*> open = environment->views;
    for (View* view : open) add_ref(view);
    for (View* view : open)
        fail_process(view, COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
    for (View* view : open) release(view);
}

}  // namespace standin

extern "C" HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions*,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    using namespace standin;
    // Recorded before the checks, so a refused call shows in the calls file too.
    record("CreateCoreWebView2EnvironmentWithOptions browser=" +
           (browser_folder ? narrow(browser_folder) : "default") +
           " profile=" + narrow(user_data_folder));
    if (!handler) return E_POINTER;
    // The window must exist before later() posts to it. This also ties the answers to the thread
    // of the first successful call.
    if (!start_messages()) return E_FAIL;
    add_ref(handler);
    later([handler] {
        bool fails = setting("ZEB_STANDIN_FAIL") == "environment";
        // A null environment goes to the handler together with E_FAIL, the 0x80004005 in the
        // recorded line.
        Environment* environment = fails ? nullptr : make_environment();
        record(fails ? "environment fails 0x80004005"
                     : "environment " + std::to_string(environment->number) + " made");
        handler->lpVtbl->Invoke(handler, fails ? E_FAIL : S_OK,
                                reinterpret_cast<ICoreWebView2Environment*>(environment));
        // The handler must have added a reference to keep the environment; otherwise it is
        // destroyed here.
        release(environment);
        release(handler);
    });
    return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionString(PCWSTR,
                                                                               LPWSTR* version) {
    if (!version) return E_POINTER;
    *version = standin::task_text("120.0.0.0 stand-in");
    return S_OK;
}
