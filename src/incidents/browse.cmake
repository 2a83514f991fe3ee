# The project's folder tree and the path box that shows it in a drop-down;
# the incident editor uses the path box too.
add_library(quillory_foldertree STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uFolderTree.cpp ${CMAKE_CURRENT_LIST_DIR}/uFolderTree.h
  ${CMAKE_CURRENT_LIST_DIR}/uFolderPathBox.cpp ${CMAKE_CURRENT_LIST_DIR}/uFolderPathBox.h)
target_include_directories(quillory_foldertree PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quillory_foldertree PUBLIC quillory_db Qt6::Widgets)

# The project tree browser and the folder dialog.
add_library(quillory_browse STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uFolder.cpp ${CMAKE_CURRENT_LIST_DIR}/uFolder.h
  ${CMAKE_CURRENT_LIST_DIR}/uBrowse.cpp ${CMAKE_CURRENT_LIST_DIR}/uBrowse.h)
target_include_directories(quillory_browse PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quillory_browse PUBLIC quillory_foldertree quillory_incidentlistview
  quillory_workspace quillory_appui)
