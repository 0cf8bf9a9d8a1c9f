/*
 * Feeds literal text to the CSV reader, the CSV line writer and the manifest reader, and compares
 * the records, rows or error messages that come back. The manifest tests cover what a raw table
 * does not tell: columns found by name, line numbers kept for messages, and rows that stay in the
 * result with an error.
 */
#include "cli/Csv.h"
#include "app/run/Manifest.h"

#include <gtest/gtest.h>

namespace mixalys::cli {
namespace {

using Records = std::vector<TCsvRecord>;

TEST(Csv, ReadsQuotedFieldsAndEveryLineEnd) {
    // CRLF, LF and a lone CR each end a record, but the LF inside quotes is data. The comma before
    // the CR yields an empty last field, and "last" counts without a line end.
    EXPECT_EQ(ParseCsv("a,b\r\n\"x, y\",\"say \"\"hi\"\"\"\n\"two\nlines\",\rlast"),
              (Records{{"a", "b"}, {"x, y", "say \"hi\""}, {"two\nlines", ""}, {"last"}}));
    EXPECT_EQ(ParseCsv("\xEF\xBB\xBFh1,h2\n,\n"), (Records{{"h1", "h2"}, {"", ""}}));
    EXPECT_EQ(ParseCsv(""), Records{});
}

TEST(Csv, RefusesBrokenQuotingNamingTheLine) {
    for (const char* text : {"a\n\"open,b\n", "a\n\"x\"y,b\n"}) {
        try {
            ParseCsv(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const ECsvError& e) {
            EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
        }
    }
}

TEST(Csv, WritesWhatItReads) {
    const TCsvRecord fields = {"plain", "with, comma", "with \"quote\"", "two\r\nlines", ""};
    const std::string line = CsvLine(fields);
    EXPECT_EQ(line, "plain,\"with, comma\",\"with \"\"quote\"\"\",\"two\r\nlines\",\r\n");
    EXPECT_EQ(ParseCsv(line), Records{fields});
}

TEST(Manifest, TakesColumnsByNameAndMarksUnusableRows) {
    const auto rows = ParseManifest(
        "Scribbles, IMAGE ,image2,cycles,gum,notes\n"
        "s1.png,a.jpg,,15,,anything\n"
        "\n"
        "s2.png,,b.jpg,,2,\n"
        "s3.png,c.jpg,d.jpg\n");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Line, 2u);
    EXPECT_EQ(rows[0].Image, "a.jpg");
    EXPECT_EQ(rows[0].Scribbles, "s1.png");
    EXPECT_EQ(rows[0].Overrides.Cycles, "15");
    EXPECT_FALSE(rows[0].Overrides.Gum);
    EXPECT_TRUE(rows[0].Error.empty());
    EXPECT_EQ(rows[1].Line, 4u);
    EXPECT_EQ(rows[1].Overrides.Gum, "2");
    EXPECT_EQ(rows[1].Error, "the image cell is empty");
    EXPECT_NE(rows[2].Error.find("3 fields"), std::string::npos) << rows[2].Error;
}

TEST(Manifest, RefusesATableWithoutItsColumns) {
    EXPECT_THROW(ParseManifest(""), EManifestError);
    EXPECT_THROW(ParseManifest("image,image,image2,scribbles,cycles\n"), EManifestError);
    try {
        ParseManifest("image2,scribbles\na.jpg,s.png\n");
        FAIL() << "accepted";
    } catch (const EManifestError& e) {
        EXPECT_NE(std::string(e.what()).find("lacks the column(s) image, cycles"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace mixalys::cli
