# SPDX-License-Identifier: GPL-3.0-or-later
# Main window, dialogs and composite widgets, with the compiled-in resources.
file(GLOB SCANNER2_SHELL_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/mainwindow*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/mainwindow*.h ${CMAKE_CURRENT_SOURCE_DIR}/mainwindow*.ui
  ${CMAKE_CURRENT_SOURCE_DIR}/dialog_*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/dialog_*.h ${CMAKE_CURRENT_SOURCE_DIR}/dialog_*.ui
  ${CMAKE_CURRENT_SOURCE_DIR}/widget_*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/widget_*.h ${CMAKE_CURRENT_SOURCE_DIR}/widget_*.ui
  ${CMAKE_CURRENT_SOURCE_DIR}/kxlineedit*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/kxlineedit*.h
  ${CMAKE_CURRENT_SOURCE_DIR}/graphicsscene*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/graphicsscene*.h
  ${CMAKE_CURRENT_SOURCE_DIR}/device*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/device*.h)
# resources.cmake (resources/) adds the .qrc files and compiled translations
# to SCANNER2_RESOURCES.
set(SCANNER2_RESOURCES "")
include(${CMAKE_CURRENT_SOURCE_DIR}/resources/resources.cmake OPTIONAL)
if(SCANNER2_SHELL_SOURCES AND TARGET scanner2_widgets)
  add_library(scanner2_shell STATIC ${SCANNER2_SHELL_SOURCES} ${SCANNER2_RESOURCES})
  target_include_directories(scanner2_shell PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(scanner2_shell PUBLIC scanner2_widgets scanner2_common NyBase NyImgFmt
    Qt5::Widgets Qt5::PrintSupport)
  foreach(optional NySane NyImgProc)
    if(TARGET ${optional})
      target_link_libraries(scanner2_shell PUBLIC ${optional})
      target_compile_definitions(scanner2_shell PUBLIC ORVO_HAVE_${optional}=1)
    endif()
  endforeach()
endif()
