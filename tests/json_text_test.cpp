/*
 * Holds the shell's JSON reader and writer to nlohmann's behaviour and checks how command
 * arguments are refused. The same texts go through both parsers and the same values through both
 * writers, so nlohmann's answer is the expected one and no result is written out by hand. The
 * argument cases instead spell out the error sentence, left empty for a text that must be read.
 */
#include "shell/json_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nlohmann::json;

// The value's text with every number's kind, so that 1, -1 and 1.0 read apart.
std::string kinds(const json& v) {
  // The json type's == takes 1 and 1.0 as equal, so the kinds go into the text: [1,-2] becomes
  // "[1,-2]:265", for array, unsigned and signed.
  std::string out = v.dump() + ":";
  // A lambda has no name inside its own body, so it is handed to itself as `self` to recurse.
  const auto walk = [&](const auto& self, const json& x) -> void {
    out += std::to_string(static_cast<int>(x.type()));
    if (x.is_structured())
      for (const auto& item : x) self(self, item);
  };
  walk(walk, v);
  return out;
}

TEST(JsonText, ParsesExactlyAsNlohmannDoes) {
  const std::string deep(300, '[');
  const std::vector<std::string> texts = {
      R"({"conn":1,"data":"QUJD"})", R"( {"a" : [1, -2, 3.5, 1e3, -0, 0, true, false, null, {}], "b":[]} )",
      R"({"k":1,"k":2})", R"({"big":18446744073709551615,"neg":-9223372036854775808,"huge":1e400})",
      R"("\"\\\/\b\f\n\r\t\u0000\u00e9\ud83d\ude00")", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\"",
      "\xEF\xBB\xBF{\"bom\":1}", deep + std::string(300, ']'),
      // Not JSON: each is refused by both.
      "", "{", R"({"a":})", R"({"a":1,})", "[1 2]", "01", "1.", "+1", "-", "tru", "nul", R"({"a":1} x)",
      R"("\ud83d")", R"("\ude00")", R"("\ud83d\u0041")", R"("\x")", R"("\u12g4")", "\"a\x01\"", "\"\xc3\"",
      "\"\xed\xa0\x80\"", "\"\xc0\xaf\"", "\"\xf4\x90\x80\x80\"", std::string("\"a\0b\"", 5), "\"open",
  };
  for (const auto& text : texts) {
    const json ours = shell::parse_json(text);
    // With exceptions off, a refused text comes back as a discarded value, the same sign asked of
    // parse_json.
    const json theirs = json::parse(text, nullptr, false);
    ASSERT_EQ(ours.is_discarded(), theirs.is_discarded()) << text;
    if (!ours.is_discarded()) {
      EXPECT_EQ(kinds(ours), kinds(theirs)) << text;
    }
  }
}

TEST(JsonText, WritesExactlyAsNlohmannDumps) {
  const std::vector<json> values = {
      json::parse(R"({"conn":1,"data":"QUJD","z":[1,-2,3.5,true,null,{}],"a":{"b":"c"}})"),
      std::string("\"\\/\b\f\n\r\t\x01\x1f\x7f caf\xc3\xa9 \xf0\x9f\x98\x80"),
      std::string("a\0b", 3),
      std::string("bad \xc3 and \xff"),  // not UTF-8: replaced
      json{{std::string("k\xff"), 1}},
      json::array({1.5, -0.0, 1e300, std::uint64_t(-1)}),
  };
  for (const auto& v : values) {
    std::string ours;
    shell::append_json(ours, v);
    // Compact, with non-ASCII text kept as it is; the replace handler writes U+FFFD for bad bytes
    // where the default would throw.
    EXPECT_EQ(ours, v.dump(-1, ' ', false, json::error_handler_t::replace));
  }
}

TEST(JsonText, ArgumentsNestedTooDeepAreRefusedBeforeTheyAreRead) {
  // The object counts as one level, so nested(3) is {"a":[[1]]} and nested(512) sits exactly on
  // the limit.
  const auto nested = [](std::size_t depth, const std::string& inside = "1") {
    // An object holding arrays: `depth` brackets open at the innermost value.
    return "{\"a\":" + std::string(depth - 1, '[') + inside + std::string(depth - 1, ']') + "}";
  };
  const std::string too_deep = "invalid args for command save_project: the arguments nest deeper than 512 levels";
  const std::string not_object = "invalid args for command save_project: the arguments are not a JSON object";
  // The unclosed run of 100,000 brackets is not JSON either, yet it must be refused for its depth,
  // which shows that depth is checked first.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {nested(512), ""},
      {nested(513), too_deep},
      {nested(100'000), too_deep},
      {std::string(100'000, '['), too_deep},  // not even closed
      // Brackets inside strings are text, escaped quotes included.
      {"{\"a\":\"" + std::string(1000, '[') + "\"}", ""},
      {"{\"a\":\"\\\"" + std::string(1000, '{') + "\"}", ""},
      {nested(512, "\"" + std::string(1000, '[') + "\""), ""},
      {"[1]", not_object},
      {"{", not_object},
  };
  for (const auto& [text, error] : cases) {
    const auto read = shell::read_args("save_project", text);
    if (error.empty()) {
      EXPECT_TRUE(std::holds_alternative<json>(read)) << text.substr(0, 80);
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(read)) << text.substr(0, 80);
      EXPECT_EQ(std::get<std::string>(read), error) << text.substr(0, 80);
    }
  }
}

}  // namespace
