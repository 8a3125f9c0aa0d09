// The controller of a window's web view, and the view's settings: they only record what they
// are told.

#include "standin.h"

namespace standin {

namespace {

// Builds the controller and settings objects a program gets over COM, each with a function table
// made once and shared by its kind. Calls that set something become lines in the calls file,
// prefixed with the object's name, and the values are not kept. make_controller creates the view
// together with its controller and gives both the same name. Close marks that view closed, which
// stops its later navigations, while the view itself lives until its last reference goes.
struct Settings : Object<ICoreWebView2SettingsVtbl> {
    std::string name;
    static bool implements(REFIID iid) { return IsEqualIID(iid, IID_ICoreWebView2Settings); }
};

// The COM pointer and the object share one address because lpVtbl is the first member and there
// are no virtual functions; adding one would break this cast.
Controller* as_controller(void* self) {
    return static_cast<Controller*>(self);
}

void say(void* self, const std::string& call) {
    record(as_controller(self)->name + " " + call);
}

HRESULT put_setting(ICoreWebView2Settings* self, const char* what, BOOL on) {
    record(reinterpret_cast<Settings*>(self)->name + " Settings." + what + " " +
           std::to_string(on));
    return S_OK;
}

// Writes position, then size: left 10, top 20, right 110, bottom 70 gives "10,20 100x50".
std::string rect_text(RECT r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " +
           std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

const ICoreWebView2SettingsVtbl& settings_table() {
    static const ICoreWebView2SettingsVtbl t = [] {
        auto t = table<Settings, ICoreWebView2SettingsVtbl>();
        t.put_AreDefaultContextMenusEnabled = [](ICoreWebView2Settings* s, BOOL on) -> HRESULT {
            return put_setting(s, "AreDefaultContextMenusEnabled", on);
        };
        t.put_AreDevToolsEnabled = [](ICoreWebView2Settings* s, BOOL on) -> HRESULT {
            return put_setting(s, "AreDevToolsEnabled", on);
        };
        t.put_IsStatusBarEnabled = [](ICoreWebView2Settings* s, BOOL on) -> HRESULT {
            return put_setting(s, "IsStatusBarEnabled", on);
        };
        t.put_IsZoomControlEnabled = [](ICoreWebView2Settings* s, BOOL on) -> HRESULT {
            return put_setting(s, "IsZoomControlEnabled", on);
        };
        return t;
    }();
    return t;
}

const ICoreWebView2Controller2Vtbl& controller_table() {
    static const ICoreWebView2Controller2Vtbl t = [] {
        auto t = table<Controller, ICoreWebView2Controller2Vtbl>();
        t.put_IsVisible = [](auto* self, BOOL visible) -> HRESULT {
            say(self, "put_IsVisible " + std::to_string(visible));
            return S_OK;
        };
        t.put_Bounds = [](auto* self, RECT bounds) -> HRESULT {
            say(self, "put_Bounds " + rect_text(bounds));
            return S_OK;
        };
        t.NotifyParentWindowPositionChanged = [](auto* self) -> HRESULT {
            say(self, "NotifyParentWindowPositionChanged");
            return S_OK;
        };
        t.put_DefaultBackgroundColor = [](auto* self, COREWEBVIEW2_COLOR c) -> HRESULT {
            // The channels are bytes, which to_string prints as numbers: opaque black is
            // "255,0,0,0".
            say(self, "put_DefaultBackgroundColor " + std::to_string(c.A) + "," +
                          std::to_string(c.R) + "," + std::to_string(c.G) + "," +
                          std::to_string(c.B));
            return S_OK;
        };
        t.get_CoreWebView2 = [](auto* self, ICoreWebView2** out) -> HRESULT {
            Controller* c = as_controller(self);
            if (!out) return E_POINTER;
            // The caller gets a reference of its own and must release it; the controller keeps the
            // one it holds.
            add_ref(c->view);
            *out = reinterpret_cast<ICoreWebView2*>(c->view);
            return S_OK;
        };
        t.Close = [](auto* self) -> HRESULT {
            Controller* c = as_controller(self);
            say(self, "Close");
            c->view->closed = true;
            return S_OK;
        };
        return t;
    }();
    return t;
}

}  // namespace

Controller::~Controller() {
    // Gives back the reference make_view returned. A program that still holds the view keeps it
    // alive past its controller.
    release(view);
}

bool Controller::implements(REFIID iid) {
    return IsEqualIID(iid, IID_ICoreWebView2Controller) ||
           IsEqualIID(iid, IID_ICoreWebView2Controller2);
}

Controller* make_controller(Environment* environment, HWND parent) {
    auto* c = new Controller;
    c->lpVtbl = &controller_table();
    c->parent = parent;
    // A window titled "My App" in environment 1 gives "My_App@1". The inbox lookup cuts the name
    // at its last '@', so the number must stay last.
    c->name = window_name(parent) + "@" + std::to_string(environment->number);
    c->view = make_view(environment, c->name);
    return c;
}

std::string window_name(HWND window) {
    wchar_t title[256] = L"";
    GetWindowTextW(window, title, 256);
    std::string name = narrow(title);
    // Inbox files end the label at the first white space, so a space left in the name could never
    // be matched.
    for (char& c : name) {
        if (c == ' ') c = '_';
    }
    return name;
}

ICoreWebView2Settings* make_settings(const std::string& name) {
    auto* s = new Settings;
    // The new object starts with one reference, which passes to the caller.
    s->lpVtbl = &settings_table();
    s->name = name;
    return reinterpret_cast<ICoreWebView2Settings*>(s);
}

}  // namespace standin
