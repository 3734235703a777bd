// Random rooks boards for the tests, the "ture.in" that holds one, and a brute force over all
// placements that gives the answer independently of every solver's method.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace rooks_boards {

using Board = std::vector<std::vector<int>>;

inline Board random_board(std::mt19937& random, int n, int lowest, int highest) {
  std::uniform_int_distribution<int> value(lowest, highest);
  Board board(n, std::vector<int>(n));
  for (auto& row : board) {
    for (int& cell : row) cell = value(random);
  }
  return board;
}

// "ture.in": n on its own line, then one line per row.
inline std::string board_file(const Board& board) {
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
inline std::int64_t brute_force(const Board& board) {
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

}  // namespace rooks_boards
