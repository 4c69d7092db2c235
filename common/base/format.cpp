/*
 * Turns numbers into text and text into numbers, and expands Format strings over a list of
 * variants. Each Format call builds a Formatter that walks the format string once, copies plain
 * text and hands each directive to a parser, which picks an argument and converts it, for numbers
 * mostly through the writers further down. The parts of one call share a cursor to the next
 * argument, which an explicit index moves and "*" advances. On the reading side, the integer
 * readers share one scanner for sign, radix and magnitude and then apply their own range; the
 * throwing readers wrap the Try forms.
 */
#include "common/base/format.h"
#include "platform/ascii_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "common/base/integer_var_types.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char LowerAscii(char c) { return AsciiLower(c); }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return AsciiSameText(a, b);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = LowerAscii(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads "[blanks][sign]digits" or "[blanks][sign]($|0x|x)hexdigits" into a magnitude.
bool ReadInteger(std::string_view s, bool& negative, bool& hex, uint64_t& magnitude) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  hex = false;
  if (i < s.size() && s[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && LowerAscii(s[i + 1]) == 'x') {
    hex = true;
    i += 2;
  } else if (i < s.size() && LowerAscii(s[i]) == 'x') {
    hex = true;
    ++i;
  }
  // A sign or prefix with nothing behind it, such as "-" or "$", has no digits and fails here.
  if (i >= s.size()) return false;
  uint64_t v = 0;
  const unsigned base = hex ? 16 : 10;
  for (; i < s.size(); ++i) {
    int d = hex ? HexDigit(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
    if (d < 0) return false;
    // Tests before multiplying, so v never wraps. With v = 1844674407370955161 in decimal, a next
    // digit 5 still fits (the 64-bit maximum) and a 6 is refused.
    if (v > (std::numeric_limits<uint64_t>::max() - static_cast<unsigned>(d)) / base) return false;
    v = v * base + static_cast<unsigned>(d);
  }
  magnitude = v;
  return true;
}

std::string ZeroPad(std::string digits, int minDigits) {
  // The size is compared as an int because minDigits may be -1 (no precision given); as an
  // unsigned value, -1 would become huge and ask for padding.
  if (static_cast<int>(digits.size()) < minDigits)
    digits.insert(0, static_cast<size_t>(minDigits) - digits.size(), '0');
  return digits;
}

// Inserts "," between groups of three digits of the integer part.
std::string GroupThousands(const std::string& fixed) {
  // Sign and fraction are set aside so that only integer digits are counted: "-1234567.5" groups
  // "1234567" and gives "-1,234,567.5". The text must not be empty.
  size_t start = fixed[0] == '-' ? 1 : 0;
  size_t dot = fixed.find('.');
  size_t end = dot == std::string::npos ? fixed.size() : dot;
  std::string intPart = fixed.substr(start, end - start);
  std::string grouped;
  for (size_t i = 0; i < intPart.size(); ++i) {
    if (i > 0 && (intPart.size() - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(intPart[i]);
  }
  return fixed.substr(0, start) + grouped + fixed.substr(end);
}

// Prints twice: the first call only measures, since a large double has over 300 integer digits and
// no fixed buffer is assumed. The second call gets size + 1 because it also writes the terminating
// zero.
std::string FixedText(double v, int decimals) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  int n = std::snprintf(nullptr, 0, "%.*f", decimals, v);
  std::string s(static_cast<size_t>(n), '\0');
  std::snprintf(s.data(), s.size() + 1, "%.*f", decimals, v);
  if (s.size() > 1 && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos)
    s.erase(0, 1);  // no "-0.00"
  return s;
}

// The C library writes at least two exponent digits, so the exponent is cut off and padded to
// three: 1234.5 with precision 3 goes from "1.23E+03" to "1.23E+003". The limit of 18 digits also
// keeps the text within buf.
std::string ExponentText(double v, int precision) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  if (precision < 1) precision = 1;
  if (precision > 18) precision = 18;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*E", precision - 1, v);
  std::string s = buf;
  size_t e = s.find('E');
  std::string mant = s.substr(0, e);
  char sign = s[e + 1];
  std::string exp = s.substr(e + 2);
  while (exp.size() < 3) exp.insert(0, "0");
  return mant + "E" + sign + exp;
}

// The decimal exponent of the first significant digit plus one (0.5 gives 0, 5 gives 1)
// of a text that passed the float grammar.
int64_t DecimalMagnitude(std::string_view s) {
  size_t e = s.find_first_of("eE");
  int64_t exp = 0;
  if (e != std::string_view::npos) {
    std::string_view x = s.substr(e + 1);
    bool neg = !x.empty() && x[0] == '-';
    if (!x.empty() && (x[0] == '-' || x[0] == '+')) x.remove_prefix(1);
    for (char c : x) {
      exp = exp * 10 + (c - '0');
      // Stops early so that a very long exponent cannot overflow exp; the caller only asks whether
      // the result is above zero.
      if (exp > 1000000) break;
    }
    if (neg) exp = -exp;
    s = s.substr(0, e);
  }
  size_t dot = s.find('.');
  std::string_view intPart = s.substr(0, dot);
  size_t firstSig = intPart.find_first_not_of('0');
  if (firstSig != std::string_view::npos) return static_cast<int64_t>(intPart.size() - firstSig) + exp;
  if (dot == std::string_view::npos) return exp;
  std::string_view frac = s.substr(dot + 1);
  size_t lead = frac.find_first_not_of('0');
  if (lead == std::string_view::npos) return 0;
  // Each leading zero of the fraction lowers the magnitude by one: "0.05e3" has exponent 3 and one
  // such zero, giving 2, as 50 has two integer digits.
  return exp - static_cast<int64_t>(lead);
}

// Counts UTF-8 characters (bytes that do not continue a sequence).
size_t CharCount(std::string_view s) {
  size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// The first `chars` characters of a UTF-8 text.
std::string_view CharPrefix(std::string_view s, size_t chars) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      // Cuts just before the lead byte of the first character too many, so a multi-byte sequence
      // is never split. With chars = 2, "aéb" keeps three bytes, "aé".
      if (n == chars) return s.substr(0, i);
      ++n;
    }
  }
  return s;
}

// Expands one format string. It holds only a view and a pointer to the caller's arguments, so both
// must outlive it, and since fNext moves on as directives are read, an instance serves a single
// Run.
class Formatter {
public:
  Formatter(std::string_view fmt, const Variant* args, size_t count)
      : fFmt(fmt), fArgs(args), fCount(count) {}

  std::string Run() {
    std::string out;
    size_t i = 0;
    while (i < fFmt.size()) {
      char c = fFmt[i];
      if (c != '%') {
        out.push_back(c);
        ++i;
        continue;
      }
      ++i;
      if (i < fFmt.size() && fFmt[i] == '%') {
        out.push_back('%');
        ++i;
        continue;
      }
      // Directive advances i past the type letter, so the loop resumes with the text behind it.
      out += Directive(i);
    }
    return out;
  }

private:
  [[noreturn]] void Invalid() const {
    throw EConvertError("Format '" + std::string(fFmt) + "' invalid or incompatible with argument");
  }

  // Arguments are bounds-checked here, at the moment of use, so an index past the end is accepted
  // by the parser and raises only when a value is fetched.
  const Variant& NextArg() {
    if (fNext >= fCount) throw EConvertError("No argument for format '" + std::string(fFmt) + "'");
    return fArgs[fNext++];
  }

  // A number or "*" (taken from the next argument); -1 when neither stands at i.
  int Number(size_t& i) {
    if (i < fFmt.size() && fFmt[i] == '*') {
      ++i;
      const Variant& a = NextArg();
      if (!VarTypeIsInteger(a.Type())) Invalid();
      int64_t v = a.AsInt64();
      if (v < 0 || v > kMaxNumber) Invalid();
      return static_cast<int>(v);
    }
    if (i >= fFmt.size() || fFmt[i] < '0' || fFmt[i] > '9') return -1;
    int64_t v = 0;
    while (i < fFmt.size() && fFmt[i] >= '0' && fFmt[i] <= '9') {
      v = v * 10 + (fFmt[i++] - '0');
      // Checked after every digit, so v stays small however many digits follow.
      if (v > kMaxNumber) Invalid();
    }
    return static_cast<int>(v);
  }

  std::string Directive(size_t& i) {
    bool left = false;
    int width = -1, precision = -1;
    // "%" [index ":"] ["-"] [width] ["." precision] type
    int n = Number(i);
    // The leading number is an index only if ":" follows; otherwise it is already the width. An
    // index moves the cursor for good: "%1:s %s" takes arguments 1 and 2, counted from 0.
    if (n >= 0 && i < fFmt.size() && fFmt[i] == ':') {
      fNext = static_cast<size_t>(n);
      ++i;
      n = -1;
    }
    // Reached with no number yet, or after an index. Once a width has been read, "-" is no longer
    // looked for, so "%5-d" ends in Invalid because "-" is no type letter.
    if (n < 0) {
      if (i < fFmt.size() && fFmt[i] == '-') {
        left = true;
        ++i;
      }
      n = Number(i);
    }
    width = n;
    if (i < fFmt.size() && fFmt[i] == '.') {
      ++i;
      precision = Number(i);
      // A point must be followed by a number or "*"; "%.d" raises.
      if (precision < 0) Invalid();
    }
    if (i >= fFmt.size()) Invalid();
    const char type = LowerAscii(fFmt[i++]);
    std::string text = Convert(type, precision);
    size_t chars = CharCount(text);
    if (width > 0 && chars < static_cast<size_t>(width)) {
      std::string pad(static_cast<size_t>(width) - chars, ' ');
      text = left ? text + pad : pad + text;
    }
    return text;
  }

  std::string Convert(char type, int precision) {
    switch (type) {
      case 'd':
      case 'u':
      case 'x': {
        const Variant& a = NextArg();
        if (!VarTypeIsInteger(a.Type())) Invalid();
        std::string digits;
        bool negative = false;
        // Unsigned codes are read as unsigned, so that a varUInt64 above the int64_t range keeps
        // its value.
        if (VarTypeIsUnsignedInteger(a.Type())) {
          uint64_t u = a.AsUInt64();
          digits = type == 'x' ? IntToHex(u) : UIntToStr(u);
        } else {
          int64_t v = a.AsInt64();
          if (type == 'd') {
            negative = v < 0;
            // Negating in unsigned arithmetic gives the right magnitude even for the smallest
            // int64_t, whose positive counterpart does not fit the signed type.
            digits = UIntToStr(negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v));
          } else {
            // Negative values of the 32-bit and smaller codes as 32-bit two's complement.
            uint64_t u = a.Type() == varInt64 ? static_cast<uint64_t>(v)
                                              : static_cast<uint32_t>(static_cast<int32_t>(v));
            digits = type == 'x' ? IntToHex(u) : UIntToStr(u);
          }
        }
        // Zeros are added before the sign, so precision counts digits only: "%.3d" of -5 gives
        // "-005".
        digits = ZeroPad(digits, precision);
        return negative ? "-" + digits : digits;
      }
      case 'e':
      case 'f':
      case 'g':
      case 'n':
      case 'm': {
        const Variant& a = NextArg();
        // Dates are let in by name, and booleans are turned away by their own test whatever
        // IsNumeric answers for them.
        if (!a.IsNumeric() && a.Type() != varDate) Invalid();
        if (a.Type() == varBoolean) Invalid();
        const double v = a.AsDouble();
        if (precision > kMaxPrecision) precision = kMaxPrecision;
        switch (type) {
          case 'e': return ExponentText(v, precision < 0 ? 15 : precision);
          case 'f': return FixedText(v, precision < 0 ? 2 : precision);
          case 'g': return FloatToStr(v, precision < 0 ? 15 : (precision == 0 ? 1 : precision));
          default: {
            std::string s = FixedText(v, precision < 0 ? 2 : precision);
            return std::isfinite(v) ? GroupThousands(s) : s;
          }
        }
      }
      case 'p': {
        const Variant& a = NextArg();
        // Needs no initial value: each branch below assigns it or ends in Invalid, which does not
        // return.
        uint64_t address;
        if (a.Type() == varObject)
          address = reinterpret_cast<uintptr_t>(a.Object());
        else if (a.IsInterface())
          address = reinterpret_cast<uintptr_t>(a.Interface().get());
        else if (VarTypeIsInteger(a.Type()))
          address = static_cast<uint64_t>(a.AsInt64());
        else
          Invalid();
        return IntToHex(address, 16);
      }
      case 's': {
        const Variant& a = NextArg();
        std::string s;
        // A value without a text is reported as a mismatch with this format string, not with the
        // conversion's own message.
        try {
          s = a.AsString();
        } catch (const EConvertError&) {
          Invalid();
        }
        if (precision >= 0) s = std::string(CharPrefix(s, static_cast<size_t>(precision)));
        return s;
      }
      default: Invalid();
    }
  }

  static constexpr int64_t kMaxNumber = 100000;  // widths, precisions and indexes
  static constexpr int kMaxPrecision = 300;
  std::string_view fFmt;
  const Variant* fArgs;
  size_t fCount;
  size_t fNext = 0;
};

}  // namespace

std::string Format(std::string_view fmt, std::initializer_list<Variant> args) {
  return Formatter(fmt, args.begin(), args.size()).Run();
}

// An empty vector may give a null data pointer; its count of 0 makes NextArg raise before reading
// it.
std::string Format(std::string_view fmt, const std::vector<Variant>& args) {
  return Formatter(fmt, args.data(), args.size()).Run();
}

// Lets the C library round to the wanted number of significant digits, then lays those digits out
// anew. 1234.5 prints as "1.23450000000000e+03"; the digits shrink to "12345", the exponent
// becomes 4, and the point goes after the fourth digit.
std::string FloatToStr(double value, int precision) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (precision < 1) precision = 1;
  if (precision > 18) precision = 18;
  // Also catches negative zero, which therefore prints without a sign.
  if (value == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", precision - 1, value);
  std::string s = buf;
  const size_t e = s.find('e');
  // Read from the rounded text, so a carry is included: 9.99 with precision 2 prints as "1.0e+01"
  // and gives "10".
  const int exp10 = std::atoi(s.c_str() + e + 1);
  std::string digits;
  bool negative = false;
  for (size_t i = 0; i < e; ++i) {
    if (s[i] == '-') negative = true;
    if (s[i] >= '0' && s[i] <= '9') digits.push_back(s[i]);
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // The value is 0.d1d2... * 10^exponent.
  const int exponent = exp10 + 1;
  std::string out = negative ? "-" : "";
  // The exponent here is one above the printed one. At precision 15, 1E14 is still written out and
  // 1E15 is not; 0.0001 has exponent -3 and stays plain, 0.00001 has -4 and becomes "1E-5".
  if (exponent > precision || exponent < -3) {
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += "E" + std::to_string(exp10);
  } else if (exponent <= 0) {
    out += "0." + std::string(static_cast<size_t>(-exponent), '0') + digits;
  } else if (digits.size() <= static_cast<size_t>(exponent)) {
    // Puts back the zeros stripped above, or the value would shrink: 1500 has digits "15" and
    // exponent 4, so two zeros follow.
    out += digits + std::string(static_cast<size_t>(exponent) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<size_t>(exponent)) + "." +
           digits.substr(static_cast<size_t>(exponent));
  }
  return out;
}

// The sign is written apart from the integer part, which may be 0: -1 gives "-0" and then ".0001".
// The unsigned magnitude also covers the smallest int64_t.
std::string CurrToStr(int64_t scaled) {
  const bool negative = scaled < 0;
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  std::string out = (negative ? "-" : "") + UIntToStr(magnitude / 10000);
  // The remainder needs its leading zeros before trailing ones are dropped: 10500 leaves 500,
  // padded to "0500", and gives "1.05".
  std::string frac = ZeroPad(UIntToStr(magnitude % 10000), 4);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  if (!frac.empty()) out += "." + frac;
  return out;
}

std::string IntToStr(int64_t value) { return std::to_string(value); }
std::string UIntToStr(uint64_t value) { return std::to_string(value); }

std::string IntToHex(uint64_t value, int digits) {
  static const char hex[] = "0123456789ABCDEF";
  std::string s;
  // The body runs at least once, so 0 gives "0" and not an empty text.
  do {
    s.insert(s.begin(), hex[value & 0xF]);
    value >>= 4;
  } while (value);
  return ZeroPad(s, digits);
}

bool TryStrToInt64(std::string_view text, int64_t& value) noexcept {
  bool negative, hex;
  uint64_t m;
  if (!ReadInteger(text, negative, hex, m)) return false;
  if (hex) {
    // Hexadecimal digits give the bit pattern, as the classic reader does.
    value = negative ? static_cast<int64_t>(0 - m) : static_cast<int64_t>(m);
    return true;
  }
  if (negative) {
    // The negative range reaches one further than the positive: "-9223372036854775808" is
    // accepted, the same digits without the sign are not.
    if (m > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1) return false;
    value = static_cast<int64_t>(0 - m);
  } else {
    if (m > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    value = static_cast<int64_t>(m);
  }
  return true;
}

bool TryStrToInt(std::string_view text, int32_t& value) noexcept {
  bool negative, hex;
  uint64_t m;
  if (!ReadInteger(text, negative, hex, m)) return false;
  if (hex) {
    // Hexadecimal may fill all 32 bits and is taken as a bit pattern, so "$FFFFFFFF" reads as -1;
    // a value needing more bits fails.
    if (m > 0xFFFFFFFFull) return false;
    int32_t v = static_cast<int32_t>(static_cast<uint32_t>(m));
    value = negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v;
    return true;
  }
  if (negative ? m > 2147483648ull : m > 2147483647ull) return false;
  // Widened before negating, because 2147483648 does not fit an int32_t until it has its minus
  // sign.
  value = negative ? static_cast<int32_t>(-static_cast<int64_t>(m)) : static_cast<int32_t>(m);
  return true;
}

bool TryStrToUInt64(std::string_view text, uint64_t& value) noexcept {
  bool negative, hex;
  uint64_t m;
  if (!ReadInteger(text, negative, hex, m)) return false;
  // "-0" is still zero and passes; other negative numbers fail.
  if (negative && m != 0) return false;
  value = m;
  return true;
}

// Checks the grammar by hand before converting, since std::from_chars would also take "inf" and
// "nan" and refuses a leading "+". The value is assigned only on success.
bool TryStrToFloat(std::string_view text, double& value) noexcept {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // digits [. digits] [e [sign] digits], at least one mantissa digit
  size_t i = 0, mantissaDigits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++mantissaDigits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++mantissaDigits;
  }
  if (mantissaDigits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != text.size()) return false;
  double v = 0;
  std::string body(text);
  // The mantissa check above guarantees that body is not empty. ".5" becomes "0.5".
  if (body[0] == '.') body.insert(0, "0");
  auto r = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
  if (r.ptr != body.data() + body.size()) return false;
  if (r.ec == std::errc::result_out_of_range) {
    // Too large fails; too small reads as zero.
    if (DecimalMagnitude(body) > 0) return false;
    v = 0;
  } else if (r.ec != std::errc()) {
    return false;
  }
  value = negative ? -v : v;
  return true;
}

// The words must match exactly apart from letter case, with no blanks around them; numbers go
// through the float reader, which trims, so " 1 " is true and " true" fails.
bool TryStrToBool(std::string_view text, bool& value) noexcept {
  if (EqualsNoCase(text, "true")) {
    value = true;
    return true;
  }
  if (EqualsNoCase(text, "false")) {
    value = false;
    return true;
  }
  double d;
  if (TryStrToFloat(text, d)) {
    value = d != 0;
    return true;
  }
  return false;
}

// Like the other throwing readers, reads v only after the Try form succeeded, as a failed read
// leaves it unset, and quotes the text untrimmed in the error.
int32_t StrToInt(std::string_view text) {
  int32_t v;
  if (!TryStrToInt(text, v)) throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return v;
}

int64_t StrToInt64(std::string_view text) {
  int64_t v;
  if (!TryStrToInt64(text, v))
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return v;
}

double StrToFloat(std::string_view text) {
  double v;
  if (!TryStrToFloat(text, v))
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  return v;
}

bool StrToBool(std::string_view text) {
  bool v;
  if (!TryStrToBool(text, v))
    throw EConvertError("'" + std::string(text) + "' is not a valid boolean value");
  return v;
}

}  // namespace velmoran
