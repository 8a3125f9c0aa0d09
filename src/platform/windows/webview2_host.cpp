// WebView2 through its loader, which ships beside the program and is loaded at run time: a
// machine without the runtime gets a clear failure instead of a program that cannot start.

#include "platform/windows/webview2_host.h"

#include <shlwapi.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "WebView2.h"
#include "platform/common/page_bridge.h"
#include "platform/common/shell_state.h"
#include "platform/common/window_registry.h"
#include "platform/system.h"
#include "platform/windows/loop_tasks.h"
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
using BrowserExited =
    Callback<ICoreWebView2BrowserProcessExitedEventHandler,
             IID_ICoreWebView2BrowserProcessExitedEventHandler, ICoreWebView2Environment*,
             ICoreWebView2BrowserProcessExitedEventArgs*>;

using CreateEnvironment =
    HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

// A user-data folder still held by a browser process that is going.
const HRESULT kFolderBusy = HRESULT_FROM_WIN32(ERROR_BUSY);
// How often, and after how long, a view is asked for again while the folder is held.
constexpr int kBusyRetries = 6;
constexpr UINT kFirstBusyWaitMs = 100;

// The one environment of the process, and the windows waiting for it. A failed start is not
// kept: the next window tries again.
struct Environment {
    ICoreWebView2Environment* environment = nullptr;
    bool starting = false;
    // A browser process has ended and its BrowserProcessExited has not come yet.
    bool restarting = false;
    // The environment reports its browser process's exit (BrowserProcessExited); older runtimes
    // do not.
    bool exits_watched = false;
    std::vector<std::string> waiting;  // labels
    std::vector<std::string> lost;     // labels whose views went with the browser process
};

// Allocated once and never deleted, so a completion that arrives while the process is exiting
// still finds the record.
Environment& environment() {
    static auto* instance = new Environment;
    return *instance;
}

void log(const std::string& line) {
    if (shell_state().config.log) shell_state().config.log(line);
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

// Runs the task on the loop thread after the delay, from the loop's own messages: never inside
// the caller, even on the loop thread (as a runtime handler is).
void after(UINT delay_ms, std::function<void()> task) {
    static auto* timers = new std::map<UINT_PTR, std::function<void()>>;
    UINT_PTR id = SetTimer(nullptr, 0, delay_ms, [](HWND, UINT, UINT_PTR fired, DWORD) {
        KillTimer(nullptr, fired);
        auto it = timers->find(fired);
        if (it == timers->end()) return;
        auto run = std::move(it->second);
        timers->erase(it);
        run();
    });
    if (id) (*timers)[id] = std::move(task);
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

// The view or its page has gone: what it has not reported run will never count again, and a
// completion that still comes finds its old count at zero.
void forget_running(WebView& web) {
    for (; *web.running > 0; --*web.running) loop::end_outstanding();
    web.running = std::make_shared<int>(0);
}

void run_scripts(WebView& web) {
    release_scripts(web.scripts, [view = web.view, running = web.running](const std::string& s) {
        execute(view, running, s);
    });
}

// Answered by the view's own environment, so a request is never passed on to the network, even
// while another environment starts.
HRESULT answer_request(ICoreWebView2Environment* environment,
                       ICoreWebView2WebResourceRequestedEventArgs* args) {
    ICoreWebView2WebResourceRequest* request = nullptr;
    if (FAILED(args->get_Request(&request))) return S_OK;
    LPWSTR uri = nullptr;
    request->get_Uri(&uri);
    request->Release();
    std::string path = requested_path(take_text(uri));
    const auto& serve = shell_state().config.serve;
    WebResponse answer = web_response(serve ? serve(path) : std::nullopt);
    IStream* body = SHCreateMemStream(reinterpret_cast<const BYTE*>(answer.body.data()),
                                      static_cast<UINT>(answer.body.size()));
    ICoreWebView2WebResourceResponse* response = nullptr;
    if (SUCCEEDED(
            environment->CreateWebResourceResponse(body, answer.status, wide(answer.reason).c_str(),
                                                   wide(answer.headers).c_str(), &response))) {
        args->put_Response(response);
        response->Release();
    }
    if (body) body->Release();
    return S_OK;
}

// A navigation that goes ahead replaces the page: scripts wait for the new one.
HRESULT filter_navigation(const std::string& label,
                          ICoreWebView2NavigationStartingEventArgs* args) {
    LPWSTR uri = nullptr;
    args->get_Uri(&uri);
    if (!inside_embedded_pages(take_text(uri))) {
        args->put_Cancel(TRUE);
        return S_OK;
    }
    if (ShellWindow* w = find_window(label)) hold_scripts(w->web.scripts);
    return S_OK;
}

HRESULT run_message(const std::string& label, ICoreWebView2* view,
                    ICoreWebView2WebMessageReceivedEventArgs* args) {
    LPWSTR source = nullptr;
    args->get_Source(&source);
    if (!inside_embedded_pages(take_text(source))) return S_OK;
    LPWSTR message = nullptr;
    if (FAILED(args->get_WebMessageAsJson(&message))) return S_OK;
    auto reply = bridge::answer_message(take_text(message), page_command_answer(label));
    if (reply) view->PostWebMessageAsJson(wide(*reply).c_str());
    return S_OK;
}

// The page has loaded, and its own scripts have run: the scripts that waited run now, then the
// page-load notification for each completed load of the page.
HRESULT report_load(const std::string& label, ICoreWebView2NavigationCompletedEventArgs* args) {
    BOOL success = FALSE;
    args->get_IsSuccess(&success);
    ShellWindow* w = find_window(label);
    if (!w) return S_OK;
    w->web.loaded_hidden = !IsWindowVisible(w->hwnd);
    run_scripts(w->web);
    if (success && w->options.on_page_loaded) w->options.on_page_loaded(label);
    return S_OK;
}

void restart_environment();
void start_again();

// A page whose renderer ended is reported lost and loaded again; its load is reported as any
// other, and what it had not run is forgotten. When the browser process ended, every controller
// of the environment is dead and no new one can be made in it: all pages are lost, and a new
// environment makes their views again. That is done after the handler has returned, as the
// runtime takes no re-entrant calls and frees the user-data folder only after its handlers.
HRESULT recover(const std::string& label, ICoreWebView2* view,
                ICoreWebView2ProcessFailedEventArgs* args) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
    args->get_ProcessFailedKind(&kind);
    ShellWindow* w = find_window(label);
    if (!w || w->web.view != view) return S_OK;
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
        if (!environment().restarting) {
            environment().restarting = true;
            after(0, restart_environment);
        }
        return S_OK;
    }
    if (kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) return S_OK;
    hold_scripts(w->web.scripts);
    forget_running(w->web);
    if (w->options.on_page_lost) w->options.on_page_lost(label);
    view->Reload();
    return S_OK;
}

template <class Interface>
Interface* query(IUnknown* object, const IID& iid) {
    Interface* found = nullptr;
    object->QueryInterface(iid, reinterpret_cast<void**>(&found));
    return found;
}

// Keys and gestures of a browser have no place in our pages: reload (F5, Ctrl+R), print, find,
// swipes back and forward, and pinch zoom.
void configure(ICoreWebView2Controller* controller, ICoreWebView2* view,
               const WindowOptions& options) {
    if (options.transparent) {
        if (auto* controller2 =
                query<ICoreWebView2Controller2>(controller, IID_ICoreWebView2Controller2)) {
            controller2->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{0, 0, 0, 0});
            controller2->Release();
        }
    }
    ICoreWebView2Settings* settings = nullptr;
    if (FAILED(view->get_Settings(&settings))) return;
    settings->put_AreDefaultContextMenusEnabled(FALSE);
    settings->put_AreDevToolsEnabled(shell_state().config.developer_tools);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_IsZoomControlEnabled(FALSE);
    if (auto* keys = query<ICoreWebView2Settings3>(settings, IID_ICoreWebView2Settings3)) {
        keys->put_AreBrowserAcceleratorKeysEnabled(FALSE);
        keys->Release();
    }
    if (auto* pinch = query<ICoreWebView2Settings5>(settings, IID_ICoreWebView2Settings5)) {
        pinch->put_IsPinchZoomEnabled(FALSE);
        pinch->Release();
    }
    if (auto* swipe = query<ICoreWebView2Settings6>(settings, IID_ICoreWebView2Settings6)) {
        swipe->put_IsSwipeNavigationEnabled(FALSE);
        swipe->Release();
    }
    settings->Release();
}

void listen(ICoreWebView2* view, ICoreWebView2Environment* env, const std::string& label) {
    EventRegistrationToken token{};
    std::wstring filter = wide(std::string(kPageOrigin)) + L"*";
    view->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    register_callback([&](auto* c) { return view->add_WebResourceRequested(c, &token); },
                      ResourceRequested::make(
                          [env](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* a) {
                              return answer_request(env, a);
                          }));
    register_callback([&](auto* c) { return view->add_NavigationStarting(c, &token); },
                      NavigationStarting::make(
                          [label](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* a) {
                              return filter_navigation(label, a);
                          }));
    register_callback(
        [&](auto* c) { return view->add_NewWindowRequested(c, &token); },
        NewWindowRequested::make([](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* a) {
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

void create_controller(const std::string& label, int busy_retries_left);

// A controller made visible while its window is hidden stays blank once the window shows, so
// it follows the window's state from the start. A user-data folder still held by a browser
// process that is going is asked for again, each time after twice the wait.
HRESULT controller_created(const std::string& label, int busy_retries_left, HRESULT result,
                           ICoreWebView2Controller* controller) {
    ShellWindow* w = find_window(label);
    if (!w) {
        if (SUCCEEDED(result) && controller) controller->Close();
        return S_OK;
    }
    if (result == kFolderBusy && busy_retries_left > 0) {
        UINT wait = kFirstBusyWaitMs << (kBusyRetries - busy_retries_left);
        log("the web view's profile is still in use; asking again in " + std::to_string(wait) +
            " ms");
        after(wait,
              [label, busy_retries_left] { create_controller(label, busy_retries_left - 1); });
        return S_OK;
    }
    ICoreWebView2* view = nullptr;
    if (SUCCEEDED(result) && controller) result = controller->get_CoreWebView2(&view);
    if (FAILED(result) || !view) {
        win32::view_settled(label, "the web view cannot be made: " + hresult_text(result));
        return S_OK;
    }
    controller->AddRef();
    w->web.controller = controller;
    w->web.view = view;
    w->web.environment = environment().environment;
    w->web.environment->AddRef();
    configure(controller, view, w->options);
    fit(w->web, w->hwnd);
    controller->put_IsVisible(IsWindowVisible(w->hwnd));
    listen(view, w->web.environment, label);
    load_page(view, w->options);
    win32::view_settled(label, std::nullopt);
    return S_OK;
}

// A transparent view is made transparent: the colour set once it exists would come after white
// frames.
void create_controller(const std::string& label, int busy_retries_left) {
    ShellWindow* w = find_window(label);
    ICoreWebView2Environment* env = environment().environment;
    if (!w || !env) return;
    SetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR",
                            w->options.transparent ? L"0" : nullptr);
    register_callback(
        [&](auto* c) { return env->CreateCoreWebView2Controller(w->hwnd, c); },
        ControllerCreated::make(
            [label, busy_retries_left](HRESULT result, ICoreWebView2Controller* controller) {
                return controller_created(label, busy_retries_left, result, controller);
            }));
}

Failure start_environment();

// The views of a browser process that ended are made again by a new one, once the old one has
// released the user-data folder. Whether the exit is watched for.
bool watch_browser_exit(ICoreWebView2Environment* env) {
    auto* env5 = query<ICoreWebView2Environment5>(env, IID_ICoreWebView2Environment5);
    if (!env5) return false;
    EventRegistrationToken token{};
    HRESULT added =
        register_callback([&](auto* c) { return env5->add_BrowserProcessExited(c, &token); },
                          BrowserExited::make([](ICoreWebView2Environment* exited,
                                                 ICoreWebView2BrowserProcessExitedEventArgs*) {
                              after(0, [exited] {
                                  if (environment().environment == exited) start_again();
                              });
                              return S_OK;
                          }));
    env5->Release();
    return SUCCEEDED(added);
}

HRESULT environment_created(HRESULT result, ICoreWebView2Environment* created) {
    auto& e = environment();
    e.starting = false;
    if (FAILED(result) || !created) {
        Failure failed = "the web view runtime did not start: " + hresult_text(result);
        for (const auto& label : std::exchange(e.waiting, {})) win32::view_settled(label, failed);
        return S_OK;
    }
    created->AddRef();
    e.environment = created;
    e.exits_watched = watch_browser_exit(created);
    for (const auto& label : std::exchange(e.waiting, {})) create_controller(label, kBusyRetries);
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

// A new environment makes the views that the browser process took with it.
void start_again() {
    auto& e = environment();
    if (!e.restarting) return;
    log("the web view's browser process has ended; starting it again");
    e.restarting = false;
    e.environment->Release();
    e.environment = nullptr;
    for (const auto& label : std::exchange(e.lost, {})) {
        ShellWindow* w = find_window(label);
        if (!w) continue;
        if (Failure failure = start(w->hwnd, w->options)) win32::view_settled(label, failure);
    }
}

// Runs on the loop, never inside the runtime's handler: the dead views are closed and their pages
// reported lost. Once the browser process has gone (BrowserProcessExited, or at once where that
// event is not watched) a new environment makes them again.
void restart_environment() {
    auto& e = environment();
    for (const auto& label : window_labels()) {
        ShellWindow* w = find_window(label);
        if (!w || !w->web.controller) continue;
        close(w->web);
        if (w->options.on_page_lost) w->options.on_page_lost(label);
        e.lost.push_back(label);
    }
    if (!e.exits_watched) start_again();
}

}  // namespace

Failure start(HWND, const WindowOptions& options) {
    auto& e = environment();
    if (e.restarting) {
        e.lost.push_back(options.label);
        return std::nullopt;
    }
    if (e.environment) {
        create_controller(options.label, kBusyRetries);
        return std::nullopt;
    }
    if (!e.starting) {
        e.starting = true;
        if (Failure failure = start_environment()) {
            e.starting = false;
            return failure;
        }
    }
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

// A page loaded while its window was hidden can stay blank once shown: visibility off and on,
// then the bounds set again, make the view present it.
void shown(WebView& web, HWND window) {
    if (!web.controller) return;
    if (std::exchange(web.loaded_hidden, false)) web.controller->put_IsVisible(FALSE);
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
    forget_running(web);
    if (web.view) web.view->Release();
    if (web.controller) {
        web.controller->Close();
        web.controller->Release();
    }
    if (web.environment) web.environment->Release();
    web = WebView{};
}

}  // namespace zeb::webview2
