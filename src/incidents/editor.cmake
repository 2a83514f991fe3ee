# The incident editor: its non-visual parts (loading and saving an incident,
# the history rows, the notification mail) and its window.
find_package(CURL REQUIRED)

add_library(quillory_mail_logic STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uNotificationMail.cpp ${CMAKE_CURRENT_LIST_DIR}/uNotificationMail.h)
target_include_directories(quillory_mail_logic PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quillory_mail_logic PUBLIC quillory_base PRIVATE CURL::libcurl)

# Loading and saving an incident (and what a save that meets another copy's
# tells) and its history rows: no display needed.
add_library(quillory_incidentrecord_logic STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uIncidentRecord.cpp ${CMAKE_CURRENT_LIST_DIR}/uIncidentRecord.h
  ${CMAKE_CURRENT_LIST_DIR}/uIncidentHistory.cpp ${CMAKE_CURRENT_LIST_DIR}/uIncidentHistory.h
  ${CMAKE_CURRENT_LIST_DIR}/uIncidentFiles.cpp ${CMAKE_CURRENT_LIST_DIR}/uIncidentFiles.h
  ${CMAKE_CURRENT_LIST_DIR}/uSaveCollision.cpp ${CMAKE_CURRENT_LIST_DIR}/uSaveCollision.h)
target_include_directories(quillory_incidentrecord_logic PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quillory_incidentrecord_logic PUBLIC quillory_incidentformat_logic quillory_db quillory_base)

# The editor window with its General page and memo, the dialog of a save that
# meets another copy's, and the notices of changes made elsewhere.
add_library(quillory_editor_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uChangedBar.cpp ${CMAKE_CURRENT_LIST_DIR}/uChangedBar.h
  ${CMAKE_CURRENT_LIST_DIR}/uCollisionDialog.cpp ${CMAKE_CURRENT_LIST_DIR}/uCollisionDialog.h
  ${CMAKE_CURRENT_LIST_DIR}/uIncidentDetails.cpp ${CMAKE_CURRENT_LIST_DIR}/uIncidentDetails.h
  ${CMAKE_CURRENT_LIST_DIR}/uFilesPage.cpp ${CMAKE_CURRENT_LIST_DIR}/uFilesPage.h
  ${CMAKE_CURRENT_LIST_DIR}/uIncidentGeneralPage.cpp ${CMAKE_CURRENT_LIST_DIR}/uIncidentGeneralPage.h
  ${CMAKE_CURRENT_LIST_DIR}/uIncidentMemo.cpp ${CMAKE_CURRENT_LIST_DIR}/uIncidentMemo.h)
target_include_directories(quillory_editor_ui PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quillory_editor_ui PUBLIC
  quillory_incidentrecord_logic quillory_mail_logic quillory_foldertree_ui quillory_workspace_ui
  quillory_options_logic quillory_widgets_ui quillory_listcolumns_ui Qt6::Widgets)
