// star_solver against a brute force that tests every apex of the apex region, both directions
// and every side on its own, on random small grids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/run_program.hpp"

namespace {

using Grid = std::vector<std::string>;  // the rows as the program should hold them

bool is_free(const Grid& grid, int r, int c) {
  const int n = static_cast<int>(grid.size());
  if (r < 1 || r > n) return false;
  const std::string& row = grid[r - 1];
  return c >= 1 && c <= static_cast<int>(row.size()) && row[c - 1] == '-';
}

// Every position of the triangle of side k with apex (r, c), rows at distance t = 0 .. k - 1
// below (step +1) or above (step -1) the apex, covering columns c - t to c + t.
bool triangle_is_free(const Grid& grid, int r, int c, int step, int k) {
  for (int t = 0; t < k; ++t) {
    for (int column = c - t; column <= c + t; ++column) {
      if (!is_free(grid, r + step * t, column)) return false;
    }
  }
  return true;
}

int brute_force_answer(const Grid& grid, int n) {
  int best = 0;
  for (int r = 1; r <= n; ++r) {
    for (int c = r; c <= 2 * n - r; ++c) {
      for (const int step : {+1, -1}) {
        for (int k = 1; k <= n + 1; ++k) {
          if (triangle_is_free(grid, r, c, step, k)) best = std::max(best, k);
        }
      }
    }
  }
  return best * best;
}

// A row of random length made of "-", blanks and other bytes; CR (the line end) and Ctrl-Z
// (the end of the text) are left out, since they would end the row early.
std::string random_row(std::mt19937& random, int n) {
  std::uniform_int_distribution<int> length(0, 2 * n + 2);
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_int_distribution<int> byte(1, 255);
  std::string row(static_cast<std::size_t>(length(random)), '-');
  for (char& position : row) {
    const int k = kind(random);
    if (k == 0) {
      position = ' ';
    } else if (k == 1) {
      int other = byte(random);
      while (other == '\r' || other == 26 || other == '-') other = byte(random);
      position = static_cast<char>(other);
    }
  }
  return row;
}

TEST(StarSolver, EqualsBruteForceOnRandomGrids) {
  std::mt19937 random(4242);
  std::uniform_int_distribution<int> any_n(1, 8);
  std::uniform_int_distribution<int> chance(0, 9);
  for (int trial = 0; trial < 200; ++trial) {
    const int n = any_n(random);
    // Now and then the file ends early: the rows it does not hold are empty.
    const int given = chance(random) == 0 ? n / 2 : n;
    Grid grid(static_cast<std::size_t>(n));
    std::string input = std::to_string(n) + "\r\n";
    for (int r = 0; r < given; ++r) {
      grid[r] = random_row(random, n);
      input += grid[r] + "\r\n";
    }
    testsupport::TempDir dir;
    dir.write("stea.in", input);
    const testsupport::RunResult result = testsupport::run(dir, "star_solver");
    ASSERT_EQ(result.status, 0) << testsupport::visible(input);
    ASSERT_EQ(dir.read("stea.out"), std::to_string(brute_force_answer(grid, n)) + "\r\n")
        << testsupport::visible(input);
  }
}

// Only the first 255 bytes of a line form a row. Row 1 frees column 199 alone, row r (2 to
// 58) the columns 200 - r to 198 + r: the up triangle from (1, 199) needs column 256 in row
// 58, which the row does not hold, so it ends at side 57, as do those from (r, 200 - r).
TEST(StarSolver, PositionsBeyondTheRowLimitAreNotFree) {
  Grid grid(100);
  std::string input = "100\r\n" + std::string(198, ' ') + "-\r\n";
  grid[0] = std::string(198, ' ') + "-";
  for (int r = 2; r <= 58; ++r) {
    const std::string line = std::string(199 - r, ' ') + std::string(2 * r - 1, '-');
    input += line + "\r\n";
    grid[r - 1] = line.substr(0, 255);
  }
  ASSERT_EQ(brute_force_answer(grid, 100), 57 * 57);
  testsupport::TempDir dir;
  dir.write("stea.in", input);
  ASSERT_EQ(testsupport::run(dir, "star_solver").status, 0);
  EXPECT_EQ(dir.read("stea.out"), "3249\r\n");
}

}  // namespace
