# The about box.
add_library(quillory_about_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uAbout.cpp ${CMAKE_CURRENT_LIST_DIR}/uAbout.h
)
target_include_directories(quillory_about_ui PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quillory_about_ui PUBLIC quillory_widgets_ui quillory_db Qt6::Widgets)
