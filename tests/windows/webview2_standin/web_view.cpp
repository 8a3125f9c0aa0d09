// The web view: it serves a navigation through the program's own handlers (navigation filter,
// web-resource handler, completion), records the scripts it is given without running them,
// carries page messages both ways, and reports its processes' exits.

#include <algorithm>

#include "standin.h"

namespace standin {

namespace {

// Plays the browser's side of a page: it queues navigations, builds the event arguments and calls
// the handlers the program registered. A navigation asks the starting handlers first, then the
// web-resource handlers if a filter matches, then reports completion, with status 200 as the only
// success. Scripts and posted messages are recorded, not run. Views hold a reference to their
// environment, while the lists of views hold plain pointers that the destructor removes. Queued
// work takes a reference to its view or handler and drops it when done.
struct Request : Object<ICoreWebView2WebResourceRequestVtbl> {
    std::string uri;
    static bool implements(REFIID iid) {
        return IsEqualIID(iid, IID_ICoreWebView2WebResourceRequest);
    }
};

// Owns one reference to each member: the request's creation reference, and one added when a
// handler sets a response.
struct RequestArgs : Object<ICoreWebView2WebResourceRequestedEventArgsVtbl> {
    Request* request = nullptr;
    Response* response = nullptr;
    ~RequestArgs() {
        release(request);
        release(response);
    }
    static bool implements(REFIID iid) {
        return IsEqualIID(iid, IID_ICoreWebView2WebResourceRequestedEventArgs);
    }
};

// One object is passed to all the starting handlers in turn, so the last put_Cancel decides.
struct StartingArgs : Object<ICoreWebView2NavigationStartingEventArgsVtbl> {
    std::string uri;
    BOOL cancel = FALSE;
    static bool implements(REFIID iid) {
        return IsEqualIID(iid, IID_ICoreWebView2NavigationStartingEventArgs);
    }
};

struct CompletedArgs : Object<ICoreWebView2NavigationCompletedEventArgsVtbl> {
    BOOL success = FALSE;
    static bool implements(REFIID iid) {
        return IsEqualIID(iid, IID_ICoreWebView2NavigationCompletedEventArgs);
    }
};

// Holds copies of the text, so a handler that keeps the arguments still reads this message's
// source after the view has moved on.
struct MessageArgs : Object<ICoreWebView2WebMessageReceivedEventArgsVtbl> {
    std::string source;
    std::string json;
    static bool implements(REFIID iid) {
        return IsEqualIID(iid, IID_ICoreWebView2WebMessageReceivedEventArgs);
    }
};

struct FailedArgs : Object<ICoreWebView2ProcessFailedEventArgsVtbl> {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
    static bool implements(REFIID iid) {
        return IsEqualIID(iid, IID_ICoreWebView2ProcessFailedEventArgs);
    }
};

// Relies on the view starting at its lpVtbl, so View must not gain virtual functions.
View* as_view(void* self) {
    return static_cast<View*>(self);
}

void say(View* view, const std::string& call) {
    record(view->name + " " + call);
}

// Scripts and messages on one line each in the calls file.
std::string one_line(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

// Keeps the handler with a reference that the view's destructor gives back. Tokens count from 1
// within each event's list, so the first handlers of two different events both get 1.
template <class Handler>
HRESULT add_handler(std::vector<Handler*>& handlers, Handler* handler,
                    EventRegistrationToken* token) {
    if (!handler) return E_INVALIDARG;
    add_ref(handler);
    handlers.push_back(handler);
    if (token) token->value = static_cast<INT64>(handlers.size());
    return S_OK;
}

bool filtered(const View* view, const std::string& uri) {
    return std::any_of(view->filters.begin(), view->filters.end(), [&](const std::string& f) {
        // The text before the first '*' is a prefix: "app:*" matches "app:index". A filter without
        // '*' also matches as a prefix, and "*" alone matches everything.
        std::string prefix = f.substr(0, f.find('*'));
        return uri.starts_with(prefix);
    });
}

// The page's request goes to the program's handler; its status, or 0 when none answered.
int serve(View* view, const std::string& uri) {
    // With no matching filter the handlers are not asked, and the 0 makes the navigation complete
    // as failed.
    if (!filtered(view, uri)) return 0;
    auto* request = new Request;
    static const auto request_table = [] {
        auto t = table<Request, ICoreWebView2WebResourceRequestVtbl>();
        t.get_Uri = [](auto* self, LPWSTR* out) -> HRESULT {
            *out = task_text(reinterpret_cast<Request*>(self)->uri);
            return S_OK;
        };
        t.get_Method = [](auto*, LPWSTR* out) -> HRESULT {
            *out = task_text("GET");
            return S_OK;
        };
        return t;
    }();
    request->lpVtbl = &request_table;
    request->uri = uri;
    auto* args = new RequestArgs;
    static const auto args_table = [] {
        auto t = table<RequestArgs, ICoreWebView2WebResourceRequestedEventArgsVtbl>();
        t.get_Request = [](auto* self, ICoreWebView2WebResourceRequest** out) -> HRESULT {
            Request* r = reinterpret_cast<RequestArgs*>(self)->request;
            // The caller releases what it gets; without this its release would take the reference
            // the arguments own.
            add_ref(r);
            *out = reinterpret_cast<ICoreWebView2WebResourceRequest*>(r);
            return S_OK;
        };
        t.put_Response = [](auto* self, ICoreWebView2WebResourceResponse* response) -> HRESULT {
            auto* a = reinterpret_cast<RequestArgs*>(self);
            // Added before the old one is released, so setting the same response twice cannot
            // destroy it in between.
            add_ref(response);
            release(a->response);
            // The cast holds for responses made by make_response, whose status, headers and body
            // are read directly below.
            a->response = reinterpret_cast<Response*>(response);
            return S_OK;
        };
        t.get_ResourceContext = [](auto*, COREWEBVIEW2_WEB_RESOURCE_CONTEXT* out) -> HRESULT {
            *out = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT;
            return S_OK;
        };
        return t;
    }();
    args->lpVtbl = &args_table;
    // Hands over the creation reference, so releasing the arguments also releases the request.
    args->request = request;
    // Walks a copy because a handler may register another one, which could move the vector's
    // storage. If several set a response, the last one is served.
    for (auto* h : std::vector(view->on_request)) {
        h->lpVtbl->Invoke(h, reinterpret_cast<ICoreWebView2*>(view),
                          reinterpret_cast<ICoreWebView2WebResourceRequestedEventArgs*>(args));
    }
    int status = args->response ? args->response->status : 0;
    std::string type;
    if (args->response) {
        const std::string& headers = args->response->headers;
        // "Content-Type: " is 14 characters long. With "Content-Type: text/html\r\n" at 0, the
        // '\r' is at 23, so 23 - 0 - 14 = 9 characters are taken: "text/html". Without a '\r' the
        // rest of the headers is taken. The name is matched with exactly this case.
        std::size_t at = headers.find("Content-Type: ");
        if (at != std::string::npos)
            type = headers.substr(at + 14, headers.find('\r', at) - at - 14);
        say(view, "served " + uri + " " + std::to_string(status) + " " + type + " " +
                      std::to_string(args->response->body.size()) + " bytes");
    }
    // Comes after the last use of the response, which may be destroyed with the arguments.
    release(args);
    return status;
}

bool starting_cancelled(View* view, const std::string& uri) {
    auto* args = new StartingArgs;
    static const auto starting_table = [] {
        auto t = table<StartingArgs, ICoreWebView2NavigationStartingEventArgsVtbl>();
        t.get_Uri = [](auto* self, LPWSTR* out) -> HRESULT {
            *out = task_text(reinterpret_cast<StartingArgs*>(self)->uri);
            return S_OK;
        };
        t.put_Cancel = [](auto* self, BOOL cancel) -> HRESULT {
            reinterpret_cast<StartingArgs*>(self)->cancel = cancel;
            return S_OK;
        };
        return t;
    }();
    args->lpVtbl = &starting_table;
    args->uri = uri;
    for (auto* h : std::vector(view->on_starting)) {
        h->lpVtbl->Invoke(h, reinterpret_cast<ICoreWebView2*>(view),
                          reinterpret_cast<ICoreWebView2NavigationStartingEventArgs*>(args));
    }
    // Read before the release, which may delete the arguments.
    bool cancelled = args->cancel;
    release(args);
    return cancelled;
}

void complete(View* view, bool success) {
    auto* args = new CompletedArgs;
    static const auto completed_table = [] {
        auto t = table<CompletedArgs, ICoreWebView2NavigationCompletedEventArgsVtbl>();
        t.get_IsSuccess = [](auto* self, BOOL* out) -> HRESULT {
            *out = reinterpret_cast<CompletedArgs*>(self)->success;
            return S_OK;
        };
        return t;
    }();
    args->lpVtbl = &completed_table;
    args->success = success;
    for (auto* h : std::vector(view->on_completed)) {
        h->lpVtbl->Invoke(h, reinterpret_cast<ICoreWebView2*>(view),
                          reinterpret_cast<ICoreWebView2NavigationCompletedEventArgs*>(args));
    }
    release(args);
}

// A process exit asked for by ZEB_STANDIN_FAIL happens once, after the first page has loaded.
void maybe_fail_after_load(View* view) {
    // Shared by all views of the process, so one exit happens in total, not one for each view.
    static bool failed = false;
    std::string fail = setting("ZEB_STANDIN_FAIL");
    // Without a requested exit the flag stays false, so a request set later in the run would still
    // work.
    if (failed || (fail != "renderer" && fail != "browser")) return;
    failed = true;
    add_ref(view);
    // Queued so that the completion work of the page that just loaded ends before the failure is
    // reported.
    later([view, fail] {
        if (fail == "renderer") {
            fail_process(view, COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
        } else {
            exit_browser(view->environment);
        }
        release(view);
    });
}

// Shared by Navigate and Reload. It returns before any handler runs, and the reference keeps the
// view, and through it the environment, alive until the task has run.
void navigate(View* view, const std::string& uri) {
    add_ref(view);
    later([view, uri] {
        // Checked when the task runs, not when it was queued: a view closed or a browser gone in
        // the meantime drops the navigation without a record or a completion event.
        if (!view->closed && !view->environment->exited) {
            if (starting_cancelled(view, uri)) {
                say(view, "navigation cancelled " + uri);
            } else {
                int status = serve(view, uri);
                // Set before completion, so a completion handler that reads the source sees the
                // new address. It changes even when the page failed to load, while a cancelled
                // navigation keeps the old one.
                view->source = uri;
                say(view, "document " + uri + " with " + std::to_string(view->document_scripts) +
                              " document-created scripts");
                complete(view, status == 200);
                // A failed load does not use up the requested exit, which waits for the first page
                // served with 200.
                if (status == 200) maybe_fail_after_load(view);
            }
        }
        release(view);
    });
}

const ICoreWebView2Vtbl& view_table() {
    static const ICoreWebView2Vtbl t = [] {
        auto t = table<View, ICoreWebView2Vtbl>();
        t.get_Settings = [](auto* self, ICoreWebView2Settings** out) -> HRESULT {
            *out = make_settings(as_view(self)->name);
            return S_OK;
        };
        t.get_Source = [](auto* self, LPWSTR* out) -> HRESULT {
            *out = task_text(as_view(self)->source);
            return S_OK;
        };
        t.Navigate = [](auto* self, LPCWSTR uri) -> HRESULT {
            View* v = as_view(self);
            say(v, "Navigate " + narrow(uri));
            navigate(v, narrow(uri));
            return S_OK;
        };
        t.Reload = [](auto* self) -> HRESULT {
            View* v = as_view(self);
            say(v, "Reload");
            // Goes through the whole navigation again, handlers included, with the address of the
            // last page that was not cancelled.
            navigate(v, v->source);
            return S_OK;
        };
        t.AddScriptToExecuteOnDocumentCreated = [](auto* self, LPCWSTR script,
                                                   auto* handler) -> HRESULT {
            View* v = as_view(self);
            // The scripts are counted, not kept. The count appears in each later document line and
            // serves as the script's id: the first gets "1".
            ++v->document_scripts;
            // Cut to the first 60 bytes, while ExecuteScript records its whole text.
            say(v, "AddScriptToExecuteOnDocumentCreated " + one_line(narrow(script)).substr(0, 60));
            if (handler) {
                add_ref(handler);
                std::string id = std::to_string(v->document_scripts);
                later([handler, id] {
                    // The text lives for this one call; a handler that needs the id later must
                    // copy it.
                    LPWSTR text = task_text(id);
                    handler->lpVtbl->Invoke(handler, S_OK, text);
                    CoTaskMemFree(text);
                    release(handler);
                });
            }
            return S_OK;
        };
        t.ExecuteScript = [](auto* self, LPCWSTR script, auto* handler) -> HRESULT {
            View* v = as_view(self);
            say(v, "ExecuteScript " + one_line(narrow(script)));
            if (handler) {
                add_ref(handler);
                // Goes through script_ran rather than later(), so a test can hold the report back.
                // Since nothing was run, the result is the JSON text "null".
                script_ran([handler] {
                    handler->lpVtbl->Invoke(handler, S_OK, L"null");
                    release(handler);
                });
            }
            return S_OK;
        };
        t.PostWebMessageAsJson = [](auto* self, LPCWSTR json) -> HRESULT {
            say(as_view(self), "PostWebMessageAsJson " + one_line(narrow(json)));
            return S_OK;
        };
        t.AddWebResourceRequestedFilter = [](auto* self, LPCWSTR filter,
                                             COREWEBVIEW2_WEB_RESOURCE_CONTEXT) -> HRESULT {
            View* v = as_view(self);
            say(v, "AddWebResourceRequestedFilter " + narrow(filter));
            // The filter is kept for its address alone; the resource context passed with it is
            // ignored.
            v->filters.push_back(narrow(filter));
            return S_OK;
        };
        t.add_WebResourceRequested = [](auto* self, auto* handler, auto* token) -> HRESULT {
            // Recorded before the handler is checked, so a call with a null handler is in the
            // calls file although it fails.
            say(as_view(self), "add_WebResourceRequested");
            return add_handler(as_view(self)->on_request, handler, token);
        };
        t.add_NavigationStarting = [](auto* self, auto* handler, auto* token) -> HRESULT {
            say(as_view(self), "add_NavigationStarting");
            return add_handler(as_view(self)->on_starting, handler, token);
        };
        t.add_NavigationCompleted = [](auto* self, auto* handler, auto* token) -> HRESULT {
            say(as_view(self), "add_NavigationCompleted");
            return add_handler(as_view(self)->on_completed, handler, token);
        };
        t.add_WebMessageReceived = [](auto* self, auto* handler, auto* token) -> HRESULT {
            say(as_view(self), "add_WebMessageReceived");
            return add_handler(as_view(self)->on_message, handler, token);
        };
        t.add_ProcessFailed = [](auto* self, auto* handler, auto* token) -> HRESULT {
            say(as_view(self), "add_ProcessFailed");
            return add_handler(as_view(self)->on_failed, handler, token);
        };
        t.add_NewWindowRequested = [](auto* self, auto* handler, auto* token) -> HRESULT {
            say(as_view(self), "add_NewWindowRequested");
            return add_handler(as_view(self)->on_new_window, handler, token);
        };
        return t;
    }();
    return t;
}

template <class Handler>
void release_all(std::vector<Handler*>& handlers) {
    // The references are dropped first, then the pointers, so the list keeps nothing that may have
    // been deleted.
    for (Handler* h : handlers) release(h);
    handlers.clear();
}

}  // namespace

View::~View() {
    auto forget = [this](std::vector<View*>& list) {
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    };
    forget(views());
    // Must come before the environment is released below, since that may delete the environment
    // and this list with it.
    forget(environment->views);
    release_all(on_request);
    release_all(on_starting);
    release_all(on_completed);
    release_all(on_message);
    release_all(on_failed);
    release_all(on_new_window);
    release(environment);
}

bool View::implements(REFIID iid) {
    return IsEqualIID(iid, IID_ICoreWebView2);
}

View* make_view(Environment* environment, const std::string& name) {
    auto* view = new View;
    view->lpVtbl = &view_table();
    // The view's own reference keeps the environment alive as long as the view exists, even if the
    // program has let go of it.
    add_ref(environment);
    view->environment = environment;
    view->name = name;
    // Neither list adds a reference; the view's one reference goes to the caller. A view therefore
    // disappears from both when its owners release it.
    environment->views.push_back(view);
    views().push_back(view);
    return view;
}

// Calls the handlers directly, before it returns, unlike navigation. The JSON is passed on as it
// is, without being parsed.
void post_from_page(View* view, const std::string& json) {
    say(view, "page posts " + json);
    auto* args = new MessageArgs;
    static const auto message_table = [] {
        auto t = table<MessageArgs, ICoreWebView2WebMessageReceivedEventArgsVtbl>();
        t.get_Source = [](auto* self, LPWSTR* out) -> HRESULT {
            *out = task_text(reinterpret_cast<MessageArgs*>(self)->source);
            return S_OK;
        };
        t.get_WebMessageAsJson = [](auto* self, LPWSTR* out) -> HRESULT {
            *out = task_text(reinterpret_cast<MessageArgs*>(self)->json);
            return S_OK;
        };
        return t;
    }();
    args->lpVtbl = &message_table;
    // Takes the address of the page shown now; before the first navigation it is empty.
    args->source = view->source;
    args->json = json;
    for (auto* h : std::vector(view->on_message)) {
        h->lpVtbl->Invoke(h, reinterpret_cast<ICoreWebView2*>(view),
                          reinterpret_cast<ICoreWebView2WebMessageReceivedEventArgs*>(args));
    }
    release(args);
}

// Tells the handlers and changes nothing in the view: after a renderer exit it can still navigate.
// For a browser exit, exit_browser has already marked the environment.
void fail_process(View* view, COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    bool browser = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
    say(view,
        browser ? "ProcessFailed browser-process-exited" : "ProcessFailed render-process-exited");
    auto* args = new FailedArgs;
    static const auto failed_table = [] {
        auto t = table<FailedArgs, ICoreWebView2ProcessFailedEventArgsVtbl>();
        t.get_ProcessFailedKind = [](auto* self, COREWEBVIEW2_PROCESS_FAILED_KIND* out) -> HRESULT {
            *out = reinterpret_cast<FailedArgs*>(self)->kind;
            return S_OK;
        };
        return t;
    }();
    args->lpVtbl = &failed_table;
    args->kind = kind;
    // A handler may release the program's last reference to the view. Its destructor would release
    // the handlers this loop is still calling, so the view is held until the loop ends.
    add_ref(view);
    for (auto* h : std::vector(view->on_failed)) {
        h->lpVtbl->Invoke(h, reinterpret_cast<ICoreWebView2*>(view),
                          reinterpret_cast<ICoreWebView2ProcessFailedEventArgs*>(args));
    }
    release(args);
    release(view);
}

std::vector<View*>& views() {
    // Never deleted, so a view destroyed late in the process can still remove itself. A closed
    // view stays listed until it is destroyed, so a search must check closed, as view_named does.
    static auto* all = new std::vector<View*>;
    return *all;
}

}  // namespace standin
