// The web view: it serves a navigation through the program's own handlers (navigation filter,
// web-resource handler, completion), records the scripts it is given without running them,
// carries page messages both ways, and reports its processes' exits.

#include <algorithm>

#include "standin.h"

namespace standin {

namespace {

// A navigation is played out as a chain of queued steps: the starting handlers may cancel it, then
// after a delay the document and the scripts and style sheets its HTML names are fetched through
// the request handlers, and the completion handlers are told the result. Each event builds a
// counted argument object with a static function table, calls a copy of the view's handler list
// while an InHandler is alive, and drops its reference. Queued steps hold a reference to the view.
// The document number lets a later navigation overtake an earlier one, and the renderer number
// lets a process exit silence script completions still pending.
struct Request : Object<ICoreWebView2WebResourceRequestVtbl> {
    std::string uri;
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT context{};
    static bool implements(REFIID iid) {
        return IsEqualIID(iid, IID_ICoreWebView2WebResourceRequest);
    }
};

// Owns one reference to the request and one to the response, if a handler set one, and gives both
// up when its last reference goes.
struct RequestArgs : Object<ICoreWebView2WebResourceRequestedEventArgsVtbl> {
    Request* request = nullptr;
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT context{};
    Response* response = nullptr;
    ~RequestArgs() {
        release(request);
        release(response);
    }
    static bool implements(REFIID iid) {
        return IsEqualIID(iid, IID_ICoreWebView2WebResourceRequestedEventArgs);
    }
};

struct StartingArgs : Object<ICoreWebView2NavigationStartingEventArgsVtbl> {
    std::string uri;
    // Stays FALSE unless a handler sets it. The handlers of one navigation share this object, so
    // the last value put is the one that counts.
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

// Valid because the table pointer stands at the start of the object, so an interface pointer and
// its View share one address.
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

// The list takes its own reference, which release_all gives back when the view is destroyed. The
// token is the handler's place in its list, counted from 1, so tokens of different events can be
// equal. A null handler is refused before anything changes.
template <class Handler>
HRESULT add_handler(std::vector<Handler*>& handlers, Handler* handler,
                    EventRegistrationToken* token) {
    if (!handler) return E_INVALIDARG;
    add_ref(handler);
    handlers.push_back(handler);
    if (token) token->value = static_cast<INT64>(handlers.size());
    return S_OK;
}

// The runtime's filters are globs: '*' stands for any run of characters, anywhere.
bool glob_matches(const char* pattern, const char* text) {
    if (*pattern == '\0') return *text == '\0';
    if (*pattern == '*') {
        for (const char* rest = text;; ++rest) {
            if (glob_matches(pattern + 1, rest)) return true;
            if (*rest == '\0') return false;
        }
    }
    return *pattern == *text && *text != '\0' && glob_matches(pattern + 1, text + 1);
}

// One filter that fits both the kind of resource and the address is enough. A view without filters
// matches nothing, so its handlers aren't called for requests.
bool filtered(const View* view, const std::string& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    return std::any_of(view->filters.begin(), view->filters.end(), [&](const View::Filter& f) {
        return (f.context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || f.context == context) &&
               glob_matches(f.uri.c_str(), uri.c_str());
    });
}

// The page's request goes to the program's handler; the response, or none when the request
// would have gone to the network.
struct Served {
    int status = 0;
    std::string type;
    std::string body;
};

// Builds the request and its arguments, lets the handlers answer, and copies the answer out before
// the objects go. Status 0 means nobody answered, either because no filter matched or because no
// handler put a response; load then treats the navigation as failed.
Served serve(View* view, const std::string& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    if (!filtered(view, uri, context)) {
        say(view, "request passed to the network " + uri);
        return {};
    }
    auto* request = new Request;
    // The table is built once and shared by all requests. It has to be static because each object
    // keeps only a pointer to it, and a handler may hold the object after this function returns.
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
    request->context = context;
    auto* args = new RequestArgs;
    static const auto args_table = [] {
        auto t = table<RequestArgs, ICoreWebView2WebResourceRequestedEventArgsVtbl>();
        t.get_Request = [](auto* self, ICoreWebView2WebResourceRequest** out) -> HRESULT {
            Request* r = reinterpret_cast<RequestArgs*>(self)->request;
            // The caller receives its own reference to the request and releases it, apart from the
            // one these arguments keep.
            add_ref(r);
            *out = reinterpret_cast<ICoreWebView2WebResourceRequest*>(r);
            return S_OK;
        };
        t.put_Response = [](auto* self, ICoreWebView2WebResourceResponse* response) -> HRESULT {
            auto* a = reinterpret_cast<RequestArgs*>(self);
            // The new response is referenced before the old one is released, so putting the same
            // response twice can't destroy it in between.
            add_ref(response);
            release(a->response);
            a->response = reinterpret_cast<Response*>(response);
            return S_OK;
        };
        t.get_ResourceContext = [](auto* self, COREWEBVIEW2_WEB_RESOURCE_CONTEXT* out) -> HRESULT {
            *out = reinterpret_cast<RequestArgs*>(self)->context;
            return S_OK;
        };
        return t;
    }();
    args->lpVtbl = &args_table;
    // The reference the request was created with passes to the arguments, so it isn't released
    // separately here.
    args->request = request;
    args->context = context;
    InHandler running;
    // The loop runs over a copy of the list, as a handler that adds another would otherwise
    // invalidate the iteration. The added one is called from the next request on.
    for (auto* h : std::vector(view->on_request)) {
        h->lpVtbl->Invoke(h, reinterpret_cast<ICoreWebView2*>(view),
                          reinterpret_cast<ICoreWebView2WebResourceRequestedEventArgs*>(args));
    }
    Served served;
    if (!args->response) {
        say(view, "request passed to the network " + uri);
    } else {
        const std::string& headers = args->response->headers;
        // The label is 14 characters long, and the value runs to the carriage return. With
        // "Content-Type: text/css" at position 0 the return is at 22, and 22 - 0 - 14 = 8
        // characters are taken. If it is the last header and has no return, the value runs to the
        // end of the text.
        std::size_t at = headers.find("Content-Type: ");
        if (at != std::string::npos)
            served.type = headers.substr(at + 14, headers.find('\r', at) - at - 14);
        served.status = args->response->status;
        served.body = args->response->body;
        say(view, "served " + uri + " " + std::to_string(served.status) + " " + served.type + " " +
                      std::to_string(served.body.size()) + " bytes");
    }
    // Comes after the copies above, since this may destroy the response they read from.
    release(args);
    return served;
}

// The addresses of the page's own scripts and style sheets, as its HTML names them, resolved
// against the page's address.
std::vector<std::pair<std::string, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>> subresources(
    const std::string& page_uri, const std::string& html) {
    std::vector<std::pair<std::string, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>> found;
    std::string base = page_uri.substr(0, page_uri.rfind('/') + 1);
    std::string origin = page_uri.substr(0, page_uri.find('/', page_uri.find("//") + 2));
    auto resolve = [&](const std::string& ref) {
        if (ref.find("://") != std::string::npos) return ref;
        return ref.starts_with('/') ? origin + ref : base + ref;
    };
    // A text search, not an HTML parser: the tag and attribute have to be in lower case and the
    // value in double quotes.
    auto collect = [&](const char* tag, const char* attribute,
                       COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
        for (std::size_t at = html.find(tag); at != std::string::npos;
             at = html.find(tag, at + 1)) {
            std::size_t end = html.find('>', at);
            std::string element = html.substr(at, end - at);
            // Link elements serve other purposes too, such as icons, so one that doesn't mention
            // "stylesheet" is passed over.
            if (context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET &&
                element.find("stylesheet") == std::string::npos)
                continue;
            std::string key = std::string(attribute) + "=\"";
            std::size_t value = element.find(key);
            if (value == std::string::npos) continue;
            // Moves from the start of the key to the start of the value. In <script src="a.js">
            // the key src=" is at 8 and has 5 characters, so the value begins at 13 and ends
            // before the quote at 17.
            value += key.size();
            found.emplace_back(resolve(element.substr(value, element.find('"', value) - value)),
                               context);
        }
    };
    // Scripts are collected before style sheets, so requests follow that order and not the order
    // in the HTML.
    collect("<script", "src", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT);
    collect("<link", "href", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET);
    return found;
}

// The page's scripts and style sheets come through the same handler, and a browser refuses
// one served with a type that is not its own.
void load_subresources(View* view, const std::string& page_uri, const std::string& html) {
    // The type is compared by its beginning, so "text/css; charset=utf-8" passes for a style
    // sheet. A part that got no answer has status 0 and isn't reported as refused. A refusal is
    // only recorded: the page still counts as loaded.
    for (const auto& [uri, context] : subresources(page_uri, html)) {
        Served part = serve(view, uri, context);
        bool script = context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT;
        std::string wanted = script ? "text/javascript" : "text/css";
        if (part.status == 200 && !part.type.starts_with(wanted)) {
            say(view, "refused " + uri + ": served as " + part.type);
        }
    }
}

// Asks the handlers before a document number is given out, so a cancelled navigation leaves the
// current document and its loaded state untouched.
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
    InHandler running;
    for (auto* h : std::vector(view->on_starting)) {
        h->lpVtbl->Invoke(h, reinterpret_cast<ICoreWebView2*>(view),
                          reinterpret_cast<ICoreWebView2NavigationStartingEventArgs*>(args));
    }
    // Read before the release, which may delete the arguments.
    bool cancelled = args->cancel;
    release(args);
    return cancelled;
}

// Reports the end of a load, good or bad. It takes no reference to the view itself; the
// navigation's queued step holds one for the whole of load.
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
    InHandler running;
    for (auto* h : std::vector(view->on_completed)) {
        h->lpVtbl->Invoke(h, reinterpret_cast<ICoreWebView2*>(view),
                          reinterpret_cast<ICoreWebView2NavigationCompletedEventArgs*>(args));
    }
    release(args);
}

// A process exit asked for by ZEB_STANDIN_FAIL happens once, after the first page has loaded.
void maybe_fail_after_load(View* view) {
    // Shared by all views of the process, so the exit happens once in total and not once per view.
    static bool failed = false;
    std::string fail = setting("ZEB_STANDIN_FAIL");
    if (failed || (fail != "renderer" && fail != "browser")) return;
    failed = true;
    add_ref(view);
    // Queued so that the exit comes after the completion handlers have returned, not in the midst
    // of the load that caused it. The reference taken above keeps the view alive until then.
    later([view, fail] {
        if (fail == "renderer") {
            fail_process(view, COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
        } else {
            exit_browser(view->environment);
        }
        release(view);
    });
}

// How long a page takes to load, as a real one takes some time.
constexpr UINT kLoadMs = 200;

// The page of the navigation's document loads, unless another navigation or the view's end came
// first.
void load(View* view, const std::string& uri, int document) {
    // With two quick navigations the documents are numbered 1 and 2; when the first one's delay
    // ends the view is already at 2, so that load stops here and sends no completion.
    if (view->closed || view->environment->exited || view->document != document) return;
    Served page = serve(view, uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT);
    view->source = uri;
    say(view, "document " + uri + " with " + std::to_string(view->document_scripts) +
                  " document-created scripts");
    if (page.status == 200) {
        load_subresources(view, uri, page.body);
        // Set before the completion handlers are called, so a script that one of them runs counts
        // as sent to a loaded page.
        view->loaded = true;
        if (view->controller) page_loaded(view->controller);
    }
    // Anything but 200, including the 0 of an unanswered request, completes as a failure. The view
    // then stays not loaded, and scripts sent to it are recorded as lost.
    complete(view, page.status == 200);
    if (page.status == 200) maybe_fail_after_load(view);
}

// Each navigation that starts makes a new document; its page has run its own scripts, and the
// scripts sent to it from then on run in it, once it has loaded.
void navigate(View* view, const std::string& uri) {
    // One reference covers both queued steps. The closed and cancelled branches give it back at
    // once, and otherwise it passes to the delayed step, which releases it after load.
    add_ref(view);
    later([view, uri] {
        if (view->closed || view->environment->exited) {
            release(view);
        } else if (starting_cancelled(view, uri)) {
            say(view, "navigation cancelled " + uri);
            release(view);
        } else {
            // From here until the load ends the old page is gone: loaded is false, and any load
            // still waiting for an earlier number will give up.
            int document = ++view->document;
            view->loaded = false;
            later(kLoadMs, [view, uri, document] {
                load(view, uri, document);
                release(view);
            });
        }
    });
}

// One table serves every view. The slots filled here are the ones that answer; the rest, among
// them those that remove handlers, keep the default E_NOTIMPL.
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
            // Takes the same path as Navigate with the last loaded address, so the starting
            // handlers see a reload and may cancel it.
            navigate(v, v->source);
            return S_OK;
        };
        t.AddScriptToExecuteOnDocumentCreated = [](auto* self, LPCWSTR script,
                                                   auto* handler) -> HRESULT {
            View* v = as_view(self);
            // The count doubles as the script's id, so the first script added gets "1". It isn't
            // reset by a navigation, and load writes it beside each document.
            ++v->document_scripts;
            say(v, "AddScriptToExecuteOnDocumentCreated " + one_line(narrow(script)).substr(0, 60));
            if (handler) {
                add_ref(handler);
                std::string id = std::to_string(v->document_scripts);
                // The answer is queued, so the handler isn't called from within the call that
                // registered it. The id text is freed right after Invoke, so a handler that wants
                // to keep it has to copy it.
                later([handler, id] {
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
            std::string text = one_line(narrow(script));
            say(v, "ExecuteScript " + text);
            // Before the page has loaded, a script runs in about:blank or ahead of the page's
            // own scripts, and what it calls is not there.
            if (!v->loaded) {
                say(v, "script lost in document " + std::to_string(v->document) + ": " +
                           text.substr(0, 60));
            }
            // A lost script still gets its completion, so a caller can't tell from the callback
            // that the script had no effect; the calls file shows it.
            if (handler) {
                add_ref(handler);
                add_ref(v);
                // The renderer number is copied at the time of the call. If it was 1 and the
                // process has ended since, the view has 2, and the completion is recorded as gone
                // instead of delivered. Both references are given back either way, with the
                // handler itself uncalled in the second case.
                script_ran([v, handler, renderer = v->renderer] {
                    if (v->renderer == renderer) {
                        handler->lpVtbl->Invoke(handler, S_OK, L"null");
                    } else {
                        say(v, "script completion gone with its renderer");
                    }
                    release(handler);
                    release(v);
                });
            }
            return S_OK;
        };
        t.PostWebMessageAsJson = [](auto* self, LPCWSTR json) -> HRESULT {
            // The message goes no further than the calls file, as there is no running page script
            // to receive it.
            say(as_view(self), "PostWebMessageAsJson " + one_line(narrow(json)));
            return S_OK;
        };
        t.AddWebResourceRequestedFilter = [](auto* self, LPCWSTR filter,
                                             COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) -> HRESULT {
            View* v = as_view(self);
            say(v, "AddWebResourceRequestedFilter " + narrow(filter));
            // Filters add up in the order given, and the same one added twice changes nothing in
            // what matches.
            v->filters.push_back({narrow(filter), context});
            return S_OK;
        };
        t.add_WebResourceRequested = [](auto* self, auto* handler, auto* token) -> HRESULT {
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
    for (Handler* h : handlers) release(h);
    handlers.clear();
}

}  // namespace

// The global list and the environment's list hold plain pointers, so the view has to leave both
// before its memory goes. The environment is released last because its list is used here and this
// may be its final reference.
View::~View() {
    auto forget = [this](std::vector<View*>& list) {
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    };
    forget(views());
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

// The view starts with one reference, which belongs to the caller; entering it in the two lists
// adds none. The view in turn holds its environment, so the environment can't go before it.
View* make_view(Environment* environment, const std::string& name) {
    auto* view = new View;
    view->lpVtbl = &view_table();
    add_ref(environment);
    view->environment = environment;
    view->name = name;
    environment->views.push_back(view);
    views().push_back(view);
    return view;
}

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
    // The address is copied when the message is posted, so a handler that keeps the arguments
    // still reads the page that sent it after a later navigation.
    args->source = view->source;
    args->json = json;
    InHandler running;
    for (auto* h : std::vector(view->on_message)) {
        h->lpVtbl->Invoke(h, reinterpret_cast<ICoreWebView2*>(view),
                          reinterpret_cast<ICoreWebView2WebMessageReceivedEventArgs*>(args));
    }
    release(args);
}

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
    // The page has gone with its renderer, and what that renderer had not run never completes.
    ++view->renderer;
    // Both changes come before the handlers are called: a script that a failure handler runs takes
    // the new renderer number, so its completion is delivered, but it is recorded as lost until a
    // page has loaded again.
    view->loaded = false;
    // A failure handler may close the view and drop its last reference, so one is held until the
    // loop is done.
    add_ref(view);
    {
        // The inner scope ends the handler count before the releases below, so what the view's
        // destruction sets off isn't counted as inside a handler.
        InHandler running;
        for (auto* h : std::vector(view->on_failed)) {
            h->lpVtbl->Invoke(h, reinterpret_cast<ICoreWebView2*>(view),
                              reinterpret_cast<ICoreWebView2ProcessFailedEventArgs*>(args));
        }
    }
    release(args);
    release(view);
}

// Created at first use and not destroyed, so a view released while the process shuts down can
// still take itself out. A closed view stays listed until its last reference goes, which is why a
// search by name also checks closed.
std::vector<View*>& views() {
    static auto* all = new std::vector<View*>;
    return *all;
}

}  // namespace standin
