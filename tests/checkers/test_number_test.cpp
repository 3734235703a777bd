// The test number that a second argument gives, under the two rules of the checkers.
#include <gtest/gtest.h>

#include <optional>

#include "checkers/harness.hpp"

namespace {

using checker::test_number_from;
using checker::TestNumberRule;

struct Conversion {
  const char* argument;
  std::optional<std::int16_t> first_character;  // rooks_checker and clock_checker
  std::optional<std::int16_t> whole_argument;   // star_checker
};

constexpr std::optional<std::int16_t> none = std::nullopt;

const Conversion conversions[] = {
    {"", none, none},
    {"0", 0, 0},
    {"9", 9, 9},
    {"12", 1, 12},
    {"7x", 7, none},
    {"x7", none, none},
    {"-3", none, -3},
    {"+5", none, 5},
    {"+", none, none},
    {"-", none, none},
    {"$", none, none},
    // The low 16 bits of the value, taken as signed.
    {"70000", 7, 4464},
    {"32767", 3, 32767},
    {"32768", 3, -32768},
    {"-32768", none, -32768},
    {"65536", 6, 0},
    {"2147483647", 2, -1},
    {"-2147483648", none, 0},
    // Outside the signed 32-bit range: no number at all.
    {"2147483648", 2, none},
    {"$A", none, 10},
    {"$a", none, 10},
    {"$FFFFFFFF", none, -1},
    {"$100000000", none, none},
    {"-$A", none, -10},
    {"$G", none, none},
    {"1.5", 1, none},
};

TEST(TestNumber, FromSecondArgument) {
  for (const Conversion& c : conversions) {
    EXPECT_EQ(test_number_from(c.argument, TestNumberRule::first_character), c.first_character)
        << "first character of \"" << c.argument << "\"";
    EXPECT_EQ(test_number_from(c.argument, TestNumberRule::whole_argument), c.whole_argument)
        << "whole of \"" << c.argument << "\"";
  }
}

}  // namespace
