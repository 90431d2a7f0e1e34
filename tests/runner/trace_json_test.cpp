// The JSON Lines trace: the line format, string escaping, the sink's files and a full disk.

#include "engine/trace_json.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>

#include "sdl/sdl_fixture.h"
#include "tests/support/hostile_files.h"

using engine::JsonLinesTrace;
using engine::TraceEvent;

namespace {

TEST(TraceJson, FieldsFollowTimeAndNameInOrder) {
    // Times are rounded to three decimals, so 1.2344 is written as 1.234.
    TraceEvent e{1.2344, "sound", {{"file", std::string("x.mp3")}}};
    EXPECT_EQ(JsonLinesTrace::format(e), R"({"t":1.234,"ev":"sound","file":"x.mp3"})");
    TraceEvent h{0, "host", {{"call", std::string("showInterstitial")}, {"found", true}}};
    EXPECT_EQ(JsonLinesTrace::format(h),
              R"({"t":0.000,"ev":"host","call":"showInterstitial","found":true})");
    // 12.0006 rounds up to 12.001, whole numbers print without a decimal point, and infinity,
    // which JSON cannot express, becomes null.
    TraceEvent n{
        12.0006,
        "x",
        {{"n", 42LL}, {"r", 0.5}, {"neg", -3LL}, {"bad", std::numeric_limits<double>::infinity()}}};
    EXPECT_EQ(JsonLinesTrace::format(n),
              R"({"t":12.001,"ev":"x","n":42,"r":0.5,"neg":-3,"bad":null})");
    // A tiny negative time rounds to zero and must lose its sign too: 0.000, not -0.000.
    EXPECT_EQ(JsonLinesTrace::format(TraceEvent{-0.0001, "quit", {}}),
              R"({"t":0.000,"ev":"quit"})");
}

TEST(TraceJson, StringsAreEscapedAndAlwaysValidUtf8) {
    struct Case {
        std::string in, out;
    };
    // Each byte that cannot be decoded gets its own U+FFFD (EF BF BD), so the two bytes of the
    // cut-off sequence give two. The explicit length 5 keeps the NUL inside the string; without it
    // the input would end after "nul".
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"back\\slash", R"("back\\slash")"},
        {"a\nb\tc\r", R"("a\nb\tc\r")"},
        {std::string("nul\0x", 5), R"("nul\u0000x")"},
        {"\x1f", R"("\u001f")"},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},                  // UTF-8 kept
        {"bad\xFF", "\"bad\xEF\xBF\xBD\""},                  // not UTF-8: replaced
        {"cut\xE2\x82", "\"cut\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a cut-off sequence
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},        // an overlong '/'
    };
    for (const Case& c : cases) {
        std::string out;
        // The function appends the surrounding quotes as well as the escaped text, so each
        // expected value includes them.
        engine::json::appendString(out, c.in);
        EXPECT_EQ(out, c.out);
    }
}

TEST(TraceJson, WritesOneFlushedLinePerEvent) {
    fixture::TempDir dir;
    std::string error;
    auto sink = JsonLinesTrace::open(dir.file("trace.jsonl"), error);
    ASSERT_TRUE(sink) << error;
    sink->record(TraceEvent{0.5, "scene", {{"name", std::string("main_Screen")}}});
    sink->record(TraceEvent{1, "quit", {}});
    // Flushed already: readable before the sink closes.
    std::ifstream in(dir.file("trace.jsonl"));
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(
        text.str(),
        "{\"t\":0.500,\"ev\":\"scene\",\"name\":\"main_Screen\"}\n{\"t\":1.000,\"ev\":\"quit\"}\n");
    EXPECT_EQ(sink->count("quit"), 1u);
    EXPECT_EQ(sink->count("sound"), 0u);

    // With no parent directory, open returns an empty result and puts the reason in error.
    EXPECT_FALSE(JsonLinesTrace::open(dir.file("no/such/dir/trace.jsonl"), error));
    EXPECT_NE(error.find("cannot write the trace"), std::string::npos);
    EXPECT_TRUE(sink->close());
    EXPECT_FALSE(sink->failed());
}

// A full disk: the first line that cannot be written marks the trace failed, and nothing more
// is tried.
TEST(TraceJson, AWriteThatFailsMarksTheTraceFailed) {
    fixture::TempDir dir;
    const auto full = fixture::memoryDeviceAt(dir.file("full.jsonl"), 7);
    if (!full) GTEST_SKIP() << "root here may not make a private device node";
    std::string error;
    auto sink = JsonLinesTrace::open(*full, error);
    ASSERT_TRUE(sink) << error;
    // Opening the device succeeds and only a write to it runs out of space, so the sink starts out
    // unfailed.
    EXPECT_FALSE(sink->failed());
    sink->record(TraceEvent{0.5, "scene", {{"name", std::string("main_Screen")}}});
    // The failure shows straight after record because each line is flushed; a line left in a
    // buffer would hide it until close.
    EXPECT_TRUE(sink->failed());
    EXPECT_EQ(sink->failure(), "cannot write the trace " + *full + ": No space left on device");
    // This event comes after the failure. It must not replace the first message, and close still
    // reports the loss by returning false.
    sink->record(TraceEvent{1, "quit", {}});
    EXPECT_FALSE(sink->close());
    EXPECT_EQ(sink->failure(), "cannot write the trace " + *full + ": No space left on device");
}

}  // namespace
