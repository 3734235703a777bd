// Both table-based rooks solvers, run on random boards, against a brute force over all
// placements and against each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/run_program.hpp"

namespace {

using Board = std::vector<std::vector<int>>;

Board random_board(std::mt19937& random, int n, int lowest, int highest) {
  std::uniform_int_distribution<int> value(lowest, highest);
  Board board(n, std::vector<int>(n));
  for (auto& row : board) {
    for (int& cell : row) cell = value(random);
  }
  return board;
}

// "ture.in": n on its own line, then one line per row.
std::string board_file(const Board& board) {
  std::string text = std::to_string(board.size()) + "\r\n";
  for (const auto& row : board) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c > 0) text += ' ';
      text += std::to_string(row[c]);
    }
    text += "\r\n";
  }
  return text;
}

// The value of every placement formed cell by cell: the cells that share a row or a column
// with a rook, each once, less the rooks' own cells. Never below 0.
std::int64_t brute_force(const Board& board) {
  const int n = static_cast<int>(board.size());
  std::int64_t best = 0;
  for (int first = 0; first < n * n; ++first) {
    for (int second = first + 1; second < n * n; ++second) {
      const int r1 = first / n, c1 = first % n, r2 = second / n, c2 = second % n;
      std::int64_t value = 0;
      for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
          const bool rook = (r == r1 && c == c1) || (r == r2 && c == c2);
          const bool attacked = r == r1 || r == r2 || c == c1 || c == c2;
          if (attacked && !rook) value += board[r][c];
        }
      }
      best = std::max(best, value);
    }
  }
  return best;
}

// The answer the solver wrote, after checking that it ended the line as it should:
// rooks_solver_1 writes bare digits, rooks_solver_2 puts CR LF after them.
std::string answer_of(const std::string& solver, const Board& board) {
  testsupport::TempDir dir;
  dir.write("ture.in", board_file(board));
  const testsupport::RunResult result = testsupport::run(dir, solver);
  EXPECT_EQ(result.status, 0) << solver << " stderr: " << result.err;
  std::string written = dir.read("ture.out").value_or("(no ture.out)");
  if (solver == "rooks_solver_2") {
    EXPECT_TRUE(written.ends_with("\r\n")) << testsupport::visible(written);
    written.resize(written.size() - std::min<std::size_t>(written.size(), 2));
  }
  return written;
}

void expect_brute_force_answer(std::mt19937& random, int boards, int lowest, int highest) {
  std::uniform_int_distribution<int> size(0, 12);
  for (int k = 0; k < boards; ++k) {
    const Board board = random_board(random, size(random), lowest, highest);
    SCOPED_TRACE("ture.in:\n" + board_file(board));
    const std::string expected = std::to_string(brute_force(board));
    EXPECT_EQ(answer_of("rooks_solver_1", board), expected);
    EXPECT_EQ(answer_of("rooks_solver_2", board), expected);
    if (testing::Test::HasFailure()) return;
  }
}

TEST(RooksSolvers12, CellsFrom0To999GiveTheBruteForceAnswer) {
  std::mt19937 random(1201);
  expect_brute_force_answer(random, 25, 0, 999);
}

// Here column scores fall far below -1000, and many placements are negative.
TEST(RooksSolvers12, Any16BitCellsGiveTheBruteForceAnswer) {
  std::mt19937 random(1202);
  expect_brute_force_answer(random, 25, -32768, 32767);
}

// Boards with every cell at one end of the 16-bit range.
TEST(RooksSolvers12, ExtremeCellsGiveTheBruteForceAnswer) {
  for (const int cell : {-32768, 32767}) {
    const Board board(12, std::vector<int>(12, cell));
    SCOPED_TRACE("every cell " + std::to_string(cell));
    const std::string expected = std::to_string(brute_force(board));
    EXPECT_EQ(answer_of("rooks_solver_1", board), expected);
    EXPECT_EQ(answer_of("rooks_solver_2", board), expected);
  }
}

TEST(RooksSolvers12, LargeBoardsOfSmallCellsAgree) {
  std::mt19937 random(1203);
  std::uniform_int_distribution<int> size(13, 100);
  for (int k = 0; k < 6; ++k) {
    const Board board = random_board(random, k == 0 ? 100 : size(random), 0, 255);
    SCOPED_TRACE("ture.in:\n" + board_file(board));
    const std::string first = answer_of("rooks_solver_1", board);
    EXPECT_NE(first, "0");
    EXPECT_EQ(answer_of("rooks_solver_2", board), first);
    if (HasFailure()) return;
  }
}

}  // namespace
