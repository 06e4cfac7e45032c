/*
 * Turns JSON text into nlohmann values and back, with a short path of its own in each direction
 * and nlohmann behind it for what that path declines. parse_json tries Parser first and hands the
 * whole text to nlohmann when no value comes back. append_json walks a value and appends to the
 * caller's string, offering string values to a hook before escaping them itself. Both directions
 * rely on utf8_sequence to accept the same bytes. read_args stands in front of the parser and
 * checks nesting on the raw text before a value is built.
 */
#include "shell/json_text.hpp"

#include <charconv>
#include <cstdint>
#include <optional>

namespace shell {

namespace {

using json = nlohmann::json;

// The length of the well-formed UTF-8 sequence at p (lead byte >= 0x80), or 0: no overlong forms,
// no surrogates, nothing above U+10FFFF.
std::size_t utf8_sequence(const unsigned char* p, const unsigned char* end) {
  // Tests the byte at offset i, including that it lies before end. The calls are joined with &&,
  // so a sequence cut short by the end of the text gives 0 without reading past it.
  const auto cont = [&](std::size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    return p + i < end && p[i] >= lo && p[i] <= hi;
  };
  const unsigned char c = p[0];
  // 0xC0 and 0xC1 are left out because they could only start overlong forms; a stray continuation
  // byte (0x80 to 0xBF) matches no case and gives 0.
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  // The second byte starts at 0xA0, since E0 80 80 would be a three-byte spelling of U+0000.
  if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
  if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(1) && cont(2) ? 3 : 0;
  // Stops at 0x9F because ED A0 80 would be the surrogate U+D800.
  if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
  if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
  if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
  // Stops at 0x8F because F4 90 80 80 would be U+110000, past the last code point.
  if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
  return 0;
}

}  // namespace

// Appends s escaped but without quotes. Stretches of plain ASCII are copied whole, and the loop
// stops only at quotes, backslashes, control characters and bytes from 0x80 up.
bool append_escaped(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  const std::size_t start = out.size();
  out.reserve(out.size() + s.size());
  while (p < end) {
    const auto* run = p;
    while (p < end && *p >= 0x20 && *p < 0x80 && *p != '"' && *p != '\\') ++p;
    out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
    if (p == end) break;
    const unsigned char c = *p;
    if (c >= 0x80) {
      const std::size_t n = utf8_sequence(p, end);
      if (n == 0) {
        // Takes back what this call appended, so after false the caller finds out as it was and
        // can write the text another way.
        out.resize(start);
        return false;
      }
      out.append(reinterpret_cast<const char*>(p), n);
      p += n;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    ++p;
  }
  return true;
}

namespace {

// A quoted, escaped string as nlohmann writes it; false when the text is not valid UTF-8.
bool append_string(std::string& out, std::string_view s) {
  out += '"';
  if (!append_escaped(out, s)) {
    // append_escaped has already undone its own part, so the last character is the opening quote.
    out.pop_back();
    return false;
  }
  out += '"';
  return true;
}

// Recursive descent over the common forms; anything it does not take (odd numbers, deep nesting, a
// byte order mark, any error) makes parse_json ask nlohmann, so both always agree.
class Parser {
 public:
  // Keeps pointers into text without copying it, so the text must stay alive while parsing.
  explicit Parser(std::string_view text)
      : p_(reinterpret_cast<const unsigned char*>(text.data())), end_(p_ + text.size()) {}

  // An empty result means "not taken", not "invalid". Text left after the value also counts as not
  // taken, which is how "truex" fails although literal accepts its first four letters.
  std::optional<json> document() {
    auto v = value(0);
    skip_space();
    if (!v || p_ != end_) return std::nullopt;
    return v;
  }

 private:
  // Bounds the recursion of value, object and array, and with it the stack they use. The outermost
  // value has depth 0, so 257 nested arrays are still taken here and 258 are not.
  static constexpr int kDeepest = 256;

  void skip_space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(reinterpret_cast<const char*>(p_), word.size()) != word)
      return false;
    p_ += word.size();
    return true;
  }

  std::optional<json> value(int depth) {
    skip_space();
    if (p_ == end_ || depth > kDeepest) return std::nullopt;
    switch (*p_) {
      case '{': return object(depth);
      case '[': return array(depth);
      case '"': {
        auto s = string();
        if (!s) return std::nullopt;
        return json(std::move(*s));
      }
      case 't': if (literal("true")) return json(true); return std::nullopt;
      case 'f': if (literal("false")) return json(false); return std::nullopt;
      case 'n': if (literal("null")) return json(nullptr); return std::nullopt;
      // Characters that start no JSON value end up here too; number finds an empty token and
      // declines. That also refuses the ']' after a trailing comma, as in "[1,]".
      default: return number();
    }
  }

  std::optional<json> object(int depth) {
    ++p_;
    json out = json::object();
    skip_space();
    if (p_ < end_ && *p_ == '}') return ++p_, out;
    for (;;) {
      skip_space();
      // Runs again after each comma, so a key must follow it and {"a":1,} is not taken.
      if (p_ == end_ || *p_ != '"') return std::nullopt;
      auto key = string();
      skip_space();
      if (!key || p_ == end_ || *p_ != ':') return std::nullopt;
      ++p_;
      auto v = value(depth + 1);
      if (!v) return std::nullopt;
      out[std::move(*key)] = std::move(*v);  // a key given twice keeps its last value, as nlohmann does
      skip_space();
      if (p_ == end_) return std::nullopt;
      if (*p_ == '}') return ++p_, out;
      if (*p_++ != ',') return std::nullopt;
    }
  }

  std::optional<json> array(int depth) {
    ++p_;
    json out = json::array();
    skip_space();
    if (p_ < end_ && *p_ == ']') return ++p_, out;
    for (;;) {
      auto v = value(depth + 1);
      if (!v) return std::nullopt;
      out.push_back(std::move(*v));
      skip_space();
      if (p_ == end_) return std::nullopt;
      if (*p_ == ']') return ++p_, out;
      if (*p_++ != ',') return std::nullopt;
    }
  }

  // Gathers a run of characters that can occur in numbers and judges it afterwards, so "1-2" is
  // one token that nlohmann then rejects.
  std::optional<json> number() {
    const auto* start = p_;
    while (p_ < end_ && ((*p_ >= '0' && *p_ <= '9') || *p_ == '-' || *p_ == '+' || *p_ == '.' || *p_ == 'e' || *p_ == 'E'))
      ++p_;
    const std::string_view token(reinterpret_cast<const char*>(start), static_cast<std::size_t>(p_ - start));
    if (token.empty()) return std::nullopt;
    // Plain integers of up to 18 digits without a leading zero; every other form is nlohmann's to read.
    const std::string_view digits = token[0] == '-' ? token.substr(1) : token;
    const bool plain = !digits.empty() && digits.size() <= 18 && (digits[0] != '0' || digits.size() == 1) &&
                       digits.find_first_not_of("0123456789") == std::string_view::npos;
    if (plain) {
      // Eighteen digits reach at most 999999999999999999, below the int64 limit of about 9.2e18,
      // so from_chars cannot overflow here.
      std::int64_t n = 0;
      std::from_chars(token.data(), token.data() + token.size(), n);
      // nlohmann stores integers with a minus sign as signed and the others as unsigned; the same
      // split keeps the value's type equal on both paths.
      if (token[0] == '-') return json(n);
      return json(static_cast<std::uint64_t>(n));
    }
    auto v = json::parse(token, nullptr, false);
    if (v.is_discarded() || !v.is_number()) return std::nullopt;
    return v;
  }

  // Reads four hex digits in either case and leaves p_ behind them; "00e9" gives 0xE9. After a
  // failure p_ may stand in the middle, which is harmless because the whole parse is then given
  // up.
  std::optional<unsigned> hex4() {
    if (end_ - p_ < 4) return std::nullopt;
    unsigned n = 0;
    for (int i = 0; i < 4; ++i) {
      const unsigned char c = *p_++;
      n <<= 4;
      if (c >= '0' && c <= '9') n |= c - '0';
      else if (c >= 'a' && c <= 'f') n |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') n |= c - 'A' + 10;
      else return std::nullopt;
    }
    return n;
  }

  // Writes cp as UTF-8, six bits to each continuation byte. 0xE9 takes the two-byte branch: 0xC0 |
  // 3 and 0x80 | 0x29 give C3 A9.
  static void append_code_point(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // Expects p_ on the opening quote and leaves it just after the closing one. Object keys and
  // string values both come through here.
  std::optional<std::string> string() {
    ++p_;
    // A string without escapes is one stretch of the text: size it once.
    const auto* close = p_;
    while (close < end_ && *close != '"' && *close != '\\') ++close;
    std::string out;
    if (close < end_ && *close == '"') out.reserve(static_cast<std::size_t>(close - p_));
    for (;;) {
      const auto* run = p_;
      while (p_ < end_ && *p_ >= 0x20 && *p_ < 0x80 && *p_ != '"' && *p_ != '\\') ++p_;
      out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p_ - run));
      if (p_ == end_) return std::nullopt;
      const unsigned char c = *p_;
      if (c == '"') {
        ++p_;
        return out;
      }
      if (c >= 0x80) {
        const std::size_t n = utf8_sequence(p_, end_);
        if (n == 0) return std::nullopt;
        out.append(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        continue;
      }
      if (c != '\\' || ++p_ == end_) return std::nullopt;  // a raw control character
      switch (*p_++) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          auto cp = hex4();
          // A low surrogate has no meaning without a high one before it.
          if (!cp || (*cp >= 0xDC00 && *cp <= 0xDFFF)) return std::nullopt;
          if (*cp >= 0xD800 && *cp <= 0xDBFF) {
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return std::nullopt;
            p_ += 2;
            auto low = hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
            // Joins the ten payload bits of each half: D83D and DE00 give 0x10000 + 0xF400 + 0x200
            // = 0x1F600.
            cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
          }
          append_code_point(out, *cp);
          break;
        }
        default: return std::nullopt;
      }
    }
  }

  // The one cursor the methods share; they advance it as they read and test it against end_ before
  // looking at a byte.
  const unsigned char* p_;
  const unsigned char* end_;
};

}  // namespace

// Recurses through objects and arrays and writes no spaces between items. Keys do not go to
// string_value, only string values do.
void append_json(std::string& out, const nlohmann::json& v, const StringWriter& string_value) {
  switch (v.type()) {
    case json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, item] : v.items()) {
        if (!first) out += ',';
        first = false;
        // A key with broken UTF-8 is written by nlohmann, which puts a replacement character for
        // the bad bytes; its default handler would throw.
        if (!append_string(out, key)) out += json(key).dump(-1, ' ', false, json::error_handler_t::replace);
        out += ':';
        append_json(out, item, string_value);
      }
      out += '}';
      return;
    }
    case json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& item : v) {
        if (!first) out += ',';
        first = false;
        append_json(out, item, string_value);
      }
      out += ']';
      return;
    }
    case json::value_t::string:
      // True means the hook wrote the value. On false the ordinary writer continues on the same
      // out, so the hook must have added nothing.
      if (string_value && string_value(out, v.get_ref<const std::string&>())) return;
      if (append_string(out, v.get_ref<const std::string&>())) return;
      break;
    default:
      break;
  }
  // Numbers, booleans and null are written here, and also strings that append_string refused for
  // broken UTF-8.
  out += v.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Does not throw on bad text: the result is then a discarded value, so callers have to test
// is_discarded before using it.
nlohmann::json parse_json(std::string_view text) {
  if (auto v = Parser(text).document()) return std::move(*v);
  return json::parse(text, nullptr, false);
}

// Counts open brackets without parsing or checking that they match. With limit 2, "[[],[]]" peaks
// at 2 and passes, while "[[[" returns true at the third bracket.
bool nests_deeper_than(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      // Brackets inside strings do not nest, so strings are skipped whole; a backslash skips the
      // next character too, so that \" does not end the string early.
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // Reached only with depth above zero, as an unmatched closing bracket would otherwise wrap
      // the unsigned count to a huge number.
      --depth;
    }
  }
  return false;
}

// Returns either the argument object or a sentence that names the command and the reason for
// refusal; the caller tells them apart by the variant's alternative.
std::variant<nlohmann::json, std::string> read_args(const std::string& command, std::string_view text) {
  const std::string refused = "invalid args for command " + command + ": ";
  if (nests_deeper_than(text, kDeepestArgs))
    return refused + "the arguments nest deeper than " + std::to_string(kDeepestArgs) + " levels";
  auto args = parse_json(text);
  // Text that does not parse, empty text included, gets the same answer as valid JSON of another
  // kind, such as an array or null.
  if (args.is_discarded() || !args.is_object()) return refused + "the arguments are not a JSON object";
  return args;
}

}  // namespace shell
