// The controller of a window's web view, and the view's settings. The page is shown in a child
// window of the controller's own, over the bounds it was given, which answers clicks as
// Chromium's does.

#include "standin.h"

namespace standin {

namespace {

// One object answers for six generations of the settings interface. Each later table begins with
// the entries of the one before it, so the newest table serves a caller that asked for an older
// one.
struct Settings : Object<ICoreWebView2Settings6Vtbl> {
    std::string name;
    static bool implements(REFIID iid) {
        return IsEqualIID(iid, IID_ICoreWebView2Settings) ||
               IsEqualIID(iid, IID_ICoreWebView2Settings2) ||
               IsEqualIID(iid, IID_ICoreWebView2Settings3) ||
               IsEqualIID(iid, IID_ICoreWebView2Settings4) ||
               IsEqualIID(iid, IID_ICoreWebView2Settings5) ||
               IsEqualIID(iid, IID_ICoreWebView2Settings6);
    }
};

// The interface pointer a caller holds is the address of the object itself, so the cast back needs
// no adjustment. It holds only for pointers that came from make_controller.
Controller* as_controller(void* self) {
    return static_cast<Controller*>(self);
}

void say(void* self, const std::string& call) {
    record(as_controller(self)->name + " " + call);
}

// A template because self has the interface type of the table entry it is called through. The
// value is only recorded, as the number of the BOOL, and changes nothing in how the view behaves.
template <class Any>
HRESULT put_setting(Any* self, const char* what, BOOL on) {
    record(reinterpret_cast<Settings*>(self)->name + " Settings." + what + " " +
           std::to_string(on));
    return S_OK;
}

// Gives position and size, not the far corner: left 10, top 20, right 110, bottom 70 becomes
// "10,20 100x50".
std::string rect_text(RECT r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " +
           std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

// Where the page's window is on the screen, for a test that clicks it.
void say_where(Controller* c) {
    RECT screen{};
    GetWindowRect(c->page, &screen);
    say(c, "page window at " + rect_text(screen));
}

// Built once, on first use, and shared by all settings objects, so it must hold no state of a
// single one. The lambdas capture nothing, which is what lets them turn into plain function
// pointers.
const ICoreWebView2Settings6Vtbl& settings_table() {
    static const ICoreWebView2Settings6Vtbl t = [] {
        auto t = table<Settings, ICoreWebView2Settings6Vtbl>();
        t.put_AreDefaultContextMenusEnabled = [](auto* s, BOOL on) -> HRESULT {
            return put_setting(s, "AreDefaultContextMenusEnabled", on);
        };
        t.put_AreDevToolsEnabled = [](auto* s, BOOL on) -> HRESULT {
            return put_setting(s, "AreDevToolsEnabled", on);
        };
        t.put_IsStatusBarEnabled = [](auto* s, BOOL on) -> HRESULT {
            return put_setting(s, "IsStatusBarEnabled", on);
        };
        t.put_IsZoomControlEnabled = [](auto* s, BOOL on) -> HRESULT {
            return put_setting(s, "IsZoomControlEnabled", on);
        };
        t.put_AreBrowserAcceleratorKeysEnabled = [](auto* s, BOOL on) -> HRESULT {
            return put_setting(s, "AreBrowserAcceleratorKeysEnabled", on);
        };
        t.put_IsPinchZoomEnabled = [](auto* s, BOOL on) -> HRESULT {
            return put_setting(s, "IsPinchZoomEnabled", on);
        };
        t.put_IsSwipeNavigationEnabled = [](auto* s, BOOL on) -> HRESULT {
            return put_setting(s, "IsSwipeNavigationEnabled", on);
        };
        return t;
    }();
    return t;
}

// Chromium's page window answers a click with MA_ACTIVATE, which activates its top-level
// window, unless that window refuses activation (WS_EX_NOACTIVATE); a press then takes the
// keyboard focus into the page.
LRESULT CALLBACK page_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    HWND top = GetAncestor(window, GA_ROOT);
    switch (message) {
        case WM_MOUSEACTIVATE:
            return (GetWindowLongPtrW(top, GWL_EXSTYLE) & WS_EX_NOACTIVATE) ? MA_NOACTIVATE
                                                                            : MA_ACTIVATE;
        case WM_LBUTTONDOWN:
            // SetFocus would also activate the top-level window. The check keeps a press from
            // activating a window that refused it in WM_MOUSEACTIVATE, so the record then says
            // "active no".
            if (GetActiveWindow() == top) SetFocus(window);
            record(window_name(top) + " page pressed; active " +
                   std::string(GetActiveWindow() == top ? "yes" : "no") + ", focus in page " +
                   (GetFocus() == window ? "yes" : "no"));
            return 0;
        default:
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

// The class is registered once for the process, and a failure is remembered: every later call then
// returns null. The window starts without WS_VISIBLE and with no size, so it shows only after both
// put_IsVisible and put_Bounds.
HWND make_page_window(HWND parent) {
    static const bool registered = [] {
        WNDCLASSEXW c{};
        c.cbSize = sizeof c;
        c.lpfnWndProc = page_procedure;
        c.hInstance = GetModuleHandleW(nullptr);
        c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        c.lpszClassName = L"ZebStandInPage";
        return RegisterClassExW(&c) != 0;
    }();
    if (!registered) return nullptr;
    return CreateWindowExW(0, L"ZebStandInPage", L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                           parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// The blank page after a hidden start: a page loaded while it could not be shown stays blank
// once shown, until visibility goes off and on and the bounds are set again.
void follow_hidden_start(Controller* c, bool visible_call, BOOL visible) {
    using Step = Controller::HiddenStart;
    // Switching visibility while the parent window is itself hidden does not count as a step.
    // Bounds calls pass this check whatever the parent's state.
    if (visible_call && !IsWindowVisible(c->parent)) return;
    // The steps go forward in one order only: from loaded_hidden, put_IsVisible 0 gives
    // turned_off, put_IsVisible 1 gives turned_on, and the next put_Bounds gives none and records
    // the repaint. Bounds set between off and on are ignored here, so they have to be set again
    // after the view is shown.
    switch (c->hidden_start) {
        case Step::loaded_hidden:
            if (visible_call && !visible) c->hidden_start = Step::turned_off;
            break;
        case Step::turned_off:
            if (visible_call && visible) c->hidden_start = Step::turned_on;
            break;
        case Step::turned_on:
            if (!visible_call) {
                c->hidden_start = Step::none;
                say(c, "hidden start: repainted");
            }
            break;
        default:
            break;
    }
}

const ICoreWebView2Controller2Vtbl& controller_table() {
    static const ICoreWebView2Controller2Vtbl t = [] {
        auto t = table<Controller, ICoreWebView2Controller2Vtbl>();
        t.put_IsVisible = [](auto* self, BOOL visible) -> HRESULT {
            Controller* c = as_controller(self);
            say(self, "put_IsVisible " + std::to_string(visible));
            c->visible = visible;
            // SW_SHOWNA shows the page without activating it, so making a view visible does not
            // take activation from another window.
            ShowWindow(c->page, visible ? SW_SHOWNA : SW_HIDE);
            follow_hidden_start(c, true, visible);
            return S_OK;
        };
        t.put_Bounds = [](auto* self, RECT bounds) -> HRESULT {
            Controller* c = as_controller(self);
            say(self, "put_Bounds " + rect_text(bounds));
            // The bounds are in the parent's client coordinates, as for any child window. The
            // flags keep the stacking order and the active window as they were.
            SetWindowPos(c->page, nullptr, bounds.left, bounds.top, bounds.right - bounds.left,
                         bounds.bottom - bounds.top, SWP_NOZORDER | SWP_NOACTIVATE);
            follow_hidden_start(c, false, FALSE);
            // Asked after the move, so the record has the new place in screen coordinates.
            say_where(c);
            return S_OK;
        };
        t.NotifyParentWindowPositionChanged = [](auto* self) -> HRESULT {
            say(self, "NotifyParentWindowPositionChanged");
            say_where(as_controller(self));
            return S_OK;
        };
        t.put_DefaultBackgroundColor = [](auto* self, COREWEBVIEW2_COLOR c) -> HRESULT {
            say(self, "put_DefaultBackgroundColor " + std::to_string(c.A) + "," +
                          std::to_string(c.R) + "," + std::to_string(c.G) + "," +
                          std::to_string(c.B));
            // Until this takes effect the view has painted white frames over its window.
            if (c.A == 0 && as_controller(self)->created_opaque) {
                say(self, "white until put_DefaultBackgroundColor: created opaque");
            }
            return S_OK;
        };
        t.get_CoreWebView2 = [](auto* self, ICoreWebView2** out) -> HRESULT {
            Controller* c = as_controller(self);
            if (!out) return E_POINTER;
            // By COM's rule the caller gets a reference of its own and has to release it; the
            // controller keeps the one it holds.
            add_ref(c->view);
            *out = reinterpret_cast<ICoreWebView2*>(c->view);
            return S_OK;
        };
        t.Close = [](auto* self) -> HRESULT {
            Controller* c = as_controller(self);
            say(self, "Close");
            flag_if_in_handler("Controller.Close");
            // Close ends the view and its window, but the object lives on until its last reference
            // goes. The destructor closes the page window again, which does nothing by then
            // because the handle is null.
            c->view->closed = true;
            close_page_window(c);
            return S_OK;
        };
        return t;
    }();
    return t;
}

}  // namespace

// A caller may still hold the view from get_CoreWebView2, so the view can outlive its controller.
// Its back pointer is cleared before the release, because that release may destroy the view.
Controller::~Controller() {
    close_page_window(this);
    view->controller = nullptr;
    release(view);
}

bool Controller::implements(REFIID iid) {
    return IsEqualIID(iid, IID_ICoreWebView2Controller) ||
           IsEqualIID(iid, IID_ICoreWebView2Controller2);
}

// The reference returned belongs to the caller. The name joins window title and environment
// number, so a window "My Page" in environment 2 becomes "My_Page@2", and it has to be set before
// make_view, which takes it over. The title is read once: a later change of title does not rename
// the controller in the record.
Controller* make_controller(Environment* environment, HWND parent, bool opaque) {
    auto* c = new Controller;
    c->lpVtbl = &controller_table();
    c->parent = parent;
    c->page = make_page_window(parent);
    c->created_opaque = opaque;
    c->name = window_name(parent) + "@" + std::to_string(environment->number);
    c->view = make_view(environment, c->name);
    c->view->controller = c;
    record(c->name + " created " + (opaque ? "opaque" : "transparent"));
    return c;
}

// Starts the sequence that follow_hidden_start carries on. Either a hidden view or a hidden parent
// window is enough, and a further load while hidden starts it over, even from turned_on. A load
// while both are visible leaves the step as it is.
void page_loaded(Controller* c) {
    if (!c->visible || !IsWindowVisible(c->parent)) {
        c->hidden_start = Controller::HiddenStart::loaded_hidden;
        say(c, "hidden start: loaded while hidden");
    }
}

// May be called twice, since the handle is cleared after the first time. DestroyWindow works only
// on the thread that made the window, so the controller has to be closed and destroyed there.
void close_page_window(Controller* c) {
    if (c->page) DestroyWindow(c->page);
    c->page = nullptr;
}

// Spaces become underscores so that the name stays one word in a recorded line. A title longer
// than 255 characters is cut, and a window without a title gives an empty name.
std::string window_name(HWND window) {
    wchar_t title[256] = L"";
    GetWindowTextW(window, title, 256);
    std::string name = narrow(title);
    for (char& c : name) {
        if (c == ' ') c = '_';
    }
    return name;
}

ICoreWebView2Settings* make_settings(const std::string& name) {
    auto* s = new Settings;
    s->lpVtbl = &settings_table();
    s->name = name;
    return reinterpret_cast<ICoreWebView2Settings*>(s);
}

}  // namespace standin
