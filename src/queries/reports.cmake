# Distribution reports: the statements and counts (no widgets) and the window.
add_library(quillory_reportlogic STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uIncidentsReport.cpp ${CMAKE_CURRENT_LIST_DIR}/uIncidentsReport.h
)
target_include_directories(quillory_reportlogic PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quillory_reportlogic PUBLIC quillory_db)

add_library(quillory_reports STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uIncidentsState.cpp ${CMAKE_CURRENT_LIST_DIR}/uIncidentsState.h
)
target_link_libraries(quillory_reports PUBLIC quillory_reportlogic quillory_core Qt6::Widgets)
