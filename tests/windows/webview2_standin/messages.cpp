// The stand-in's answers come through a message-only window on the thread that started it, as
// the runtime's do; the same window polls the inbox of page messages.

#include <algorithm>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

#include "standin.h"

namespace standin {

namespace {

// Work reaches the message window by two routes and runs there one piece at a time. Immediate
// tasks go into a locked queue and a posted message wakes the window to drain it; delayed tasks
// wait in a map under their timer's id. A third, repeating timer polls the inbox folder and turns
// its files into released script reports, process exits and page messages, in that order. The
// handler count, the calls file and the text conversions serve the other parts. start_messages has
// to succeed before anything is scheduled, since both forms of later address its window.
constexpr UINT kRunTasks = WM_APP + 1;
constexpr UINT_PTR kInboxTimer = 1;

struct Messages {
    HWND window = nullptr;
    int handlers_running = 0;                         // this thread only
    std::map<UINT_PTR, std::function<void()>> timed;  // this thread only
    // Ids start at 2 and only grow, so a delayed task can't take the id of the inbox timer, which
    // the window procedure tests first.
    UINT_PTR next_timer = kInboxTimer + 1;
    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
    std::vector<std::function<void()>> held_reports;  // this thread only
};

// Allocated once and not destroyed, so a callback arriving while the process shuts down still
// finds the state.
Messages& messages() {
    static auto* instance = new Messages;
    return *instance;
}

// Drains the whole queue, including tasks added meanwhile. Two calls of later post two messages:
// the first runs both tasks, the second finds the queue empty and returns.
void run_tasks() {
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(messages().mutex);
            if (messages().tasks.empty()) return;
            task = std::move(messages().tasks.front());
            messages().tasks.pop_front();
        }
        // Runs with the mutex released, because a task may call later, which locks the same mutex.
        task();
    }
}

// The newest open view of the window, whatever environment made it.
View* view_named(const std::string& label) {
    // A view's name may carry a suffix after its last '@', which is cut before comparing: "main@2"
    // answers to "main", and a name without '@' is compared whole. The list is in order of
    // creation, so the reverse walk meets the newest first.
    for (auto it = views().rbegin(); it != views().rend(); ++it) {
        View* view = *it;
        if (view->name.substr(0, view->name.rfind('@')) == label && !view->closed) return view;
    }
    return nullptr;
}

// The names of the inbox's files that match the pattern, in order.
std::vector<std::string> inbox_files(const std::string& folder, const char* pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(widen(folder + "\\" + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        names.push_back(narrow(found.cFileName));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // The search returns names in the file system's order, so they are sorted here. The order is
    // by character, which puts "10.msg" before "2.msg".
    std::sort(names.begin(), names.end());
    return names;
}

// One *.ran file is enough to release every held report, and several found together count as one
// release. The reports are queued, not called here, so they run after this poll has returned to
// the message loop.
void release_held_reports(const std::string& folder) {
    auto names = inbox_files(folder, "*.ran");
    if (names.empty()) return;
    for (const auto& name : names) DeleteFileW(widen(folder + "\\" + name).c_str());
    auto held = std::move(messages().held_reports);
    messages().held_reports.clear();
    record("scripts reported run: " + std::to_string(held.size()));
    for (auto& report : held) later(std::move(report));
}

// LABEL.renderer and LABEL.browser: that page's process ends.
void end_processes(const std::string& folder) {
    for (const char* kind : {"renderer", "browser"}) {
        for (const auto& name : inbox_files(folder, (std::string("*.") + kind).c_str())) {
            DeleteFileW(widen(folder + "\\" + name).c_str());
            View* view = view_named(name.substr(0, name.rfind('.')));
            if (!view) continue;
            // The failure handlers may drop the last reference to the view, so one is held across
            // the call.
            add_ref(view);
            if (kind == std::string("renderer")) {
                fail_process(view, COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
            } else {
                exit_browser(view->environment);
            }
            release(view);
        }
    }
}

// Each file is one message; files are taken in name order and removed.
void read_inbox(const std::string& folder) {
    release_held_reports(folder);
    end_processes(folder);
    for (const auto& name : inbox_files(folder, "*.msg")) {
        std::string path = folder + "\\" + name;
        std::ifstream file(path, std::ios::binary);
        std::string label;
        std::string json;
        file >> label;
        // The label ends at the first white space, and the rest of the line, inner spaces
        // included, is the JSON.
        std::getline(file >> std::ws, json);
        // Windows won't delete a file that this stream still holds open, so the close comes first.
        // Deleting before posting keeps a handler that pumps messages from meeting the same file
        // at the next tick.
        file.close();
        DeleteFileW(widen(path).c_str());
        View* view = view_named(label);
        if (!view) {
            record("inbox: no page " + label);
            continue;
        }
        post_from_page(view, json);
    }
}

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kRunTasks) {
        run_tasks();
        return 0;
    }
    if (message == WM_TIMER && wparam == kInboxTimer) {
        read_inbox(setting("ZEB_STANDIN_INBOX"));
        return 0;
    }
    if (message == WM_TIMER) {
        // Window timers repeat until killed, and these tasks run once. The entry is moved out and
        // erased before the call, so the task is free to schedule others in the same map.
        KillTimer(window, wparam);
        auto it = messages().timed.find(wparam);
        if (it == messages().timed.end()) return 0;
        auto task = std::move(it->second);
        messages().timed.erase(it);
        task();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

void record(const std::string& line) {
    std::string path = setting("ZEB_STANDIN_CALLS");
    if (path.empty()) return;
    // The file is opened and closed for each line, so a reader sees a line as soon as the call
    // returns.
    std::ofstream(path, std::ios::app | std::ios::binary) << line << '\n';
}

InHandler::InHandler() {
    // A count, not a flag, since an event can be raised while another's handler is still running.
    ++messages().handlers_running;
}

InHandler::~InHandler() {
    --messages().handlers_running;
}

// Callbacks run serially, and work that outlives a handler is scheduled after it: the runtime
// does not support re-entrancy, and a browser process that exited frees the user-data folder
// only after its handlers have run.
void flag_if_in_handler(const std::string& call) {
    if (messages().handlers_running > 0) record("inside a handler: " + call);
}

// Read from the process's environment as it is now, which the program may have changed.
std::string setting(const char* name) {
    std::wstring wide_name = widen(name);
    DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (size == 0) return "";
    // The first call's size includes the terminator and the second call's result doesn't: for
    // "held" they are 5 and 4, and the resize drops the spare character.
    std::wstring value(size, L'\0');
    DWORD got = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
    value.resize(got);
    return narrow(value.c_str());
}

bool start_messages() {
    auto& m = messages();
    if (m.window) return true;
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = procedure;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = L"ZebWebView2StandIn";
    RegisterClassExW(&c);
    m.window = CreateWindowExW(0, c.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               c.hInstance, nullptr);
    if (m.window && !setting("ZEB_STANDIN_INBOX").empty()) {
        SetTimer(m.window, kInboxTimer, 50, nullptr);
    }
    return m.window != nullptr;
}

// May be called from any thread once the window exists. The task is queued before the message is
// posted, so the message can't arrive ahead of its task.
void later(std::function<void()> task) {
    auto& m = messages();
    {
        std::lock_guard lock(m.mutex);
        m.tasks.push_back(std::move(task));
    }
    PostMessageW(m.window, kRunTasks, 0, 0);
}

void later(UINT delay_ms, std::function<void()> task) {
    auto& m = messages();
    UINT_PTR id = m.next_timer++;
    m.timed[id] = std::move(task);
    SetTimer(m.window, id, delay_ms, nullptr);
}

void script_ran(std::function<void()> report) {
    if (setting("ZEB_STANDIN_SCRIPTS") == "held") {
        messages().held_reports.push_back(std::move(report));
    } else {
        later(std::move(report));
    }
}

std::string narrow(LPCWSTR text) {
    if (!text) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // The count n includes the terminator: "abc" gives n = 4 and a string of 3, whose own
    // terminator takes the fourth byte. A failed conversion gives n = 0 and an empty string.
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring widen(const std::string& text) {
    int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), n);
    return out;
}

LPWSTR task_text(const std::string& text) {
    std::wstring wide = widen(text);
    // Room for the terminator is added and it is copied too. The result is null when the
    // allocation fails.
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(wchar_t)));
    if (copy) std::copy(wide.c_str(), wide.c_str() + wide.size() + 1, copy);
    return copy;
}

HRESULT STDMETHODCALLTYPE not_implemented() {
    return E_NOTIMPL;
}

}  // namespace standin
