/*
 * Runs host registration and unregistration against the current user's real registry, with
 * LOCALAPPDATA pointed at a temporary folder so that the manifest lands there. The fixture deletes
 * the three host keys before and after a test, so a test starts without leftovers of an earlier
 * one. Results are read back without the code under test: registry values with default_value, the
 * manifest with read_text.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/system.h"
#include "register/registration.h"
#include "win_test_support.h"

namespace zeb {
namespace {

using wintest::ScopedEnv;
using wintest::TempFolder;

const wchar_t* const kKeys[] = {
    L"Software\\Google\\Chrome\\NativeMessagingHosts\\cz.quorvel.zeb_overlay",
    L"Software\\Microsoft\\Edge\\NativeMessagingHosts\\cz.quorvel.zeb_overlay",
    L"Software\\Chromium\\NativeMessagingHosts\\cz.quorvel.zeb_overlay",
};

// The size is in bytes as stored, including a stored terminating zero; the text is cut at the
// first zero.
struct RegistryValue {
    DWORD type = 0;
    DWORD size = 0;
    std::wstring text;
};

// The key's default value, or none when the key or the value is missing.
std::optional<RegistryValue> default_value(const wchar_t* key_path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key_path, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    RegistryValue value;
    wchar_t buffer[1024] = {};
    // Going in, this is the buffer's capacity of 2048 bytes; coming out, the size stored. A longer
    // value makes the query fail, and the function returns nullopt.
    value.size = sizeof(buffer);
    LSTATUS status = RegQueryValueExW(key, nullptr, nullptr, &value.type,
                                      reinterpret_cast<BYTE*>(buffer), &value.size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return std::nullopt;
    value.text = buffer;
    return value;
}

// Binary mode keeps line ends as they are on disk, which the exact comparisons rely on. A missing
// file reads as an empty string.
std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class RegistrationWindows : public ::testing::Test {
  protected:
    void SetUp() override {
        // The result is ignored because a missing key is no problem here.
        for (const wchar_t* key : kKeys) RegDeleteTreeW(HKEY_CURRENT_USER, key);
    }
    void TearDown() override {
        for (const wchar_t* key : kKeys) RegDeleteTreeW(HKEY_CURRENT_USER, key);
    }
};

TEST_F(RegistrationWindows, WritesTheManifestAndTheThreeRegistryValues) {
    TempFolder folder;
    // Letters outside ASCII show whether the path survives the conversions into the registry and
    // the record line.
    const auto local = folder.path / L"Jiří";
    ScopedEnv env(L"LOCALAPPDATA", local.wstring());
    const StatusRecord record = register_host();
    ASSERT_TRUE(record.ok) << record.title;

    const auto manifest = local / "ZEBOverlay" / "cz.quorvel.zeb_overlay.json";
    const std::string text = read_text(manifest);
    EXPECT_TRUE(text.starts_with("{\n  \"allowed_origins\": [\n")) << text;
    auto exe = system_executable_path();
    ASSERT_TRUE(exe);
    std::string escaped;
    // JSON needs a backslash doubled: C:\a.exe stands in the manifest as C:\\a.exe.
    for (char c : *exe.value) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    EXPECT_NE(text.find("  \"path\": \"" + escaped + "\",\n"), std::string::npos) << text;

    for (const wchar_t* key : kKeys) {
        auto value = default_value(key);
        ASSERT_TRUE(value) << "no value in the key";
        EXPECT_EQ(value->type, DWORD(REG_SZ));
        EXPECT_EQ(value->text, manifest.wstring());
        EXPECT_EQ(value->size, (manifest.wstring().size() + 1) * sizeof(wchar_t))
            << "the stored size counts the terminating zero";
    }
    const std::u8string manifest_utf8 = manifest.u8string();
    EXPECT_EQ(record.lines.back(),
              "Manifest: " + std::string(manifest_utf8.begin(), manifest_utf8.end()));

    // Registering over an existing registration must succeed and leave the manifest the same byte
    // for byte.
    const StatusRecord again = register_host();
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(read_text(manifest), text);
}

TEST_F(RegistrationWindows, UnregistrationRemovesKeysAndAReadOnlyManifest) {
    TempFolder folder;
    ScopedEnv env(L"LOCALAPPDATA", folder.path.wstring());
    ASSERT_TRUE(register_host().ok);
    const auto manifest = folder.path / "ZEBOverlay" / "cz.quorvel.zeb_overlay.json";
    // Windows refuses to delete a read-only file, so unregistering has to deal with this attribute
    // first.
    ASSERT_TRUE(SetFileAttributesW(manifest.c_str(), FILE_ATTRIBUTE_READONLY));

    const StatusRecord record = unregister_host();
    EXPECT_TRUE(record.ok);
    for (const wchar_t* key : kKeys) {
        HKEY opened = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &opened),
                  ERROR_FILE_NOT_FOUND);
    }
    HKEY base = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Chromium\\NativeMessagingHosts", 0,
                            KEY_READ, &base),
              ERROR_SUCCESS)
        << "the base keys stay";
    if (base) RegCloseKey(base);
    EXPECT_FALSE(std::filesystem::exists(manifest));
    EXPECT_TRUE(std::filesystem::exists(folder.path / "ZEBOverlay"));
    EXPECT_TRUE(unregister_host().ok) << "again, with nothing left to remove";
}

TEST_F(RegistrationWindows, WithoutLocalAppDataNoKeyIsWritten) {
    // Here nullopt stands for an unset variable. With no place for the manifest, no key may be
    // left that points to a file which was not written.
    ScopedEnv env(L"LOCALAPPDATA", std::nullopt);
    const StatusRecord record = register_host();
    EXPECT_FALSE(record.ok);
    EXPECT_EQ(record.title, "Registrace selhala: LOCALAPPDATA není nastaveno");
    for (const wchar_t* key : kKeys) EXPECT_FALSE(default_value(key));
}

}  // namespace
}  // namespace zeb
