# The query format: criterion fragments, criteria text and statement, the
# names shown for their ids, and the saved queries' writes. No widgets, so the
# unit tests link it alone.
add_library(quillory_queries_logic STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uQueryCriteria.cpp ${CMAKE_CURRENT_LIST_DIR}/uQueryCriteria.h
  ${CMAKE_CURRENT_LIST_DIR}/uQueryNames.cpp ${CMAKE_CURRENT_LIST_DIR}/uQueryNames.h
  ${CMAKE_CURRENT_LIST_DIR}/uQueryStore.cpp ${CMAKE_CURRENT_LIST_DIR}/uQueryStore.h)
target_include_directories(quillory_queries_logic PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quillory_queries_logic PUBLIC quillory_db)

# The query builder, the save-query and the saved-queries dialogs; the
# builder's folder page uses the editor's path box.
add_library(quillory_queries_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uNewQuery.cpp ${CMAKE_CURRENT_LIST_DIR}/uNewQuery.h
  ${CMAKE_CURRENT_LIST_DIR}/uSaveQuery.cpp ${CMAKE_CURRENT_LIST_DIR}/uSaveQuery.h
  ${CMAKE_CURRENT_LIST_DIR}/uSavedQueries.cpp ${CMAKE_CURRENT_LIST_DIR}/uSavedQueries.h)
target_link_libraries(quillory_queries_ui PUBLIC quillory_queries_logic quillory_foldertree_ui
  quillory_widgets_ui)
