/*
 * Reads the icon, version and manifest resources back out of the test executable itself: the null
 * module handle in the version and manifest lookups stands for the running program. The three
 * tests share no state.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/windows/shell_state.h"

namespace zeb {
namespace {

// The program's resources are linked into this test as well.
TEST(ResourcesWindows, IconGroupLoadsAtTheSmallIconSize) {
    HICON icon = win32::small_app_icon();
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bitmap{};
    // GetIconInfo hands over copies of the bitmaps, which the caller must delete. A monochrome
    // icon has no colour bitmap and a mask of double height, but the width holds for both.
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap);
    EXPECT_EQ(bitmap.bmWidth, GetSystemMetrics(SM_CXSMICON));
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
}

TEST(ResourcesWindows, VersionIsTheProjectVersion) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16));
    ASSERT_NE(found, nullptr);
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
    const DWORD size = SizeofResource(nullptr, found);
    // VS_FIXEDFILEINFO follows the block's header, found by its signature.
    const VS_FIXEDFILEINFO* fixed = nullptr;
    // The bound keeps the 52-byte structure inside the resource: with 60 bytes, offsets 0, 4 and 8
    // are tried.
    for (DWORD at = 0; at + sizeof(VS_FIXEDFILEINFO) <= size; at += 4) {
        const auto* candidate = reinterpret_cast<const VS_FIXEDFILEINFO*>(data + at);
        if (candidate->dwSignature == 0xFEEF04BD) {
            fixed = candidate;
            break;
        }
    }
    ASSERT_NE(fixed, nullptr);
    // A DWORD holds two 16-bit parts: MS 0x00010002 and LS 0x00030000 give 1.2.3. The fourth part,
    // the low word of LS, is left out.
    const std::string version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(HIWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(version, ZEB_PROJECT_VERSION);
}

TEST(ResourcesWindows, ManifestAsksForCommonControlsAndPhysicalPixels) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr);
    // The resource need not end in a zero, so the length comes from SizeofResource.
    const std::string manifest(static_cast<const char*>(LockResource(LoadResource(nullptr, found))),
                               SizeofResource(nullptr, found));
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    EXPECT_NE(manifest.find("version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(manifest.find("PerMonitorV2"), std::string::npos);
}

}  // namespace
}  // namespace zeb
