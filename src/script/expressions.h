#pragma once
// The expression language of scripts: assignment lines ("!V001=5;F010=1"), conditions
// ("V001=1&F002=1"), the inline "?" tag and computed jumps, plus the CRC-32 the system data file
// uses.
//
// Expressions run strictly left to right with no precedence: 2+3*4 is 20. Operands are bank
// references (V001, S026, F100, E005, T0042, G3, P012 = the integer entry whose number is in V012,
// R6 = a random number modulo 6) and decimal numbers. Every function here takes the text up to
// its first NUL or the end of the view, whichever comes first, and never reads beyond it. Errors
// are silent: a bad expression is worth 0, a bad assignment assigns nothing.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/random.h"
#include "script/variable_banks.h"

namespace glomix {

// What an expression can touch.
struct ExpressionContext {
  VariableBanks& Banks;
  RandomGenerator& Random;
  // Called after a script assigns S000 (save/load permission) or S028 (window hiding and saving
  // allowed): the menus follow those two. May be empty.
  std::function<void()> MenuVariablesChanged;
};

// The value of the expression at the start of text; it ends at NUL ! & , ; < = > ] | or the end
// of the text. Anything else that is not part of the language makes the whole expression 0.
int32_t Evaluate(ExpressionContext& context, std::string_view text);

// Runs one assignment or a chain of them separated by ';' ("V001=5;F010=1;V002=V001*2").
// The text is normalised first, so lower-case bank letters and blanks are allowed.
void Assign(ExpressionContext& context, std::string_view text);

// A condition: comparisons (< <= = ! > >=) joined by & and |, read left to right; & stops at the
// first false and | at the first true. One leading '(' is skipped and the text ends at ')'.
bool EvaluateCondition(ExpressionContext& context, std::string_view text);

// Upper-cases a-z and removes ASCII blanks, tabs and the two-byte full-width space (0x81 0x40).
// Two-byte characters are kept whole.
std::string NormalizeExpression(std::string_view text);

// The lighter preparation of the command ptset's fields: a-z upper-cased byte by byte, tabs become
// blanks, and the copy ends with two NUL bytes (part of the returned string).
std::string UpperCaseArgument(std::string_view text);

// Reflected CRC-32 (polynomial 0xEDB88320), one byte at a time from `start`, without the final
// inversion: the standard CRC-32 of data is ~Crc32Update(data, length, 0xFFFFFFFF).
uint32_t Crc32Update(const uint8_t* data, size_t length, uint32_t start);

}  // namespace glomix
