# The incident editor: its non-visual parts (loading and saving an incident,
# the history rows, the notification mail) and its window.
find_package(CURL REQUIRED)

add_library(quillory_notificationmail STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uNotificationMail.cpp ${CMAKE_CURRENT_LIST_DIR}/uNotificationMail.h)
target_include_directories(quillory_notificationmail PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quillory_notificationmail PUBLIC quillory_db quillory_core PRIVATE CURL::libcurl)

# Loading and saving an incident and its history rows: no display needed.
add_library(quillory_incidentrecord STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uIncidentRecord.cpp ${CMAKE_CURRENT_LIST_DIR}/uIncidentRecord.h
  ${CMAKE_CURRENT_LIST_DIR}/uIncidentHistory.cpp ${CMAKE_CURRENT_LIST_DIR}/uIncidentHistory.h)
target_include_directories(quillory_incidentrecord PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quillory_incidentrecord PUBLIC quillory_incidentformat quillory_db quillory_core)

# The editor window with its General page and memo.
add_library(quillory_incidenteditor STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uIncidentDetails.cpp ${CMAKE_CURRENT_LIST_DIR}/uIncidentDetails.h
  ${CMAKE_CURRENT_LIST_DIR}/uIncidentGeneralPage.cpp ${CMAKE_CURRENT_LIST_DIR}/uIncidentGeneralPage.h
  ${CMAKE_CURRENT_LIST_DIR}/uIncidentMemo.cpp ${CMAKE_CURRENT_LIST_DIR}/uIncidentMemo.h)
target_include_directories(quillory_incidenteditor PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quillory_incidenteditor PUBLIC
  quillory_incidentrecord quillory_notificationmail quillory_foldertree quillory_workspace
  quillory_optionslogic quillory_appui Qt6::Widgets)
