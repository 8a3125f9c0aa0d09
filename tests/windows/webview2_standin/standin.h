#pragma once

// A stand-in for the WebView2 runtime, for the tests under Wine, which has no runtime: a
// WebView2Loader.dll whose environment, controllers, web views and settings record every call
// in order, answer later through the calling thread's message loop as the runtime does, serve
// pages through the program's own web-resource handler, and fail on request. It runs no script:
// a test posts page messages through an inbox folder and reads the scripts it was given.
//
// Environment variables:
//   ZEB_STANDIN_CALLS  the file the calls are appended to, one line each;
//   ZEB_STANDIN_INBOX  a folder polled for *.msg files, each "LABEL JSON" on one line, which the
//                      page of the window titled LABEL (spaces as '_') then posts as a message;
//   ZEB_STANDIN_SCRIPTS held: a script is reported run only once the inbox has a *.ran file;
//   ZEB_STANDIN_FAIL   environment | controller: that creation fails; environment-once: only the
//                      first environment fails; renderer | browser: that process exits once,
//                      after the first page has loaded;
//   ZEB_STANDIN_BUSY   N: after a browser process exit the user-data folder stays in use for the
//                      first N controllers asked for after it (0x800700AA), as after a crash.
// The inbox also takes LABEL.renderer and LABEL.browser files: that page's renderer, or its
// browser process, ends.
//
// Where the runtime is strict the stand-in is too, and says so in the calls file: a script run
// before its page has loaded is "lost"; completions of a renderer that ended never come; calls
// that may not be made inside an event handler are flagged "inside a handler"; a view made
// opaque and only then made transparent is flagged "white until"; the page is a child window
// that activates its window and takes the focus on a click, as Chromium's does.

#define CINTERFACE
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "WebView2.h"

namespace standin {

// Appends one line to the calls file.
void record(const std::string& line);
// Counts the event handlers running; a call the runtime does not take inside one is flagged.
struct InHandler {
    InHandler();
    ~InHandler();
};
void flag_if_in_handler(const std::string& call);
// The named variable's value, empty when unset.
std::string setting(const char* name);

// Starts the message window on the calling thread, which is then the thread all answers come on.
bool start_messages();
// Runs the task on that thread once its loop next takes messages.
void later(std::function<void()> task);
// Runs the task on that thread after the delay; from that thread only.
void later(UINT delay_ms, std::function<void()> task);
// The report that a page has run a script: later, or with ZEB_STANDIN_SCRIPTS=held only once
// the inbox holds a file *.ran (which releases every report held until then), as a page that
// runs its scripts slowly.
void script_ran(std::function<void()> report);

std::string narrow(LPCWSTR text);
std::wstring widen(const std::string& text);
// A copy the caller frees with CoTaskMemFree, as the runtime hands out text.
LPWSTR task_text(const std::string& text);

// Every slot of an interface this stand-in does not need answers this.
HRESULT STDMETHODCALLTYPE not_implemented();

// A COM object: the interface's table first, then a reference count.
template <class Table>
struct Object {
    const Table* lpVtbl = nullptr;
    std::atomic<ULONG> refs = 1;
};

// A table for Self whose IUnknown is Self's (Self::implements names the IIDs), every other slot
// not implemented until the caller fills it.
template <class Self, class Table>
Table table() {
    Table t;
    auto* slots = reinterpret_cast<void**>(&t);
    for (size_t i = 0; i < sizeof t / sizeof(void*); ++i) {
        slots[i] = reinterpret_cast<void*>(&not_implemented);
    }
    t.QueryInterface = [](auto* self, REFIID iid, void** out) -> HRESULT {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !Self::implements(iid)) return E_NOINTERFACE;
        ++reinterpret_cast<Self*>(self)->refs;
        *out = self;
        return S_OK;
    };
    t.AddRef = [](auto* self) -> ULONG { return ++reinterpret_cast<Self*>(self)->refs; };
    t.Release = [](auto* self) -> ULONG {
        auto* me = reinterpret_cast<Self*>(self);
        ULONG left = --me->refs;
        if (left == 0) delete me;
        return left;
    };
    return t;
}

// The interface a table's functions take, for calls on our own objects.
template <class Result, class Self, class... Rest>
Self* self_of(Result(STDMETHODCALLTYPE*)(Self*, Rest...));

template <class Any>
void add_ref(Any* object) {
    if (object) {
        object->lpVtbl->AddRef(reinterpret_cast<decltype(self_of(object->lpVtbl->AddRef))>(object));
    }
}

template <class Any>
void release(Any* object) {
    if (object) {
        object->lpVtbl->Release(
            reinterpret_cast<decltype(self_of(object->lpVtbl->Release))>(object));
    }
}

struct View;

// The environment: one browser process, its views, and whether it has exited.
struct Environment : Object<ICoreWebView2Environment5Vtbl> {
    int number = 0;
    bool exited = false;
    std::vector<View*> views;  // each holds a reference
    std::vector<ICoreWebView2BrowserProcessExitedEventHandler*> on_exited;
    ~Environment();
    static bool implements(REFIID iid);
};

Environment* make_environment();
// The browser process ends: every view reports it, and the environment makes nothing more.
void exit_browser(Environment* environment);

// The controller of one window and its web view.
struct Controller : Object<ICoreWebView2Controller2Vtbl> {
    View* view = nullptr;
    HWND parent = nullptr;
    HWND page = nullptr;  // the child window the page is shown in
    std::string name;
    bool created_opaque = true;
    bool visible = false;
    // Whether the page loaded while the view could not show it, and then how far the window's
    // shown view went through visibility off, on, and the bounds set again.
    enum class HiddenStart { none, loaded_hidden, turned_off, turned_on } hidden_start{};
    ~Controller();
    static bool implements(REFIID iid);
};

// The window's title with spaces as '_', how the calls file names its web view.
std::string window_name(HWND window);
// opaque: made without a transparent background colour.
Controller* make_controller(Environment* environment, HWND parent, bool opaque);
ICoreWebView2Settings* make_settings(const std::string& name);

// A response our handler made; the stand-in reads it back to serve the page.
struct Response : Object<ICoreWebView2WebResourceResponseVtbl> {
    int status = 0;
    std::string body;
    std::string headers;
    static bool implements(REFIID iid);
};

Response* make_response(IStream* content, int status, const std::string& headers);

// The web view: the scripts and handlers it was given, and the page it shows.
struct View : Object<ICoreWebView2Vtbl> {
    Environment* environment = nullptr;
    std::string name;
    std::string source;
    bool closed = false;
    int document_scripts = 0;
    // 0 is the first about:blank; each navigation makes a new document, whose page has run its
    // own scripts once it has loaded.
    int document = 0;
    bool loaded = false;
    // Counts the render processes: the completions of one that ended never come.
    int renderer = 1;
    Controller* controller = nullptr;  // not held
    struct Filter {
        std::string uri;
        COREWEBVIEW2_WEB_RESOURCE_CONTEXT context{};
    };
    std::vector<Filter> filters;
    std::vector<ICoreWebView2WebResourceRequestedEventHandler*> on_request;
    std::vector<ICoreWebView2NavigationStartingEventHandler*> on_starting;
    std::vector<ICoreWebView2NavigationCompletedEventHandler*> on_completed;
    std::vector<ICoreWebView2WebMessageReceivedEventHandler*> on_message;
    std::vector<ICoreWebView2ProcessFailedEventHandler*> on_failed;
    std::vector<ICoreWebView2NewWindowRequestedEventHandler*> on_new_window;
    ~View();
    static bool implements(REFIID iid);
};

View* make_view(Environment* environment, const std::string& name);
// The page posts a message, as chrome.webview.postMessage(JSON) would.
void post_from_page(View* view, const std::string& json);
// One of the view's processes ends.
void fail_process(View* view, COREWEBVIEW2_PROCESS_FAILED_KIND kind);
// The controller's page has loaded (shown or not).
void page_loaded(Controller* controller);
// Ends the child window of the page.
void close_page_window(Controller* controller);
// Every open view, in the order they were made.
std::vector<View*>& views();

}  // namespace standin
