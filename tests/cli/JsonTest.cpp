#include "cli/Json.h"

#include <gtest/gtest.h>

namespace mixalys::cli {
namespace {

TEST(Json, StringsAreAlwaysValidJson) {
    TJsonWriter json;
    json.BeginArray();
    // Valid UTF-8 stays; a stray byte, a cut sequence, an overlong form and a
    // surrogate become U+FFFD each byte; control characters are escaped.
    json.String("caf\xc3\xa9 \xe2\x82\xac");
    json.String("bad\xff" "name\xc3");
    json.String("\xc0\xaf \xed\xa0\x80");
    json.String("tab\tquote\"\x01");
    json.EndArray();
    EXPECT_EQ(json.Text(), "[\n  \"caf\xc3\xa9 \xe2\x82\xac\",\n  \"bad\\ufffdname\\ufffd\",\n"
                           "  \"\\ufffd\\ufffd \\ufffd\\ufffd\\ufffd\",\n  \"tab\\tquote\\\"\\u0001\"\n]");
}

}  // namespace
}  // namespace mixalys::cli
