# The incident editor: its non-visual parts (loading and saving an incident,
# the history rows, the notification mail) and its window.
find_package(CURL REQUIRED)

add_library(quillory_notificationmail STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uNotificationMail.cpp ${CMAKE_CURRENT_LIST_DIR}/uNotificationMail.h)
target_include_directories(quillory_notificationmail PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quillory_notificationmail PUBLIC quillory_db quillory_core PRIVATE CURL::libcurl)
