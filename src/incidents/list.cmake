# The incidents list: its model (no widgets; tests check it with the model
# tester) and its window.
add_library(quillory_incidentsmodel STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uIncidentsModel.cpp ${CMAKE_CURRENT_LIST_DIR}/uIncidentsModel.h
)
target_include_directories(quillory_incidentsmodel PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quillory_incidentsmodel PUBLIC quillory_incidentformat quillory_export
  Qt6::Gui)

add_library(quillory_incidentslist STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uIncidentsList.cpp ${CMAKE_CURRENT_LIST_DIR}/uIncidentsList.h
)
target_link_libraries(quillory_incidentslist PUBLIC quillory_incidentsmodel quillory_workspace
  quillory_export_ui Qt6::Widgets)
