// rooks_checker reads the answer as each rooks solver writes it: rooks_solver_1 writes the
// digits alone, rooks_solver_2 ends them with CR LF. Either one can be the expected answer and
// the other the contestant's output.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.hpp"

namespace {

const std::string board = "3\r\n9 0 0\r\n0 0 0\r\n0 0 9\r\n";

std::string answer_of(const char* solver) {
  testsupport::TempDir dir;
  dir.write("ture.in", board);
  const testsupport::RunResult result = testsupport::run(dir, solver);
  EXPECT_EQ(result.status, 0) << solver;
  return dir.read("ture.out").value_or("(no ture.out)");
}

void expect_graded_right(const std::string& expected, const std::string& output) {
  testsupport::TempDir dir;
  dir.write("ture.ok", expected);
  dir.write("ture.out", output);
  const testsupport::RunResult result = testsupport::run(dir, "rooks_checker", {"a", "3"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(testsupport::visible(result.out), "Test 3 OK!!! 10 puncte\\r\\n")
      << "ture.ok " << testsupport::visible(expected) << ", ture.out "
      << testsupport::visible(output);
  EXPECT_EQ(dir.read("PUNCTAJ.TXT").value_or(""), "10 3\r\n");
}

TEST(RooksSolverAnswers, GradedTheSameWithAndWithoutLineEnd) {
  const std::string digits_alone = answer_of("rooks_solver_1");
  const std::string with_line_end = answer_of("rooks_solver_2");
  // The two forms this test is about.
  ASSERT_EQ(testsupport::visible(digits_alone), "18");
  ASSERT_EQ(testsupport::visible(with_line_end), "18\\r\\n");
  expect_graded_right(digits_alone, with_line_end);
  expect_graded_right(with_line_end, digits_alone);
}

}  // namespace
