# The project's folder tree and the path box that shows it in a drop-down;
# the incident editor uses the path box too.
add_library(quillory_foldertree STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uFolderTree.cpp ${CMAKE_CURRENT_LIST_DIR}/uFolderTree.h
  ${CMAKE_CURRENT_LIST_DIR}/uFolderPathBox.cpp ${CMAKE_CURRENT_LIST_DIR}/uFolderPathBox.h)
target_include_directories(quillory_foldertree PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quillory_foldertree PUBLIC quillory_db Qt6::Widgets)
