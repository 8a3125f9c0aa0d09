// Each browser finds native-messaging hosts of the current user under a key of its own in
// HKEY_CURRENT_USER, whose default value is the manifest's path.

#include <windows.h>

#include <map>
#include <string>

#include "platform/browser_registration.h"
#include "platform/system.h"
#include "platform/windows/wide_text.h"

namespace zeb {

namespace {

// Keyed by Browser::name, so a name must match an entry exactly, including case. Built on first
// use and never changed afterwards.
const std::map<std::string, std::wstring>& registry_bases() {
    static const std::map<std::string, std::wstring> bases = {
        {"Chrome", L"Software\\Google\\Chrome\\NativeMessagingHosts"},
        {"Edge", L"Software\\Microsoft\\Edge\\NativeMessagingHosts"},
        {"Chromium", L"Software\\Chromium\\NativeMessagingHosts"},
    };
    return bases;
}

// Registering and unregistering both build their path here, so they address the same key. A
// browser without an entry fails before the registry is touched.
Expected<std::wstring> host_key(const Browser& browser, const std::string& host_name) {
    auto base = registry_bases().find(browser.name);
    if (base == registry_bases().end()) {
        return Expected<std::wstring>::fail("unknown browser " + browser.name);
    }
    return Expected<std::wstring>::ok(base->second + L"\\" + win32::to_wide(host_name));
}

}  // namespace

// Creates the host's key, or opens it if it exists, and stores the manifest path as its default
// value; registering again therefore replaces the old path. The path is stored exactly as passed.
Failure browser_register_host(const Browser& browser, const std::string& host_name,
                              const std::filesystem::path& manifest) {
    auto key_path = host_key(browser, host_name);
    if (!key_path) return key_path.error;
    HKEY key = nullptr;
    LSTATUS status =
        RegCreateKeyExW(HKEY_CURRENT_USER, key_path.value->c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return system_error_text(static_cast<int>(status));
    // REG_SZ: the stored size counts the terminating zero.
    const std::wstring& value = manifest.native();
    // The null value name selects the key's default value. The size is in bytes: a path of 9
    // characters takes (9 + 1) * 2 = 20.
    status = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    // Closed before the status is checked, so the handle is released on failure too.
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return system_error_text(static_cast<int>(status));
    return std::nullopt;
}

Failure browser_unregister_host(const Browser& browser, const std::string& host_name) {
    auto key_path = host_key(browser, host_name);
    if (!key_path) return key_path.error;
    // Removes the key with its values and any subkeys. A key that does not exist is reported as an
    // error as well.
    LSTATUS status = RegDeleteTreeW(HKEY_CURRENT_USER, key_path.value->c_str());
    if (status != ERROR_SUCCESS) return system_error_text(static_cast<int>(status));
    return std::nullopt;
}

}  // namespace zeb
