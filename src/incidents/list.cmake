# The model of every incident list, the browser's and the incidents list's
# (no widgets; tests check it with the model tester), and the setup of the
# views that show it.
add_library(quillory_incidentsmodel STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uIncidentsModel.cpp ${CMAKE_CURRENT_LIST_DIR}/uIncidentsModel.h
)
target_include_directories(quillory_incidentsmodel PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quillory_incidentsmodel PUBLIC quillory_incidentrecord quillory_export
  Qt6::Gui)

add_library(quillory_incidentlistview STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uIncidentListView.cpp ${CMAKE_CURRENT_LIST_DIR}/uIncidentListView.h
)
target_link_libraries(quillory_incidentlistview PUBLIC quillory_incidentsmodel Qt6::Widgets)

# The incidents list window.
add_library(quillory_incidentslist STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uIncidentsList.cpp ${CMAKE_CURRENT_LIST_DIR}/uIncidentsList.h
)
target_link_libraries(quillory_incidentslist PUBLIC quillory_incidentlistview quillory_workspace
  quillory_export_ui Qt6::Widgets)
