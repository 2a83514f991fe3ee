# The model of every incident list, the browser's and the incidents list's,
# and the sorted, filtered view of it (no widgets; tests check them with the
# model tester), and the setup of the views that show them.
add_library(quillory_incidentsmodel STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uIncidentsModel.cpp ${CMAKE_CURRENT_LIST_DIR}/uIncidentsModel.h
  ${CMAKE_CURRENT_LIST_DIR}/uIncidentsProxyModel.cpp ${CMAKE_CURRENT_LIST_DIR}/uIncidentsProxyModel.h
)
target_include_directories(quillory_incidentsmodel PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quillory_incidentsmodel PUBLIC quillory_incidentrecord quillory_export
  Qt6::Gui)

add_library(quillory_incidentlistview STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uIncidentListView.cpp ${CMAKE_CURRENT_LIST_DIR}/uIncidentListView.h
  ${CMAKE_CURRENT_LIST_DIR}/uQuickFilter.cpp ${CMAKE_CURRENT_LIST_DIR}/uQuickFilter.h
)
target_link_libraries(quillory_incidentlistview PUBLIC quillory_incidentsmodel Qt6::Widgets)

# The incidents list window.
add_library(quillory_incidentslist STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uIncidentsList.cpp ${CMAKE_CURRENT_LIST_DIR}/uIncidentsList.h
)
target_link_libraries(quillory_incidentslist PUBLIC quillory_incidentlistview quillory_workspace
  quillory_export_ui Qt6::Widgets)
