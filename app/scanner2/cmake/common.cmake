# SPDX-License-Identifier: GPL-3.0-or-later
# Application code every component shares: configuration store, file names,
# reading pages of the open files.
add_library(scanner2_common STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/configstore.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/configstore.h
  ${CMAKE_CURRENT_SOURCE_DIR}/startup.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/startup.h
  ${CMAKE_CURRENT_SOURCE_DIR}/dialog_clrcache.h
  ${CMAKE_CURRENT_SOURCE_DIR}/imagefiles.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/imagefiles.h
)
target_include_directories(scanner2_common PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(scanner2_common PUBLIC NyBase NyImgFmt Qt5::Core Qt5::Gui Qt5::Widgets)
