# The about box.
add_library(quillory_about STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uAbout.cpp ${CMAKE_CURRENT_LIST_DIR}/uAbout.h
)
target_include_directories(quillory_about PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quillory_about PUBLIC quillory_appui quillory_db Qt6::Widgets)
