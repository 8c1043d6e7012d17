#include "script/expressions.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace glomix {
namespace {

class ExpressionTest : public ::testing::Test {
 protected:
  ExpressionTest() {
    random.Seed(12345);
    // A few values every table below can lean on.
    banks.V(1) = 7;
    banks.V(10) = -1;
    banks.V(11) = INT_MIN;
    banks.V(12) = 2026;  // P012 is S026
    banks.V(13) = 3010;  // P013 points past the table
    banks.V(14) = -1;    // so does P014
    banks.S(26) = 3;
    banks.G(3) = 9;
    SetBit(banks.F, 5);
    SetBit(banks.E, 6);
    SetBit(banks.T, 1234);
  }

  int32_t Eval(std::string_view text) { return Evaluate(context, text); }

  VariableBanks banks;
  RandomGenerator random;
  int menuRefreshes = 0;
  ExpressionContext context{banks, random, [this] { ++menuRefreshes; }};
};

TEST_F(ExpressionTest, EvaluatesLeftToRightWithoutPrecedence) {
  struct Case {
    const char* text;
    int32_t expected;
  } cases[] = {
      {"2+3*4", 20},
      {"3-5", -2},
      {"-7", -7},
      {"10-2-3", 5},
      {"-7/2", -3},  // truncates towards zero
      {"-7%2", -1},  // remainder takes the dividend's sign
      {"7/0", 0},
      {"7%0", 0},
      {"7/0+5", 5},
      {"12_&10", 8},
      {"12_|3", 15},
      {"12_X10", 6},
      {"1+1_&2", 2},  // (1+1) and 2
      {"V001*10+2", 72},
      {"S026", 3},
      {"G3", 9},
      {"F005+F006", 1},
      {"E006", 1},
      {"E005", 0},
      {"T1234", 1},
      {"T0042", 0},
      {"P012", 3},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.text), c.expected) << c.text;
}

TEST_F(ExpressionTest, ArithmeticWrapsAt32Bits) {
  struct Case {
    const char* text;
    int32_t expected;
  } cases[] = {
      {"2147483647+1", INT_MIN},
      {"2147483648", INT_MIN},  // digits wrap too
      {"65536*65536", 0},
      {"0-2147483647-2", INT_MAX},
      {"V011/V010", INT_MIN},  // INT_MIN / -1 does not trap
      {"V011%V010", 0},
      {"V011-1", INT_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.text), c.expected) << c.text;
}

TEST_F(ExpressionTest, TerminatorsEndTheExpressionAndOtherCharactersVoidIt) {
  struct Case {
    const char* text;
    int32_t expected;
  } cases[] = {
      // Each of these ends the scan.
      {"5=3", 5}, {"5!3", 5}, {"5&3", 5}, {"5,3", 5}, {"5;3", 5},
      {"5<3", 5}, {"5>3", 5}, {"5]3", 5}, {"5|3", 5},
      // Anything outside the language makes the whole expression 0.
      {"5 + 1", 0}, {"v001", 0}, {"(5)", 0}, {"5_A", 0}, {"5_", 0}, {"X1", 0},
      {"5+\x82\x50", 0},
      // Indices that are not numbers: too few digits, or non-digits.
      {"V12", 0}, {"V12+1", 0}, {"V0A1+5", 0}, {"T123", 0}, {"G", 0}, {"GA", 0}, {"S-01", 0},
      // P whose V[n] lies outside the integer table.
      {"P013", 0}, {"P014+4", 4},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.text), c.expected) << c.text;
  // A NUL ends the text even inside a longer view.
  EXPECT_EQ(Eval(std::string_view("4\0" "+5", 4)), 4);
}

TEST_F(ExpressionTest, RandomOperandDrawsFromTheGenerator) {
  RandomGenerator reference;
  reference.Seed(12345);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Eval("R6"), reference.Next(32768) % 6);
  EXPECT_EQ(Eval("R1000+1"), reference.Next(32768) % 1000 + 1);
  // R0 and a bare R yield 0, still drawing a number.
  EXPECT_EQ(Eval("R0"), 0);
  EXPECT_EQ(Eval("R"), 0);
  reference.Next(0);
  reference.Next(0);
  EXPECT_EQ(random.SeedValue(), reference.SeedValue());
}

TEST_F(ExpressionTest, AssignmentsWriteTheirBank) {
  struct Case {
    const char* assignment;
    const char* readBack;
    int32_t expected;
  } cases[] = {
      {"V001=2+3*4", "V001", 20},
      {"V001=3-5", "V001", -2},
      {"V001+=5", "V001", 0},  // the expression starts at '=' and ends there
      {"V001=7/0", "V001", 0},
      {"V001=7%0", "V001", 0},
      {"V001=V001+1", "V001", 8},
      {"v001 = 5", "V001", 5},
      {"v001\t=\t6", "V001", 6},
      {"v001\x81\x40=\x81\x40" "9", "V001", 9},
      {"s026=4", "S026", 4},
      {"g3=12", "G3", 12},
      {"V999=1", "V999", 1},
      {"P012=8", "S026", 8},  // V012 holds 2026
      {"t0042=1", "T0042", 1},
      {"T1234=0", "T1234", 0},
      {"F005=0", "F005", 0},
      {"f010=1", "F010", 1},
      {"E007=1", "E007", 1},
      // Flags take 0 and 1 only.
      {"F005=2", "F005", 1},
      {"F006=2", "F006", 0},
      {"E006=2", "E006", 1},
      {"E005=2", "E005", 0},
      {"T1234=-1", "T1234", 1},
  };
  for (const Case& c : cases) {
    VariableBanks saved = banks;
    Assign(context, c.assignment);
    EXPECT_EQ(Eval(c.readBack), c.expected) << c.assignment;
    banks = saved;
  }
}

TEST_F(ExpressionTest, BadTargetsAssignNothing) {
  const char* assignments[] = {
      "V1=5", "VA01=5", "V01", "T12=1", "GX=1", "X001=5", "=5", "", "P013=5", "P014=5", "1234",
  };
  for (const char* assignment : assignments) {
    const VariableBanks saved = banks;
    Assign(context, assignment);
    EXPECT_EQ(banks.Ints, saved.Ints) << assignment;
    EXPECT_EQ(banks.F.bytes, saved.F.bytes) << assignment;
    EXPECT_EQ(banks.E.bytes, saved.E.bytes) << assignment;
    EXPECT_EQ(banks.T.bytes, saved.T.bytes) << assignment;
  }
  // A target with its index but no expression takes 0.
  Assign(context, "V001");
  EXPECT_EQ(banks.V(1), 0);
}

TEST_F(ExpressionTest, ChainsRunEachAssignmentInTurn) {
  Assign(context, "V001=5;F010=1;V002=V001*2");
  EXPECT_EQ(banks.V(1), 5);
  EXPECT_TRUE(TestBit(banks.F, 10));
  EXPECT_EQ(banks.V(2), 10);

  // A bad link is skipped and the chain goes on; empty links and a trailing ';' do nothing.
  Assign(context, "V003=1;V4=2;;v005 = V003+1;");
  EXPECT_EQ(banks.V(3), 1);
  EXPECT_EQ(banks.V(4), 0);
  EXPECT_EQ(banks.V(5), 2);
}

TEST_F(ExpressionTest, WritingS000OrS028RefreshesTheMenus) {
  struct Case {
    const char* assignment;
    int refreshes;
  } cases[] = {
      {"S000=1", 1}, {"S028=0", 1}, {"S000=1;S028=1", 2}, {"S001=1", 0}, {"V000=1", 0}, {"S0=1", 0},
  };
  for (const Case& c : cases) {
    menuRefreshes = 0;
    Assign(context, c.assignment);
    EXPECT_EQ(menuRefreshes, c.refreshes) << c.assignment;
  }
  ExpressionContext withoutMenus{banks, random, {}};
  Assign(withoutMenus, "S000=2");
  EXPECT_EQ(banks.S(0), 2);
}

TEST_F(ExpressionTest, ConditionsCompareAndJoinLeftToRight) {
  banks.V(1) = 1;
  banks.V(2) = 2;
  banks.V(3) = 3;
  struct Case {
    const char* condition;
    bool expected;
  } cases[] = {
      {"V001=1", true}, {"V001=2", false}, {"V001==1", true},
      {"V001!2", true}, {"V001!=1", false},
      {"V001<2", true}, {"V001<1", false}, {"V001<=1", true}, {"V001<=0", false},
      {"V001>0", true}, {"V001>1", false}, {"V001>=1", true}, {"V001>=2", false},
      {"V002*2=4", true}, {"4=V002+2", true},
      {"v001 = 1", true},
      {"(V001=1)", true},
      {"(V001=1)&V002=5", true},  // the condition ends at ')'
      {"V001=1&V002=2", true}, {"V001=1&V002=3", false},
      {"V001=2|V002=2", true}, {"V001=2|V002=3", false},
      // No precedence: & stops at the first false, | at the first true.
      {"V001=9&V002=2|V003=3", false},
      {"V001=1|V002=9&V003=9", true},
      {"V001=9|V002=2&V003=3", true},
      // Without a comparison the previous result stands (false at the start).
      {"F001", false}, {"5", false}, {"V001=1&F001", true}, {"V001=2|5", false},
      {"V001=1,", true},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(EvaluateCondition(context, c.condition), c.expected) << c.condition;
}

TEST(BitRoutines, KeepBitsLeastSignificantFirstAndIgnoreNumbersOutside) {
  BitBank<1024> bank;
  SetBit(bank, 9);
  EXPECT_EQ(bank.bytes[1], 0x02);
  EXPECT_TRUE(TestBit(bank, 9));
  ClearBit(bank, 9);
  EXPECT_FALSE(TestBit(bank, 9));

  const auto before = bank.bytes;
  SetBit(bank, 1024);
  SetBit(bank, -1);
  EXPECT_EQ(bank.bytes, before);
  EXPECT_FALSE(TestBit(bank, 1024));
  EXPECT_FALSE(TestBit(bank, -1));
}

TEST(NormalizeExpression, UpperCasesAndDropsBlanksKeepingTwoByteCharacters) {
  struct Case {
    std::string_view text;
    std::string expected;
  } cases[] = {
      {"v001 = 1", "V001=1"},
      {"a\tb", "AB"},
      {"v\x81\x40" "1", "V1"},      // full-width space
      {"\x83\x61", "\x83\x61"},     // trail byte in the a-z range stays as it is
      {"\x81\x81\x40", "\x81\x81\x40"},  // 0x81 0x40 straddling two characters is not a space
      {"x\x81", "X\x81"},           // a lead byte at the very end stays
      {std::string_view("v1\0v2", 5), "V1"},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeExpression(c.text), c.expected) << c.text;
}

TEST(UpperCaseArgument, UpperCasesBytewiseTabsToBlanksAndEndsWithTwoNuls) {
  EXPECT_EQ(UpperCaseArgument("ab\tc, d"), std::string("AB C, D\0\0", 9));
  EXPECT_EQ(UpperCaseArgument("\x83\x61"), std::string("\x83\x41\0\0", 4));
  EXPECT_EQ(UpperCaseArgument(""), std::string("\0\0", 2));
}

TEST(Crc32Update, MatchesTheStandardCrcWithoutFinalInversion) {
  auto crc = [](std::string_view s, uint32_t start) {
    return Crc32Update(reinterpret_cast<const uint8_t*>(s.data()), s.size(), start);
  };
  // The standard check value of "123456789" is 0xCBF43926 after the final inversion.
  EXPECT_EQ(crc("123456789", 0xFFFFFFFFu), 0x340BC6D9u);
  EXPECT_EQ(~crc("123456789", 0xFFFFFFFFu), 0xCBF43926u);
  EXPECT_EQ(~crc("The quick brown fox jumps over the lazy dog", 0xFFFFFFFFu), 0x414FA339u);
  EXPECT_EQ(crc("", 0x12345678u), 0x12345678u);
  // Sections fed one after another give the CRC of the whole.
  EXPECT_EQ(crc("56789", crc("1234", 0xFFFFFFFFu)), 0x340BC6D9u);
}

}  // namespace
}  // namespace glomix
