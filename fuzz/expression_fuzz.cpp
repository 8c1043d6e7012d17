// Script expressions from arbitrary bytes: the same text as a value, as an assignment chain and as
// a condition, plus the two text preparations and the CRC.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "script/expressions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  glomix::VariableBanks banks;
  // Spread V so that P references land inside the table, in the S bank and outside it.
  for (int n = 0; n < 1000; ++n) banks.V(n) = n * 11 - 100;
  glomix::RandomGenerator random;
  random.Seed(size);
  int refreshes = 0;
  glomix::ExpressionContext context{banks, random, [&] { ++refreshes; }};

  glomix::Evaluate(context, text);
  glomix::EvaluateCondition(context, text);
  glomix::Assign(context, text);
  const std::string normalized = glomix::NormalizeExpression(text);
  glomix::Evaluate(context, normalized);
  glomix::EvaluateCondition(context, normalized);

  const size_t untilNul = text.find('\0') == std::string_view::npos ? size : text.find('\0');
  if (normalized.size() > untilNul) std::abort();
  if (glomix::UpperCaseArgument(text).size() != untilNul + 2) std::abort();

  // Feeding the bytes in two pieces gives the CRC of the whole.
  const size_t half = size / 2;
  const uint32_t whole = glomix::Crc32Update(data, size, 0xFFFFFFFFu);
  const uint32_t pieces = glomix::Crc32Update(data + half, size - half, glomix::Crc32Update(data, half, 0xFFFFFFFFu));
  if (whole != pieces) std::abort();
  return 0;
}
