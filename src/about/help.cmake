find_package(Qt6 REQUIRED COMPONENTS Help)
find_program(QHELPGENERATOR NAMES qhelpgenerator qhelpgenerator-qt6 REQUIRED
             HINTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_LIBEXECS} /usr/lib/qt6/libexec)

# The help collection, compiled from help/ into Help/ beside the program.
file(GLOB help_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/help/*)
set(help_work ${CMAKE_BINARY_DIR}/help-build)
add_custom_command(
  OUTPUT ${QUILLORY_BIN_DIR}/Help/quillory.qhc ${QUILLORY_BIN_DIR}/Help/quillory.qch
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${help_work}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/help ${help_work}
  COMMAND ${QHELPGENERATOR} ${help_work}/quillory.qhcp -o ${help_work}/quillory.qhc
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUILLORY_BIN_DIR}/Help
  COMMAND ${CMAKE_COMMAND} -E copy ${help_work}/quillory.qhc ${help_work}/quillory.qch
          ${QUILLORY_BIN_DIR}/Help/
  DEPENDS ${help_sources}
  COMMENT "Compiling the help collection")
add_custom_target(quillory_help_files ALL
  DEPENDS ${QUILLORY_BIN_DIR}/Help/quillory.qhc ${QUILLORY_BIN_DIR}/Help/quillory.qch)
install(FILES ${QUILLORY_BIN_DIR}/Help/quillory.qhc ${QUILLORY_BIN_DIR}/Help/quillory.qch
        DESTINATION ${CMAKE_INSTALL_DATADIR}/quillory/Help)

add_library(quillory_help_ui STATIC StoHtmlHelp.cpp StoHtmlHelp.h)
target_include_directories(quillory_help_ui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(quillory_help_ui PUBLIC quillory_base Qt6::Widgets Qt6::Help)
add_dependencies(quillory_help_ui quillory_help_files)
