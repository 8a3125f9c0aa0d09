// Each browser finds native-messaging hosts of the current user under a key of its own in
// HKEY_CURRENT_USER, whose default value is the manifest's path.

#include <windows.h>

#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "platform/browser_registration.h"
#include "platform/system.h"
#include "platform/windows/wide_text.h"

namespace zeb {

namespace {

// Brave, Vivaldi and Opera read Chrome's key, so these three reach every browser.
std::vector<Browser> registry_browsers() {
    return {
        Browser{.name = "Chrome", .where = "Software\\Google\\Chrome\\NativeMessagingHosts"},
        Browser{.name = "Edge", .where = "Software\\Microsoft\\Edge\\NativeMessagingHosts"},
        Browser{.name = "Chromium", .where = "Software\\Chromium\\NativeMessagingHosts"},
    };
}

std::wstring host_key(const Browser& browser, const std::string& host_name) {
    return win32::to_wide(browser.where + "\\" + host_name);
}

// The default value of the browser's key for the host in the hive, if there is one.
std::optional<std::wstring> host_entry(HKEY hive, const Browser& browser,
                                       const std::string& host_name) {
    const std::wstring key_path = host_key(browser, host_name);
    DWORD size = 0;
    if (RegGetValueW(hive, key_path.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::wstring value(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(hive, key_path.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value.data(),
                     &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    value.resize(wcsnlen(value.c_str(), value.size()));
    return value;
}

}  // namespace

// An installer writes the same keys below HKEY_LOCAL_MACHINE, which the browsers read after the
// user's own.
std::optional<FoundRegistration> browser_find_host(Scope scope, const HostManifest& manifest) {
    const HKEY hive = scope == Scope::user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    std::optional<FoundRegistration> found;
    for (const auto& browser : registry_browsers()) {
        auto entry = host_entry(hive, browser, manifest.host_name);
        if (!entry) continue;
        if (!found)
            found = FoundRegistration{.manifest = std::filesystem::path(*entry), .browsers = {}};
        found->browsers.push_back(browser.name);
    }
    return found;
}

std::vector<Browser> browser_targets() {
    return registry_browsers();
}

std::vector<Browser> browser_places() {
    return registry_browsers();
}

Failure browser_register_host(const Browser& browser, const HostManifest& manifest,
                              const std::string& /*program*/) {
    const std::wstring key_path = host_key(browser, manifest.host_name);
    HKEY key = nullptr;
    LSTATUS status =
        RegCreateKeyExW(HKEY_CURRENT_USER, key_path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return system_error_text(static_cast<int>(status));
    // REG_SZ: the stored size counts the terminating zero.
    const std::wstring& value = manifest.file.native();
    status = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return system_error_text(static_cast<int>(status));
    return std::nullopt;
}

// The key carries the host's own name, so whatever is there is this program's.
Failure browser_unregister_host(const Browser& browser, const HostManifest& manifest) {
    const std::wstring key_path = host_key(browser, manifest.host_name);
    LSTATUS status = RegDeleteTreeW(HKEY_CURRENT_USER, key_path.c_str());
    if (status != ERROR_SUCCESS) return system_error_text(static_cast<int>(status));
    return std::nullopt;
}

}  // namespace zeb
