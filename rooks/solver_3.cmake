# rooks_solver_3 over its board and pair search; the library is also what the tests and the
# benchmark build on.
add_library(rooks3_pairs STATIC ${CMAKE_CURRENT_LIST_DIR}/solver3_board.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/solver3_search.cpp)
target_include_directories(rooks3_pairs PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(rooks3_pairs PUBLIC dos_text)

add_executable(rooks_solver_3 ${CMAKE_CURRENT_LIST_DIR}/rooks_solver_3.cpp)
target_link_libraries(rooks_solver_3 PRIVATE rooks3_pairs)

# The search costs some 2 * n^5 additions; left unoptimised in a debug build it takes half a
# minute on the largest board, so it keeps a light optimisation there (the sanitizers still
# check it).
target_compile_options(rooks3_pairs PRIVATE $<$<CONFIG:Debug>:-O1>)
