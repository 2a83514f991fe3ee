# Distribution reports: the statements and counts (no widgets) and the window.
add_library(quillory_reports_logic STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uIncidentsReport.cpp ${CMAKE_CURRENT_LIST_DIR}/uIncidentsReport.h
)
target_include_directories(quillory_reports_logic PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quillory_reports_logic PUBLIC quillory_db)

add_library(quillory_reports_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uIncidentsState.cpp ${CMAKE_CURRENT_LIST_DIR}/uIncidentsState.h
)
target_link_libraries(quillory_reports_ui PUBLIC quillory_reports_logic quillory_liverefresh_ui quillory_base
  Qt6::Widgets)
