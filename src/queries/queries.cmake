# The query format: criterion fragments, criteria text and statement. No
# widgets, so the unit tests link it alone.
add_library(quillory_querycriteria STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uQueryCriteria.cpp ${CMAKE_CURRENT_LIST_DIR}/uQueryCriteria.h)
target_include_directories(quillory_querycriteria PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quillory_querycriteria PUBLIC quillory_db)

# The query builder, the save-query and the saved-queries dialogs.
add_library(quillory_queries STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uNewQuery.cpp ${CMAKE_CURRENT_LIST_DIR}/uNewQuery.h
  ${CMAKE_CURRENT_LIST_DIR}/uSaveQuery.cpp ${CMAKE_CURRENT_LIST_DIR}/uSaveQuery.h
  ${CMAKE_CURRENT_LIST_DIR}/uSavedQueries.cpp ${CMAKE_CURRENT_LIST_DIR}/uSavedQueries.h)
target_link_libraries(quillory_queries PUBLIC quillory_querycriteria quillory_appui)
