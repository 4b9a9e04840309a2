# SPDX-License-Identifier: GPL-3.0-or-later
# The program itself.
if(TARGET scanner2_shell)
  add_executable(orvoscan ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  target_link_libraries(orvoscan PRIVATE scanner2_shell lang)
  install(TARGETS orvoscan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
