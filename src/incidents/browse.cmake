# The project's folder tree and the path box that shows it in a drop-down;
# the incident editor uses the path box too.
add_library(quillory_foldertree_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uFolderTree.cpp ${CMAKE_CURRENT_LIST_DIR}/uFolderTree.h
  ${CMAKE_CURRENT_LIST_DIR}/uFolderPathBox.cpp ${CMAKE_CURRENT_LIST_DIR}/uFolderPathBox.h)
target_include_directories(quillory_foldertree_ui PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quillory_foldertree_ui PUBLIC quillory_db Qt6::Widgets)

# The project tree browser and the folder dialog.
add_library(quillory_browse_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uFolder.cpp ${CMAKE_CURRENT_LIST_DIR}/uFolder.h
  ${CMAKE_CURRENT_LIST_DIR}/uBrowse.cpp ${CMAKE_CURRENT_LIST_DIR}/uBrowse.h)
target_include_directories(quillory_browse_ui PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quillory_browse_ui PUBLIC quillory_foldertree_ui quillory_incidentlistview_ui
  quillory_workspace_ui quillory_widgets_ui)
