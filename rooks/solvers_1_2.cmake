# rooks_solver_1 reads and writes by its own rules and so stands apart from the text layer;
# rooks_solver_2 uses it. Both run the searches of search.hpp.
add_executable(rooks_solver_1 ${CMAKE_CURRENT_LIST_DIR}/rooks_solver_1.cpp)
target_include_directories(rooks_solver_1 PRIVATE ${CMAKE_SOURCE_DIR})

add_executable(rooks_solver_2 ${CMAKE_CURRENT_LIST_DIR}/rooks_solver_2.cpp)
target_link_libraries(rooks_solver_2 PRIVATE dos_text)
