# The model of every incident list, the browser's and the incidents list's,
# and the sorted, filtered view of it (no widgets; tests check them with the
# model tester), and the setup of the views that show them.
add_library(quillory_incidentsmodel_logic STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uIncidentsModel.cpp ${CMAKE_CURRENT_LIST_DIR}/uIncidentsModel.h
  ${CMAKE_CURRENT_LIST_DIR}/uIncidentsProxyModel.cpp ${CMAKE_CURRENT_LIST_DIR}/uIncidentsProxyModel.h
  ${CMAKE_CURRENT_LIST_DIR}/uIncidentsLoader.cpp ${CMAKE_CURRENT_LIST_DIR}/uIncidentsLoader.h
)
target_include_directories(quillory_incidentsmodel_logic PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quillory_incidentsmodel_logic PUBLIC quillory_incidentrecord_logic quillory_export_logic
  Qt6::Gui)

# When and how a window refreshes what other copies of the program changed.
add_library(quillory_liverefresh_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uLiveRefresh.cpp ${CMAKE_CURRENT_LIST_DIR}/uLiveRefresh.h)
target_include_directories(quillory_liverefresh_ui PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quillory_liverefresh_ui PUBLIC quillory_widgets_ui quillory_db Qt6::Widgets)

# The columns of every list kept between showings, and the editor's history
# list that keeps them too.
add_library(quillory_listcolumns_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uColumnState.cpp ${CMAKE_CURRENT_LIST_DIR}/uColumnState.h
  ${CMAKE_CURRENT_LIST_DIR}/uHistoryList.cpp ${CMAKE_CURRENT_LIST_DIR}/uHistoryList.h
)
target_include_directories(quillory_listcolumns_ui PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quillory_listcolumns_ui PUBLIC quillory_incidentrecord_logic quillory_base
  Qt6::Widgets)

add_library(quillory_incidentlistview_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uIncidentListView.cpp ${CMAKE_CURRENT_LIST_DIR}/uIncidentListView.h
  ${CMAKE_CURRENT_LIST_DIR}/uQuickFilter.cpp ${CMAKE_CURRENT_LIST_DIR}/uQuickFilter.h
  ${CMAKE_CURRENT_LIST_DIR}/uIncidentDelete.cpp ${CMAKE_CURRENT_LIST_DIR}/uIncidentDelete.h
)
target_link_libraries(quillory_incidentlistview_ui PUBLIC quillory_incidentsmodel_logic
  quillory_liverefresh_ui quillory_listcolumns_ui quillory_foldertree_ui quillory_widgets_ui
  Qt6::Widgets)

# The incidents list window.
add_library(quillory_incidentslist_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uIncidentsList.cpp ${CMAKE_CURRENT_LIST_DIR}/uIncidentsList.h
)
target_link_libraries(quillory_incidentslist_ui PUBLIC quillory_incidentlistview_ui quillory_workspace_ui
  quillory_export_ui Qt6::Widgets)
