#include "script/expressions.h"

#include <algorithm>
#include <array>
#include <optional>

namespace glomix {
namespace {

// Every text ends at its first NUL, as the script lines it comes from do.
std::string_view UpToNul(std::string_view text) {
  const size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// The characters that end an expression (the end of the text ends it too).
bool EndsExpression(char c) {
  switch (c) {
    case '\0': case '!': case '&': case ',': case ';': case '<': case '=': case '>': case ']': case '|':
      return true;
    default:
      return false;
  }
}

// The characters a condition is split at: the same set without ';' and ']'.
bool SplitsCondition(char c) {
  switch (c) {
    case '\0': case '!': case '&': case ',': case '<': case '=': case '>': case '|':
      return true;
    default:
      return false;
  }
}

enum class Operator { kAdd, kSubtract, kMultiply, kDivide, kRemainder, kAnd, kOr, kXor };

// 32-bit arithmetic that wraps like the machine's: done on unsigned values so that overflow is
// defined, and with INT_MIN / -1 kept from trapping.
int32_t Apply(Operator op, int32_t a, int32_t x) {
  const uint32_t ua = static_cast<uint32_t>(a), ux = static_cast<uint32_t>(x);
  switch (op) {
    case Operator::kAdd: return static_cast<int32_t>(ua + ux);
    case Operator::kSubtract: return static_cast<int32_t>(ua - ux);
    case Operator::kMultiply: return static_cast<int32_t>(ua * ux);
    case Operator::kDivide:
      if (x == 0) return 0;
      if (x == -1) return static_cast<int32_t>(0u - ua);
      return a / x;
    case Operator::kRemainder:
      if (x == 0 || x == -1) return 0;
      return a % x;
    case Operator::kAnd: return a & x;
    case Operator::kOr: return a | x;
    case Operator::kXor: return a ^ x;
  }
  return 0;
}

// Exactly `count` decimal digits at text[pos]; nothing when fewer characters remain or one of
// them is not a digit.
std::optional<int> ReadIndex(std::string_view text, size_t pos, size_t count) {
  if (pos > text.size() || text.size() - pos < count) return std::nullopt;
  int value = 0;
  for (size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// How many index digits follow a bank letter; 0 for letters that are not banks.
size_t IndexDigits(char bank) {
  switch (bank) {
    case 'V': case 'S': case 'F': case 'E': case 'P': return 3;
    case 'T': return 4;
    case 'G': return 1;
    default: return 0;
  }
}

// The integer table entry that P names: the entry whose number is in V[n]; nothing when that
// number lies outside the table.
int32_t* IndirectEntry(VariableBanks& banks, int n) {
  const int32_t target = banks.V(n);
  if (target < 0 || target >= VariableBanks::kIntCount) return nullptr;
  return &banks.Ints[target];
}

int32_t ReadOperand(ExpressionContext& context, char bank, int n) {
  VariableBanks& banks = context.Banks;
  switch (bank) {
    case 'V': return banks.V(n);
    case 'S': return banks.S(n);
    case 'G': return banks.G(n);
    case 'F': return TestBit(banks.F, n) ? 1 : 0;
    case 'E': return TestBit(banks.E, n) ? 1 : 0;
    case 'T': return TestBit(banks.T, n) ? 1 : 0;
    case 'P': {
      const int32_t* entry = IndirectEntry(banks, n);
      return entry ? *entry : 0;
    }
    default: return 0;
  }
}

// A flag takes 0 or 1; any other value leaves it as it is.
template <size_t Bits>
void AssignFlag(BitBank<Bits>& bank, int n, int32_t value) {
  if (value == 0) ClearBit(bank, n);
  else if (value == 1) SetBit(bank, n);
}

// One assignment of a normalised chain: bank letter, index, one separator character (normally
// '='), expression.
void AssignOne(ExpressionContext& context, std::string_view text) {
  if (text.empty()) return;
  const char bank = text[0];
  const size_t digits = IndexDigits(bank);
  if (digits == 0) return;  // not a bank letter: nothing to assign to
  const std::optional<int> index = ReadIndex(text, 1, digits);
  if (!index) return;  // an index that is not a number assigns nothing
  const size_t expressionStart = std::min(1 + digits + 1, text.size());
  const int32_t value = Evaluate(context, text.substr(expressionStart));

  VariableBanks& banks = context.Banks;
  const int n = *index;
  switch (bank) {
    case 'V': banks.V(n) = value; break;
    case 'S':
      banks.S(n) = value;
      if ((n == 0 || n == 28) && context.MenuVariablesChanged) context.MenuVariablesChanged();
      break;
    case 'G': banks.G(n) = value; break;
    case 'P':
      if (int32_t* entry = IndirectEntry(banks, n)) *entry = value;
      break;
    case 'F': AssignFlag(banks.F, n, value); break;
    case 'E': AssignFlag(banks.E, n, value); break;
    case 'T': AssignFlag(banks.T, n, value); break;
  }
}

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

int32_t Evaluate(ExpressionContext& context, std::string_view text) {
  text = UpToNul(text);
  int32_t accumulator = 0;
  Operator pending = Operator::kAdd;
  int32_t operand = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (IsDigit(c)) {
      operand = static_cast<int32_t>(static_cast<uint32_t>(operand) * 10u + uint32_t(c - '0'));
      ++i;
      continue;
    }
    if (EndsExpression(c)) break;

    auto startOperator = [&](Operator next, size_t length) {
      accumulator = Apply(pending, accumulator, operand);
      pending = next;
      operand = 0;
      i += length;
    };
    switch (c) {
      case '+': startOperator(Operator::kAdd, 1); continue;
      case '-': startOperator(Operator::kSubtract, 1); continue;
      case '*': startOperator(Operator::kMultiply, 1); continue;
      case '/': startOperator(Operator::kDivide, 1); continue;
      case '%': startOperator(Operator::kRemainder, 1); continue;
      case '_': {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (next == '&') startOperator(Operator::kAnd, 2);
        else if (next == '|') startOperator(Operator::kOr, 2);
        else if (next == 'X') startOperator(Operator::kXor, 2);
        else return 0;
        continue;
      }
      case 'R': {
        // Up to seven digits give the range; no digits is a range of 0, which yields 0.
        size_t end = i + 1;
        int32_t range = 0;
        while (end < text.size() && end - (i + 1) < 7 && IsDigit(text[end])) {
          range = range * 10 + (text[end] - '0');
          ++end;
        }
        const int32_t drawn = context.Random.Next(32768);
        operand = range == 0 ? 0 : drawn % range;
        i = end;
        continue;
      }
      default:
        break;
    }

    const size_t digits = IndexDigits(c);
    if (digits == 0) return 0;  // a blank, a lower-case letter, a parenthesis: not an expression
    const std::optional<int> index = ReadIndex(text, i + 1, digits);
    if (!index) return 0;  // an index that is not a number makes the expression worth 0
    operand = ReadOperand(context, c, *index);
    i += 1 + digits;
  }
  return Apply(pending, accumulator, operand);
}

void Assign(ExpressionContext& context, std::string_view text) {
  const std::string normalized = NormalizeExpression(text);
  std::string_view rest = normalized;
  for (;;) {
    AssignOne(context, rest);
    const size_t separator = rest.find(';');
    if (separator == std::string_view::npos) break;
    rest.remove_prefix(separator + 1);
  }
}

bool EvaluateCondition(ExpressionContext& context, std::string_view text) {
  constexpr size_t kMaxLength = 400;
  text = UpToNul(text);
  if (!text.empty() && text[0] == '(') text.remove_prefix(1);
  std::string condition;
  for (char c : text) {
    if (c == ')' || condition.size() >= kMaxLength) break;
    if (c != ' ') condition.push_back(UpperAscii(c));
  }

  const size_t size = condition.size();
  const std::string_view view = condition;
  auto at = [&](size_t p) { return p < size ? condition[p] : '\0'; };
  auto from = [&](size_t p) { return p < size ? view.substr(p) : std::string_view(); };
  // The first splitting character after position p (the character at p itself is skipped);
  // the end of the text when there is none.
  auto nextSplit = [&](size_t p) {
    for (size_t q = p + 1; q < size; ++q)
      if (SplitsCondition(condition[q])) return q;
    return size;
  };

  bool result = false;
  size_t p = 0;
  for (;;) {
    const int32_t left = Evaluate(context, from(p));
    p = nextSplit(p);
    const char op = at(p);
    const bool orEqual = at(p + 1) == '=';
    if (orEqual) ++p;
    const int32_t right = Evaluate(context, from(p + 1));
    p = nextSplit(p);

    switch (op) {
      case '!': result = left != right; break;
      case '<': result = orEqual ? left <= right : left < right; break;
      case '=': result = left == right; break;
      case '>': result = orEqual ? left >= right : left > right; break;
      default: break;  // no comparison: the previous result stands
    }

    const char joiner = at(p);
    ++p;
    if (joiner == '\0') return result;
    if (joiner == '&' && !result) return false;
    if (joiner == '|' && result) return true;
  }
}

std::string NormalizeExpression(std::string_view text) {
  text = UpToNul(text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(text[i]);
    if (IsLeadByte(b) && i + 1 < text.size()) {
      const uint8_t trail = static_cast<uint8_t>(text[i + 1]);
      if (!(b == 0x81 && trail == 0x40)) out.append(text.substr(i, 2));  // full-width space goes
      ++i;
      continue;
    }
    if (b == ' ' || b == '\t') continue;
    out.push_back(UpperAscii(static_cast<char>(b)));
  }
  return out;
}

std::string UpperCaseArgument(std::string_view text) {
  text = UpToNul(text);
  std::string out;
  out.reserve(text.size() + 2);
  for (char c : text) out.push_back(c == '\t' ? ' ' : UpperAscii(c));
  out.push_back('\0');
  out.push_back('\0');
  return out;
}

uint32_t Crc32Update(const uint8_t* data, size_t length, uint32_t start) {
  uint32_t c = start;
  for (size_t i = 0; i < length; ++i) c = kCrcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c;
}

}  // namespace glomix
