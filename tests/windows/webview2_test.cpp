// The parts of the WebView2 shell that need no running web view, against Wine's Win32: the
// answers to the view's requests, the navigation rule, the order of scripts, the COM callbacks'
// reference counts, the failure on a machine without the runtime (Wine has none), and how the
// native windows take clicks and drags.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "WebView2.h"
#include "fixtures/fixture_pages.h"
#include "host/floating_windows.h"
#include "main/page_server.h"
#include "platform/shell.h"
#include "platform/windows/loop_tasks.h"
#include "platform/windows/shell_window.h"
#include "platform/windows/webview2_callback.h"
#include "platform/windows/webview2_pages.h"
#include "win_test_support.h"

namespace zeb {
namespace {

// The same page object feeds both sides of the comparison, so the test pins how the answer is put
// together: the type first, then the policy, joined by one CRLF with none at the end.
TEST(WebView2Pages, HtmlPagesCarryTheirTypeAndPolicy) {
    auto page = serve_page(fixture_pages(), "/status.html");
    ASSERT_TRUE(page);
    auto answer = webview2::web_response(page);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.reason, "OK");
    EXPECT_EQ(answer.headers,
              "Content-Type: text/html; charset=utf-8\r\nContent-Security-Policy: " +
                  page->content_security_policy);
    // The header comparison above takes the policy from the page itself and would hold for an
    // empty one too. These two checks show that the policy really names a nonce and a hash.
    EXPECT_NE(page->content_security_policy.find("'nonce-"), std::string::npos);
    EXPECT_NE(page->content_security_policy.find("'sha256-"), std::string::npos);
    EXPECT_EQ(answer.body, page->body);
}

// The headers are compared whole, so a policy line, or even a trailing CRLF, after the type would
// fail the test.
TEST(WebView2Pages, ScriptsCarryTheirTypeWithoutAPolicy) {
    for (const char* path : {"/overlay.js", "/draw.js", "/toolbar.js"}) {
        auto page = serve_page(fixture_pages(), path);
        ASSERT_TRUE(page) << path;
        auto answer = webview2::web_response(page);
        EXPECT_EQ(answer.status, 200) << path;
        EXPECT_EQ(answer.headers, "Content-Type: text/javascript; charset=utf-8") << path;
        EXPECT_EQ(answer.body, page->body) << path;
    }
}

// A path without a page gives an empty result from serve_page, and web_response turns that into
// the 404. Paths match exactly: the root is no alias for the index page, and a trailing slash or
// other letter case misses.
TEST(WebView2Pages, UnknownPathsAreNotFound) {
    for (const char* path : {"/", "/missing.html", "/index.html/", "/INDEX.HTML"}) {
        auto answer = webview2::web_response(serve_page(fixture_pages(), path));
        EXPECT_EQ(answer.status, 404) << path;
        EXPECT_EQ(answer.reason, "Not Found");
        EXPECT_EQ(answer.headers.find("Content-Security-Policy"), std::string::npos);
    }
}

TEST(WebView2Pages, RequestsNameThePathWithoutQueryOrFragment) {
    struct Case {
        const char* uri;
        const char* path;
    };
    // The path ends at the first query or fragment mark, so "/toolbar.js?v=2" becomes
    // "/toolbar.js". A URI of another origin gives an empty path, which stays distinct from the
    // "/" of the origin's root.
    for (auto c :
         {Case{"https://zeb.example/index.html", "/index.html"},
          Case{"https://zeb.example/toolbar.js?v=2", "/toolbar.js"},
          Case{"https://zeb.example/status.html#top", "/status.html"},
          Case{"https://zeb.example/", "/"}, Case{"https://other.example/index.html", ""}}) {
        EXPECT_EQ(webview2::requested_path(c.uri), c.path) << c.uri;
    }
    EXPECT_EQ(webview2::page_url("toolbar.html"), "https://zeb.example/toolbar.html");
}

TEST(WebView2Navigation, OnlyThePageOriginIsAllowed) {
    struct Case {
        const char* uri;
        bool allowed;
    };
    for (auto c :
         {Case{"https://zeb.example/index.html", true},
          Case{"https://zeb.example/status.html?x#y", true}, Case{"https://zeb.example/", true},
          Case{"https://zeb.example", false}, Case{"http://zeb.example/index.html", false},
          Case{"https://zeb.example.evil.test/index.html", false},
          Case{"https://zeb.example@evil.test/", false},
          Case{"https://zeb.example:444/index.html", false},
          Case{"https://evil.test/https://zeb.example/", false}, Case{"about:blank", false},
          Case{"data:text/html,<p>x</p>", false}, Case{"file:///C:/windows/win.ini", false},
          Case{"javascript:alert(1)", false}, Case{"", false}}) {
        EXPECT_EQ(webview2::inside_embedded_pages(c.uri), c.allowed) << c.uri;
    }
}

void record_into(std::vector<std::string>& ran, const std::string& script) {
    ran.push_back(script);
}

TEST(WebView2Scripts, ScriptsBeforeTheViewWaitAndRunFirstInOrder) {
    webview2::ScriptQueue queue;
    std::vector<std::string> ran;
    auto run = [&](const std::string& s) { record_into(ran, s); };
    webview2::queue_script(queue, "a", run);
    webview2::queue_script(queue, "b", run);
    // A new queue starts out holding, so handing it a script runs nothing until the first release.
    EXPECT_TRUE(ran.empty());
    webview2::release_scripts(queue, run);
    // After the release a script runs at once, behind the two that waited, and leaves nothing in
    // the waiting list.
    webview2::queue_script(queue, "c", run);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(queue.waiting.empty());
}

// A navigation or a renderer exit takes the page away: scripts wait for the next one, in order.
TEST(WebView2Scripts, ScriptsWaitAgainWhileThePageIsAway) {
    webview2::ScriptQueue queue;
    std::vector<std::string> ran;
    auto run = [&](const std::string& s) { record_into(ran, s); };
    // Releasing an empty queue still opens it: "a" runs straight away instead of waiting for
    // another release.
    webview2::release_scripts(queue, run);
    webview2::queue_script(queue, "a", run);
    webview2::hold_scripts(queue);
    webview2::queue_script(queue, "b", run);
    webview2::queue_script(queue, "c", run);
    // Only "a" ran before the hold. "b" and "c" stay queued until the second release, which runs
    // them in the order they came.
    EXPECT_EQ(ran, std::vector<std::string>{"a"});
    webview2::release_scripts(queue, run);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
}

// Two threads hand scripts over through the loop while the view arrives in the middle: each
// thread's scripts run in its own order, all on the loop thread.
TEST(WebView2Scripts, ScriptsFromOtherThreadsKeepTheirOrderAcrossTheViewsArrival) {
    ShellConfig config;
    ASSERT_EQ(shell_build(config), std::nullopt);
    constexpr int kScripts = 500;
    // The queue, the list and the flag have no lock. That holds because they are touched only in
    // tasks on the loop thread while the loop runs, and read here after it has ended.
    webview2::ScriptQueue queue;
    std::vector<std::string> ran;
    bool off_loop = false;
    auto run = [&](const std::string& s) {
        if (!shell_on_loop_thread()) off_loop = true;
        record_into(ran, s);
    };
    std::vector<std::thread> senders;
    std::thread closer;
    auto code = shell_run([&]() -> Failure {
        for (int t = 0; t < 2; ++t) {
            senders.emplace_back([&, t] {
                for (int i = 0; i < kScripts; ++i) {
                    std::string script = std::to_string(t) + ":" + std::to_string(i);
                    // The script is captured by value because the sender's string is gone before
                    // the loop may get to the task. The queue and the runner are captured by
                    // reference and outlive the loop.
                    loop::post_to_loop([&, script] { webview2::queue_script(queue, script, run); });
                    // One release, posted by thread 0 right after its script 250. Its scripts 0 to
                    // 250 therefore wait in the queue and those from 251 on run directly, while
                    // thread 1 meets the release at an arbitrary point.
                    if (t == 0 && i == kScripts / 2) {
                        loop::post_to_loop([&] { webview2::release_scripts(queue, run); });
                    }
                }
            });
        }
        // The senders are joined on a thread of their own, so the loop stays free to run tasks
        // while they post. The exit is asked for only after both have finished, so no script is
        // posted behind it.
        closer = std::thread([&] {
            for (auto& s : senders) s.join();
            shell_exit(0);
        });
        return std::nullopt;
    });
    closer.join();
    ASSERT_TRUE(code) << code.error;
    EXPECT_FALSE(off_loop);
    // With the count fixed at 1000, the order check below also proves that nothing was lost or run
    // twice.
    ASSERT_EQ(ran.size(), size_t(2 * kScripts));
    int next[2] = {0, 0};
    for (const auto& s : ran) {
        // The first character is the thread's digit, which works because the threads are numbered
        // 0 and 1. For "1:37" t is 1, and next[1] must be 37 at that moment.
        int t = s[0] - '0';
        ASSERT_EQ(s, std::to_string(t) + ":" + std::to_string(next[t]));
        ++next[t];
    }
}

using Completed = webview2::Callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                     IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                     HRESULT, ICoreWebView2Controller*>;

TEST(WebView2Callbacks, ReferencesAreCountedAndTheLastReleaseFreesTheCallback) {
    // The count of this shared pointer shows from outside whether the callback still exists, since
    // the function inside it holds a copy.
    auto held = std::make_shared<int>(0);
    Completed* callback = Completed::make([held](HRESULT, ICoreWebView2Controller*) {
        ++*held;
        return S_OK;
    });
    EXPECT_EQ(held.use_count(), 2);
    // make hands out the callback with one reference, so AddRef reports two and Release goes back
    // to one.
    EXPECT_EQ(callback->AddRef(), 2u);
    EXPECT_EQ(callback->Release(), 1u);

    void* unknown = nullptr;
    // Each successful query adds a reference. After the two queries below the count stands at
    // three, which the releases at the end take down to 2, 1 and 0.
    ASSERT_EQ(callback->QueryInterface(IID_IUnknown, &unknown), S_OK);
    EXPECT_EQ(unknown, static_cast<void*>(callback));
    void* own = nullptr;
    ASSERT_EQ(callback->QueryInterface(
                  IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, &own),
              S_OK);
    EXPECT_EQ(own, static_cast<void*>(callback));
    // Starts as a non-null value, so the check after the refused query shows that the callback
    // clears the result and does not merely leave it alone.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(callback->QueryInterface(IID_ICoreWebView2NavigationStartingEventHandler, &other),
              E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(callback->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

    EXPECT_EQ(callback->Invoke(S_OK, nullptr), S_OK);
    EXPECT_EQ(*held, 1);
    EXPECT_EQ(static_cast<IUnknown*>(unknown)->Release(), 2u);
    EXPECT_EQ(static_cast<IUnknown*>(own)->Release(), 1u);
    EXPECT_EQ(callback->Release(), 0u);
    // Back to one: the last Release destroyed the function together with its copy of the pointer.
    EXPECT_EQ(held.use_count(), 1);
}

// A registration keeps its own reference, as the web view does; ours is dropped.
TEST(WebView2Callbacks, RegisteringLeavesOnlyTheRegistrationsReference) {
    auto held = std::make_shared<int>(0);
    IUnknown* kept = nullptr;
    // register_callback passes the new callback to the given function, then drops the reference
    // that make created. A callee that keeps the callback must take its own, as the AddRef here
    // does.
    HRESULT result = webview2::register_callback(
        [&](Completed* c) {
            c->AddRef();
            kept = c;
            // An unusual success code, so that the check below shows the callee's result being
            // handed through and not replaced by S_OK.
            return S_FALSE;
        },
        Completed::make([held](HRESULT, ICoreWebView2Controller*) { return S_OK; }));
    EXPECT_EQ(result, S_FALSE);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(held.use_count(), 2);
    // Zero at the first Release proves that the registration held the last reference. Had ours
    // leaked, this would be 1 and the captured pointer would stay alive.
    EXPECT_EQ(kept->Release(), 0u);
    EXPECT_EQ(held.use_count(), 1);
}

TEST(WebView2Profile, LivesUnderLocalAppDataAndNowhereElse) {
    {
        // The letter outside ASCII shows that the path is kept as wide text on its way through.
        // The inner scope restores the variable before the second half removes it.
        wintest::ScopedEnv local(L"LOCALAPPDATA", L"C:\\Users\\Žofie\\AppData\\Local");
        auto folder = webview2::user_data_folder();
        ASSERT_TRUE(folder) << folder.error;
        EXPECT_EQ(folder.value->wstring(),
                  L"C:\\Users\\Žofie\\AppData\\Local\\ZEBOverlay\\WebView2");
    }
    wintest::ScopedEnv none(L"LOCALAPPDATA", std::nullopt);
    auto folder = webview2::user_data_folder();
    EXPECT_FALSE(folder);
    EXPECT_EQ(folder.error, "LOCALAPPDATA is not set");
}

WindowOptions status_window() {
    WindowOptions o;
    o.label = "status";
    o.page = "status.html";
    // The tests below look for a leftover native window by this exact title, so it must stay the
    // same as the text they give to FindWindowW.
    o.title = "Quorvel Overlay test window";
    return o;
}

// Wine carries no WebView2 runtime: the loader beside the program finds none, and the window
// is not left behind.
TEST(WebView2Runtime, WithoutTheRuntimeNoWindowIsCreated) {
    ShellConfig config;
    ASSERT_EQ(shell_build(config), std::nullopt);
    Failure failure;
    auto code = shell_run([&]() -> Failure {
        // The failure is kept aside instead of being returned, because returning it would make it
        // the failure of the start callback. This way the loop's own result and the window's are
        // checked separately.
        failure = shell_create_window(status_window());
        shell_exit(0);
        return std::nullopt;
    });
    ASSERT_TRUE(code) << code.error;
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, "the WebView2 runtime is not installed");
    EXPECT_FALSE(shell_has_window("status"));
    // A value in a Failure is an error text, so hiding or scripting a window that does not exist
    // must report an error and not pass silently.
    EXPECT_TRUE(shell_hide("status").has_value());
    EXPECT_TRUE(shell_eval("status", "1").has_value());
    EXPECT_EQ(FindWindowW(nullptr, L"Quorvel Overlay test window"), nullptr);
}

TEST(WebView2Runtime, WithoutLocalAppDataNoWindowIsCreated) {
    ShellConfig config;
    ASSERT_EQ(shell_build(config), std::nullopt);
    // Lives to the end of the test, so the variable is absent while the loop runs and the window
    // is tried.
    wintest::ScopedEnv none(L"LOCALAPPDATA", std::nullopt);
    Failure failure;
    auto code = shell_run([&]() -> Failure {
        failure = shell_create_window(status_window());
        shell_exit(0);
        return std::nullopt;
    });
    ASSERT_TRUE(code) << code.error;
    // Wine lacks the runtime here as well, yet the error names the variable: the profile folder is
    // settled before the runtime is found missing.
    EXPECT_EQ(failure, Failure("LOCALAPPDATA is not set"));
    EXPECT_FALSE(shell_has_window("status"));
    EXPECT_EQ(FindWindowW(nullptr, L"Quorvel Overlay test window"), nullptr);
}

// The record of a floating window as the host makes the overlay's and the toolbar's.
ShellWindow floating_record(const std::string& label, double size) {
    ShellWindow w;
    w.options = floating_window_options(false);
    w.options.label = label;
    w.options.title = "Quorvel Overlay " + label;
    w.options.width = size;
    w.options.height = size;
    return w;
}

// The native window that a web view goes into, from the options of the overlay and of the status
// window, read back from Wine.
TEST(ShellNativeWindows, OptionsBecomeStylesSizeTitleAndOwner) {
    const UINT dpi = GetDpiForSystem();
    // Options are in logical pixels, with 96 dpi as scale one. At 144 dpi a width of 200 becomes
    // 200 * 144 / 96 = 300.
    auto scaled = [dpi](int logical) { return MulDiv(logical, static_cast<int>(dpi), 96); };

    ShellWindow overlay = floating_record("overlay", 200);
    HWND floating = win32::create_native_window(overlay, nullptr);
    ASSERT_NE(floating, nullptr) << GetLastError();
    auto style = static_cast<DWORD>(GetWindowLongPtrW(floating, GWL_STYLE));
    auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(floating, GWL_EXSTYLE));
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & WS_CAPTION);
    EXPECT_FALSE(style & WS_THICKFRAME);
    // Not focused: the page's own window, which answers its clicks, reads the style.
    EXPECT_EQ(ex_style & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE),
              DWORD(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE));
    // Creation leaves the window hidden; showing it is a separate step.
    EXPECT_FALSE(IsWindowVisible(floating));
    RECT client{};
    GetClientRect(floating, &client);
    EXPECT_EQ(client.right, scaled(200));
    EXPECT_EQ(client.bottom, scaled(200));

    ShellWindow toolbar = floating_record("toolbar", 48);
    HWND owned = win32::create_native_window(toolbar, floating);
    ASSERT_NE(owned, nullptr) << GetLastError();
    EXPECT_EQ(GetWindow(owned, GW_OWNER), floating);

    ShellWindow status;
    status.options.label = "status";
    status.options.title = "Quorvel Overlay – stav";
    status.options.width = 600;
    status.options.height = 340;
    // This takes away both the sizing border and the maximize box, as the style check below
    // expects.
    status.options.resizable = false;
    HWND framed = win32::create_native_window(status, nullptr);
    ASSERT_NE(framed, nullptr) << GetLastError();
    style = static_cast<DWORD>(GetWindowLongPtrW(framed, GWL_STYLE));
    ex_style = static_cast<DWORD>(GetWindowLongPtrW(framed, GWL_EXSTYLE));
    // WS_CAPTION is made of two bits, one of them shared with WS_BORDER, so the whole mask is
    // compared. A plain non-zero test would accept a window with just a border.
    EXPECT_EQ(style & WS_CAPTION, DWORD(WS_CAPTION));
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MAXIMIZEBOX));
    EXPECT_FALSE(ex_style & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE));
    GetClientRect(framed, &client);
    // The size in the options is that of the client area. The title bar and the borders come on
    // top of it, so the outer window is larger than 600 by 340.
    EXPECT_EQ(client.right, scaled(600));
    EXPECT_EQ(client.bottom, scaled(340));
    wchar_t title[64]{};
    GetWindowTextW(framed, title, 64);
    EXPECT_STREQ(title, L"Quorvel Overlay – stav");

    // The owned window goes first: destroying an owner destroys the windows it owns too, and the
    // handle would then be stale.
    DestroyWindow(owned);
    DestroyWindow(floating);
    DestroyWindow(framed);
}

// A layered window takes input only within the size of its last layered attributes: a
// transparent window is layered, and a resized one gets its attributes again.
TEST(ShellNativeWindows, TransparentWindowIsLayeredAndKeepsItsAttributesOnResize) {
    ShellWindow toolbar = floating_record("layered", 48);
    HWND hwnd = win32::create_native_window(toolbar, nullptr);
    ASSERT_NE(hwnd, nullptr) << GetLastError();
    EXPECT_TRUE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED);
    SetWindowPos(hwnd, nullptr, 0, 0, 300, 120, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    BYTE alpha = 0;
    DWORD flags = 0;
    // This call fails for a layered window that never had its attributes set, so success matters
    // as much as the values. Alpha 255 means fully opaque as a whole.
    EXPECT_TRUE(GetLayeredWindowAttributes(hwnd, nullptr, &alpha, &flags)) << GetLastError();
    EXPECT_EQ(alpha, 255);
    EXPECT_EQ(flags, DWORD(LWA_ALPHA));
    DestroyWindow(hwnd);
}

// Moved to a monitor of another scale, the window takes the frame the system suggests for it.
TEST(ShellNativeWindows, ScaleChangeTakesTheSuggestedFrame) {
    ShellWindow toolbar = floating_record("scaled", 48);
    HWND hwnd = win32::create_native_window(toolbar, nullptr);
    ASSERT_NE(hwnd, nullptr) << GetLastError();
    // 144 dpi is one and a half times 96, so the 48 pixel window is offered 48 * 1.5 = 72 pixels:
    // 372 - 300 across and 272 - 200 down.
    RECT suggested{300, 200, 372, 272};
    // SendMessageW returns only after the procedure has handled the message, so the pointer to the
    // local rectangle stays valid and the new frame can be read at once.
    SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    RECT frame{};
    GetWindowRect(hwnd, &frame);
    EXPECT_EQ(frame.left, 300);
    EXPECT_EQ(frame.top, 200);
    EXPECT_EQ(frame.right - frame.left, 72);
    EXPECT_EQ(frame.bottom - frame.top, 72);
    DestroyWindow(hwnd);
}

// The messages that a floating window under test received, seen ahead of the shell's procedure.
struct Watched {
    // The procedure that was in place before, to which each recorded message is passed on.
    WNDPROC shell = nullptr;
    std::vector<UINT> messages;
    std::function<void()> on_move_start;
};

// A window procedure is a plain function and cannot capture the fixture, so it reaches the record
// through this pointer. It must be set for as long as the procedure is installed.
Watched* watched = nullptr;

LRESULT CALLBACK watching(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    watched->messages.push_back(message);
    // The hook runs before the shell's procedure sees the message, at the moment the system enters
    // its move loop.
    if (message == WM_ENTERSIZEMOVE && watched->on_move_start) watched->on_move_start();
    return CallWindowProcW(watched->shell, hwnd, message, wparam, lparam);
}

// A window of the test has the focus; beside it a floating window, not focused, is shown
// topmost under the point where the mouse goes.
class FloatingWindowInput : public ::testing::Test {
  protected:
    // The middle of the floating window, which SetUp places at 600, 400 with a size of 160 by 80.
    // The xdotool commands repeat these numbers as text and must change with them.
    static constexpr POINT kInside{680, 440};

    void SetUp() override {
        focused = wintest::create_window(L"zeb focused", {100, 100, 500, 400});
        ASSERT_TRUE(focused);
        SetForegroundWindow(focused);
        ASSERT_TRUE(wintest::pump_until([&] { return GetForegroundWindow() == focused; }));
        floating = win32::create_native_window(record, nullptr);
        ASSERT_NE(floating, nullptr) << GetLastError();
        // Set before the procedure is exchanged, because watching uses the pointer without a check
        // from its first message on.
        watched = &seen;
        seen.shell = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(floating, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&watching)));
        SetWindowPos(floating, nullptr, 600, 400, 160, 80, SWP_NOZORDER | SWP_NOACTIVATE);
        win32::show_topmost(floating);
        // Waits until the system finds the window under the point, since a click sent earlier
        // could land elsewhere. The root ancestor is compared so that a hit on a child window
        // counts too.
        ASSERT_TRUE(wintest::pump_until(
            [&] { return GetAncestor(WindowFromPoint(kInside), GA_ROOT) == floating; }));
    }

    void TearDown() override {
        // A failed drag must not leave the button held for the tests after it.
        if (GetAsyncKeyState(VK_LBUTTON) & 0x8000) {
            wintest::start_unix(L"/usr/bin/xdotool mouseup 1");
            wintest::pump_until([] { return !(GetAsyncKeyState(VK_LBUTTON) & 0x8000); });
        }
        // The windows are destroyed while the pointer is still set, as DestroyWindow sends further
        // messages through watching.
        DestroyWindow(floating);
        DestroyWindow(focused);
        watched = nullptr;
    }

    bool received(UINT message) const {
        return std::ranges::find(seen.messages, message) != seen.messages.end();
    }

    HWND focused = nullptr;
    ShellWindow record = floating_record("floating", 48);
    HWND floating = nullptr;
    Watched seen;
};

TEST_F(FloatingWindowInput, AClickLeavesTheFocusWhereItWas) {
    ASSERT_TRUE(wintest::start_unix(L"/usr/bin/xdotool mousemove 680 440 click 1"));
    ASSERT_TRUE(wintest::pump_until([&] { return received(WM_LBUTTONUP); }))
        << "the click did not reach the window";
    // The foreground window is a matter of the whole desktop and the active window one of this
    // thread, so both are checked.
    EXPECT_EQ(GetForegroundWindow(), focused);
    EXPECT_NE(GetActiveWindow(), floating);
}

// The toolbar's drag: the button goes down in the window, then the move follows the mouse
// until the button is released.
TEST_F(FloatingWindowInput, ADragMovesTheWindowWithTheMouseAndLeavesTheFocusWhereItWas) {
    RECT before{};
    GetWindowRect(floating, &before);
    // The move and the release are started only once the move loop has begun. Started sooner, the
    // button could be up again before there was a drag to end.
    seen.on_move_start = [] {
        wintest::start_unix(L"/usr/bin/xdotool mousemove 780 500 mouseup 1");
    };
    ASSERT_TRUE(wintest::start_unix(L"/usr/bin/xdotool mousemove 680 440 mousedown 1"));
    // The press must have arrived first, because the move follows a button that is already down.
    ASSERT_TRUE(wintest::pump_until([&] { return received(WM_LBUTTONDOWN); }))
        << "the press did not reach the window";
    win32::start_move(floating);
    ASSERT_TRUE(wintest::pump_until([&] { return received(WM_EXITSIZEMOVE); }))
        << "no move started and ended";
    RECT after{};
    GetWindowRect(floating, &after);
    // The window shifts by as much as the mouse: 780 - 680 = 100 across and 500 - 440 = 60 down.
    EXPECT_EQ(after.left - before.left, 100);
    EXPECT_EQ(after.top - before.top, 60);
    EXPECT_EQ(GetForegroundWindow(), focused);
    EXPECT_NE(GetActiveWindow(), floating);
}

}  // namespace
}  // namespace zeb
