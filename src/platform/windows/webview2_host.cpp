// WebView2 through its loader, which ships beside the program and is loaded at run time: a
// machine without the runtime gets a clear failure instead of a program that cannot start.

#include "platform/windows/webview2_host.h"

#include <shlwapi.h>

#include <functional>
#include <utility>
#include <vector>

#include "WebView2.h"
#include "platform/system.h"
#include "platform/windows/loop_tasks.h"
#include "platform/windows/shell_state.h"
#include "platform/windows/shell_window.h"
#include "platform/windows/webview2_callback.h"
#include "platform/windows/wide_text.h"

namespace zeb::webview2 {

namespace {

using EnvironmentCreated = Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                    IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                    HRESULT, ICoreWebView2Environment*>;
using ControllerCreated = Callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                   IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                   HRESULT, ICoreWebView2Controller*>;
using ScriptAdded = Callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                             IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                             HRESULT, LPCWSTR>;
using ResourceRequested = Callback<ICoreWebView2WebResourceRequestedEventHandler,
                                   IID_ICoreWebView2WebResourceRequestedEventHandler,
                                   ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*>;
using NavigationStarting = Callback<ICoreWebView2NavigationStartingEventHandler,
                                    IID_ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                                    ICoreWebView2NavigationStartingEventArgs*>;
using NavigationCompleted = Callback<ICoreWebView2NavigationCompletedEventHandler,
                                     IID_ICoreWebView2NavigationCompletedEventHandler,
                                     ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*>;
using NewWindowRequested = Callback<ICoreWebView2NewWindowRequestedEventHandler,
                                    IID_ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                                    ICoreWebView2NewWindowRequestedEventArgs*>;
using MessageReceived = Callback<ICoreWebView2WebMessageReceivedEventHandler,
                                 IID_ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                                 ICoreWebView2WebMessageReceivedEventArgs*>;
using ScriptRun = Callback<ICoreWebView2ExecuteScriptCompletedHandler,
                           IID_ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>;
using ProcessFailed =
    Callback<ICoreWebView2ProcessFailedEventHandler, IID_ICoreWebView2ProcessFailedEventHandler,
             ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>;

using CreateEnvironment =
    HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

// The one environment of the process, and the windows waiting for it.
struct Environment {
    ICoreWebView2Environment* environment = nullptr;
    // True from the first launch until environment_created runs or the launch fails at once; while
    // it is set, further windows only join the waiting list.
    bool starting = false;
    // Set only when the runtime reports a failure through its completion. It is never cleared, so
    // start gives the same failure to every later window without trying again.
    Failure failed;
    // Labels instead of pointers, because a window can close during the wait; create_controller
    // looks each one up again and passes over those that are gone.
    std::vector<std::string> waiting;  // labels
};

// Allocated once and never deleted, so a completion that arrives while the process is exiting
// still finds the record.
Environment& environment() {
    static auto* instance = new Environment;
    return *instance;
}

void log(const std::string& line) {
    if (win32::shell().config.log) win32::shell().config.log(line);
}

// Gives the system's text and then the code in eight hex digits, so E_FAIL ends in "[0x80004005]".
// That is ten characters and a terminating zero, which fit in the 16 bytes.
std::string hresult_text(HRESULT result) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    return system_error_text(static_cast<int>(result)) + " [" + code + "]";
}

// Loaded from the program's own folder only, never from the search path.
Expected<CreateEnvironment> load_loader() {
    auto program = system_executable_path();
    if (!program) return Expected<CreateEnvironment>::fail(program.error);
    std::wstring path = win32::to_wide(*program.value);
    // The separator is kept by the + 1: C:\apps\zeb.exe becomes C:\apps\WebView2Loader.dll.
    path = path.substr(0, path.find_last_of(L"\\/") + 1) + L"WebView2Loader.dll";
    // With a full path, this flag makes Windows look for the DLL's own dependencies in the DLL's
    // folder first. The module is never freed, since the function pointer returned below points
    // into it.
    HMODULE loader = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!loader) {
        return Expected<CreateEnvironment>::fail(
            "WebView2Loader.dll cannot be loaded: " +
            system_error_text(static_cast<int>(GetLastError())));
    }
    FARPROC create = GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions");
    if (!create) {
        return Expected<CreateEnvironment>::fail(
            "WebView2Loader.dll has no CreateCoreWebView2EnvironmentWithOptions");
    }
    return Expected<CreateEnvironment>::ok(
        reinterpret_cast<CreateEnvironment>(reinterpret_cast<void*>(create)));
}

std::wstring wide(const std::string& text) {
    return win32::to_wide(text);
}

// Takes ownership of a string that COM allocated and frees it after the conversion. Null is
// accepted and gives an empty text, so callers start their pointer at null and can pass it on even
// when the getter failed.
std::string take_text(LPWSTR text) {
    std::string result = text ? win32::to_utf8(text) : "";
    CoTaskMemFree(text);
    return result;
}

// A script stays outstanding until its page has run it, so a page that runs scripts more slowly
// than they come holds the producer back (shell_wait_for_room) instead of piling them up.
void execute(ICoreWebView2* view, const std::shared_ptr<int>& running, const std::string& script) {
    // Both counts go up before the call, so a completion always finds its script counted. The
    // loop's count covers all work, while running covers this view's share, which close has to
    // give back.
    loop::begin_outstanding();
    ++*running;
    auto done = [running] {
        // Zero means forget_running has already settled this script. With three scripts running at
        // close, it ends all three and leaves 0; the three late completions then stop here and do
        // not end the loop's work twice.
        if (*running == 0) return;
        --*running;
        loop::end_outstanding();
    };
    HRESULT result =
        register_callback([&](auto* c) { return view->ExecuteScript(wide(script).c_str(), c); },
                          ScriptRun::make([done](HRESULT, LPCWSTR) {
                              done();
                              return S_OK;
                          }));
    // When the call itself fails, the script is settled here; otherwise its completion does it.
    if (FAILED(result)) done();
}

// The view has gone: what it has not reported run will never count again.
void forget_running(WebView& web) {
    // Ends one unit of the loop's work for each script still counted and leaves the shared counter
    // at 0, which is what late completions test in execute.
    for (; *web.running > 0; --*web.running) loop::end_outstanding();
}

// Serves a page request from the program itself: the URI becomes a path, the configured serve
// function looks it up, and web_response turns the result into status, headers and body. It
// returns S_OK even when no response could be set, which leaves the request to the web view.
HRESULT answer_request(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ICoreWebView2WebResourceRequest* request = nullptr;
    if (FAILED(args->get_Request(&request))) return S_OK;
    LPWSTR uri = nullptr;
    request->get_Uri(&uri);
    request->Release();
    std::string path = requested_path(take_text(uri));
    const auto& serve = win32::shell().config.serve;
    // Without a serve function the lookup counts as having found nothing, so web_response still
    // forms an answer.
    WebResponse answer = web_response(serve ? serve(path) : std::nullopt);
    // The stream copies the bytes, so it can outlive answer, which ends with this function.
    IStream* body = SHCreateMemStream(reinterpret_cast<const BYTE*>(answer.body.data()),
                                      static_cast<UINT>(answer.body.size()));
    ICoreWebView2WebResourceResponse* response = nullptr;
    // The environment is null between the end of a browser process and the arrival of its
    // replacement.
    if (environment().environment && SUCCEEDED(environment().environment->CreateWebResourceResponse(
                                         body, answer.status, wide(answer.reason).c_str(),
                                         wide(answer.headers).c_str(), &response))) {
        args->put_Response(response);
        // The event arguments hold their own reference to the response; this drops the one that
        // creation gave us.
        response->Release();
    }
    if (body) body->Release();
    return S_OK;
}

HRESULT filter_navigation(ICoreWebView2NavigationStartingEventArgs* args) {
    LPWSTR uri = nullptr;
    args->get_Uri(&uri);
    if (!inside_embedded_pages(take_text(uri))) args->put_Cancel(TRUE);
    return S_OK;
}

HRESULT run_message(const std::string& label, ICoreWebView2* view,
                    ICoreWebView2WebMessageReceivedEventArgs* args) {
    LPWSTR source = nullptr;
    args->get_Source(&source);
    // The sender is checked before the message is read, so commands from a page outside the
    // embedded ones never reach the command handler.
    if (!inside_embedded_pages(take_text(source))) return S_OK;
    LPWSTR message = nullptr;
    if (FAILED(args->get_WebMessageAsJson(&message))) return S_OK;
    auto reply = answer_bridge_message(label, take_text(message), win32::shell().command_handler);
    // Not every message has a reply. One that does is answered before this handler returns,
    // through the view that sent the message.
    if (reply) view->PostWebMessageAsJson(wide(*reply).c_str());
    return S_OK;
}

// A page-load notification for each completed load of the page.
HRESULT report_load(const std::string& label, ICoreWebView2NavigationCompletedEventArgs* args) {
    BOOL success = FALSE;
    args->get_IsSuccess(&success);
    // The window is looked up at the time of the event, as it may have closed since the handler
    // was registered. Failed loads are not reported.
    ShellWindow* w = find_window(label);
    if (success && w && w->options.on_page_loaded) w->options.on_page_loaded(label);
    return S_OK;
}

// Declared early because the calls form a circle: recover restarts the environment, which starts
// views again, whose listeners call recover.
void restart_environment();

// A page whose renderer ended is reported lost and loaded again; its load is reported as any
// other. When the browser process ended, every controller of the environment is dead and no new
// one can be made in it: all pages are lost, and a new environment makes their views again.
HRESULT recover(const std::string& label, ICoreWebView2* view,
                ICoreWebView2ProcessFailedEventArgs* args) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
    args->get_ProcessFailedKind(&kind);
    ShellWindow* w = find_window(label);
    // Ignores events from a view the window no longer holds. When the browser process ends,
    // several views may report it; the first report closes them all and clears their pointers, so
    // the later ones stop here.
    if (!w || w->web.view != view) return S_OK;
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
        restart_environment();
        return S_OK;
    }
    // Other kinds of process failure leave the page as it is.
    if (kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) return S_OK;
    // The loss is reported before the reload, so the owner hears of it ahead of the load that
    // follows.
    if (w->options.on_page_lost) w->options.on_page_lost(label);
    view->Reload();
    return S_OK;
}

void configure(ICoreWebView2Controller* controller, ICoreWebView2* view,
               const WindowOptions& options) {
    if (options.transparent) {
        ICoreWebView2Controller2* controller2 = nullptr;
        // The background colour belongs to a later interface than the base controller. Where the
        // runtime does not offer it, the view keeps its default background.
        if (SUCCEEDED(controller->QueryInterface(IID_ICoreWebView2Controller2,
                                                 reinterpret_cast<void**>(&controller2)))) {
            controller2->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{0, 0, 0, 0});
            controller2->Release();
        }
    }
    ICoreWebView2Settings* settings = nullptr;
    if (SUCCEEDED(view->get_Settings(&settings))) {
        settings->put_AreDefaultContextMenusEnabled(FALSE);
        settings->put_AreDevToolsEnabled(win32::shell().config.developer_tools);
        settings->put_IsStatusBarEnabled(FALSE);
        settings->put_IsZoomControlEnabled(FALSE);
        settings->Release();
    }
}

// Registers all event handlers of a view. They capture the label and neither the window nor the
// view: the window is found again at each event, and the view comes as an argument, so no handler
// keeps it alive. One token serves every registration because no handler is removed singly.
void listen(ICoreWebView2* view, const std::string& label) {
    EventRegistrationToken token{};
    std::wstring filter = wide(std::string(kPageOrigin)) + L"*";
    // Only requests that match a filter raise WebResourceRequested; without this line
    // answer_request would never be called.
    view->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    register_callback(
        [&](auto* c) { return view->add_WebResourceRequested(c, &token); },
        ResourceRequested::make([](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* a) {
            return answer_request(a);
        }));
    register_callback(
        [&](auto* c) { return view->add_NavigationStarting(c, &token); },
        NavigationStarting::make([](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* a) {
            return filter_navigation(a);
        }));
    register_callback(
        [&](auto* c) { return view->add_NewWindowRequested(c, &token); },
        NewWindowRequested::make([](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* a) {
            // Marking the request handled without supplying a window means that no pop-up opens.
            return a->put_Handled(TRUE);
        }));
    register_callback([&](auto* c) { return view->add_WebMessageReceived(c, &token); },
                      MessageReceived::make(
                          [label](ICoreWebView2* v, ICoreWebView2WebMessageReceivedEventArgs* a) {
                              return run_message(label, v, a);
                          }));
    register_callback([&](auto* c) { return view->add_NavigationCompleted(c, &token); },
                      NavigationCompleted::make(
                          [label](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* a) {
                              return report_load(label, a);
                          }));
    register_callback(
        [&](auto* c) { return view->add_ProcessFailed(c, &token); },
        ProcessFailed::make([label](ICoreWebView2* v, ICoreWebView2ProcessFailedEventArgs* a) {
            return recover(label, v, a);
        }));
}

// The bridge and the window's own script are in place before the page is asked for.
void load_page(ICoreWebView2* view, const WindowOptions& options) {
    view->AddScriptToExecuteOnDocumentCreated(wide(bridge_script()).c_str(), nullptr);
    std::wstring url = wide(page_url(options.page));
    // Runs exactly once, either as the completion or directly when registration fails, and
    // releases the reference taken below. It ignores its result: the page is loaded even if the
    // window's script could not be added.
    auto navigate = [view, url](HRESULT, LPCWSTR) {
        view->Navigate(url.c_str());
        view->Release();
        return S_OK;
    };
    // Keeps the view alive until navigate has run, even if the window closes in the meantime.
    view->AddRef();
    HRESULT added = register_callback(
        [&](auto* c) {
            return view->AddScriptToExecuteOnDocumentCreated(wide(options.init_script).c_str(), c);
        },
        ScriptAdded::make(navigate));
    if (FAILED(added)) navigate(added, nullptr);
}

// A controller made visible while its window is hidden stays blank once the window shows, so
// it follows the window's state from the start.
HRESULT controller_created(const std::string& label, HRESULT result,
                           ICoreWebView2Controller* controller) {
    // The window may have closed while the controller was being made. The controller is then
    // closed here, since no WebView exists to own it.
    ShellWindow* w = find_window(label);
    if (!w) {
        if (SUCCEEDED(result) && controller) controller->Close();
        return S_OK;
    }
    ICoreWebView2* view = nullptr;
    // The view comes with a reference, which passes to the WebView and is released in close.
    if (SUCCEEDED(result) && controller) result = controller->get_CoreWebView2(&view);
    if (FAILED(result) || !view) {
        win32::view_settled(label, "the web view cannot be made: " + hresult_text(result));
        return S_OK;
    }
    // The controller is only lent for the duration of this call; this reference keeps it until
    // close.
    controller->AddRef();
    w->web.controller = controller;
    w->web.view = view;
    configure(controller, view, w->options);
    fit(w->web, w->hwnd);
    controller->put_IsVisible(IsWindowVisible(w->hwnd));
    // Listeners go in before the page is requested, because the page's own content is served by
    // one of them.
    listen(view, label);
    load_page(view, w->options);
    release_scripts(w->web.scripts, [view, running = w->web.running](const std::string& s) {
        execute(view, running, s);
    });
    win32::view_settled(label, std::nullopt);
    return S_OK;
}

// Needs a finished environment and does nothing without one. The window and environment pointers
// are used only during the call; the completion carries the label and looks the window up again.
void create_controller(const std::string& label) {
    ShellWindow* w = find_window(label);
    ICoreWebView2Environment* env = environment().environment;
    if (!w || !env) return;
    register_callback(
        [&](auto* c) { return env->CreateCoreWebView2Controller(w->hwnd, c); },
        ControllerCreated::make([label](HRESULT result, ICoreWebView2Controller* controller) {
            return controller_created(label, result, controller);
        }));
}

HRESULT environment_created(HRESULT result, ICoreWebView2Environment* created) {
    auto& e = environment();
    e.starting = false;
    if (FAILED(result) || !created) {
        e.failed = "the web view runtime did not start: " + hresult_text(result);
        // The list is emptied before anyone is told, so whatever view_settled sets off cannot
        // change the list being walked.
        for (const auto& label : std::exchange(e.waiting, {})) win32::view_settled(label, e.failed);
        return S_OK;
    }
    created->AddRef();
    // Must be set before the loop below, as create_controller reads it from here.
    e.environment = created;
    for (const auto& label : e.waiting) create_controller(label);
    e.waiting.clear();
    return S_OK;
}

Failure start_environment() {
    // WebView2 needs a single-threaded apartment. A repeated call on the same thread returns
    // S_FALSE, which counts as success, so a restart passes here too.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com)) return "COM cannot start: " + hresult_text(com);
    auto folder = user_data_folder();
    if (!folder) return folder.error;
    auto create = load_loader();
    if (!create) return create.error;
    HRESULT result = register_callback(
        [&](auto* c) {
            // The null first argument selects the installed runtime instead of one in a given
            // folder.
            return (*create.value)(nullptr, folder.value->wstring().c_str(), nullptr, c);
        },
        EnvironmentCreated::make(
            [](HRESULT r, ICoreWebView2Environment* env) { return environment_created(r, env); }));
    if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
        return "the WebView2 runtime is not installed";
    }
    if (FAILED(result)) return "the web view runtime cannot start: " + hresult_text(result);
    return std::nullopt;
}

void restart_environment() {
    auto& e = environment();
    // Already cleared by an earlier report of the same end.
    if (!e.environment) return;
    log("the web view's browser process has ended; starting it again");
    e.environment->Release();
    e.environment = nullptr;
    for (const auto& label : win32::window_labels()) {
        ShellWindow* w = find_window(label);
        if (!w || !w->web.controller) continue;
        // Closing first gives back the old view's outstanding scripts and leaves an empty WebView,
        // so scripts sent from on_page_lost onwards wait for the new view.
        close(w->web);
        if (w->options.on_page_lost) w->options.on_page_lost(label);
        // With three windows, the first call launches the new environment and all three labels
        // wait for it; environment_created then makes their controllers.
        if (Failure failure = start(w->hwnd, w->options)) win32::view_settled(label, failure);
    }
}

}  // namespace

Failure start(HWND, const WindowOptions& options) {
    auto& e = environment();
    if (e.environment) {
        create_controller(options.label);
        return std::nullopt;
    }
    // Only a failure reported by the completion is kept here. One returned by start_environment
    // itself is not, so the next window tries again.
    if (e.failed) return e.failed;
    if (!e.starting) {
        e.starting = true;
        if (Failure failure = start_environment()) {
            e.starting = false;
            return failure;
        }
    }
    // Relies on the completion arriving later through the message loop: a label added after
    // environment_created had run would not be picked up.
    e.waiting.push_back(options.label);
    return std::nullopt;
}

void eval(WebView& web, std::string script) {
    queue_script(web.scripts, std::move(script),
                 [view = web.view, running = web.running](const std::string& s) {
                     execute(view, running, s);
                 });
}

void fit(WebView& web, HWND window) {
    // Without a controller there is nothing to size yet; controller_created fits the view once it
    // exists.
    if (!web.controller) return;
    RECT bounds{};
    GetClientRect(window, &bounds);
    web.controller->put_Bounds(bounds);
}

void shown(WebView& web, HWND window) {
    if (!web.controller) return;
    web.controller->put_IsVisible(TRUE);
    fit(web, window);
    web.controller->NotifyParentWindowPositionChanged();
}

void hidden(WebView& web) {
    if (web.controller) web.controller->put_IsVisible(FALSE);
}

void moved(WebView& web) {
    if (web.controller) web.controller->NotifyParentWindowPositionChanged();
}

void close(WebView& web) {
    // Comes first, while web still holds this view's counter.
    forget_running(web);
    if (web.view) web.view->Release();
    if (web.controller) {
        // Close shuts the view down; releasing our reference alone would not do so if others
        // remain.
        web.controller->Close();
        web.controller->Release();
    }
    // Also brings a new counter. If the old one were reused, late completions of the closed view
    // would count off scripts of its successor.
    web = WebView{};
}

}  // namespace zeb::webview2
