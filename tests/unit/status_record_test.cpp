/*
 * Compares the JSON and the script built from a status record with exact strings, so field order,
 * spacing and escaping all count as part of the format.
 */
#include "register/status_record.h"

#include <gtest/gtest.h>

namespace zeb {
namespace {

TEST(StatusRecord, CompactJsonInFieldOrder) {
    EXPECT_EQ(
        status_record_json(failed_record("HOME není nastaveno")),
        R"({"ok":false,"title":"Registrace selhala: HOME není nastaveno","lines":[],"notes":[]})");
    // Quotes and backslashes are escaped; slashes and a closing script tag pass through unchanged.
    StatusRecord record{true, "a \"b\" </script>", {"x/y", "z\\w"}, {"n"}};
    EXPECT_EQ(status_record_json(record),
              R"({"ok":true,"title":"a \"b\" </script>","lines":["x/y","z\\w"],"notes":["n"]})");
}

TEST(StatusRecord, ScriptWrapsTheJson) {
    EXPECT_EQ(
        status_script(unregistered_record()),
        R"(window.__ZEB_STATUS = {"ok":true,"title":"Registrace odstraněna","lines":[],"notes":[]};)");
}

TEST(StatusRecord, BytesThatAreNotUtf8DoNotBreakTheRecord) {
    // The byte 0xFF never occurs in UTF-8, so it is replaced by U+FFFD, which is EF BF BD.
    EXPECT_EQ(status_record_json(failed_record("bad \xff byte")),
              "{\"ok\":false,\"title\":\"Registrace selhala: bad \xEF\xBF\xBD byte\",\"lines\":[],"
              "\"notes\":[]}");
}

}  // namespace
}  // namespace zeb
