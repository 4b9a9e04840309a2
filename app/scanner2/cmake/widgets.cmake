# SPDX-License-Identifier: GPL-3.0-or-later
# The self-drawn widgets: thumbnail strip, viewer and their shared scroll bars.
file(GLOB SCANNER2_WIDGET_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/KxScrollBar*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/KxScrollBar*.h
  ${CMAKE_CURRENT_SOURCE_DIR}/KxImgThumb*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/KxImgThumb*.h
  ${CMAKE_CURRENT_SOURCE_DIR}/KxImgView*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/KxImgView*.h)
if(SCANNER2_WIDGET_SOURCES)
  add_library(scanner2_widgets STATIC ${SCANNER2_WIDGET_SOURCES})
  target_include_directories(scanner2_widgets PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(scanner2_widgets PUBLIC scanner2_common NyBase NyImgFmt Qt5::Widgets Threads::Threads)
endif()
