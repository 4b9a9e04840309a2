# SPDX-License-Identifier: GPL-3.0-or-later
# Compiled-in resources of the shell: the images (drawn at build time by a
# small generator), the translations (compiled from .ts), the user manual
# (rendered to PDF at build time) and the desktop integration files.
#
# Appends the generated resource sources to SCANNER2_RESOURCES, which
# resources/CMakeLists.txt builds into scanner2_resources; the main window's
# constructor calls Q_INIT_RESOURCE for Scanner_resource and
# Scanner_translation.
set(ORVO_RES_DIR ${CMAKE_CURRENT_LIST_DIR})
set(ORVO_RES_OUT ${CMAKE_CURRENT_BINARY_DIR}/resources)
file(MAKE_DIRECTORY ${ORVO_RES_OUT})

# Generators run during the build: keep sanitizer leak reports of the Qt
# platform plugin from failing it.
set(ORVO_TOOL_ENV ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0)

# ---- images --------------------------------------------------------------
add_executable(orvo_makeimages ${ORVO_RES_DIR}/tools/makeimages.cpp)
target_link_libraries(orvo_makeimages PRIVATE Qt5::Gui)
set_target_properties(orvo_makeimages PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

set(ORVO_IMAGES_DIR ${ORVO_RES_OUT}/images)
add_custom_command(
  OUTPUT ${ORVO_IMAGES_DIR}/Scanner_resource.qrc
  BYPRODUCTS ${ORVO_IMAGES_DIR}/icons/32/orvoscan.png ${ORVO_IMAGES_DIR}/icons/48/orvoscan.png
             ${ORVO_IMAGES_DIR}/icons/128/orvoscan.png ${ORVO_IMAGES_DIR}/icons/256/orvoscan.png
  COMMAND ${ORVO_TOOL_ENV} $<TARGET_FILE:orvo_makeimages> ${ORVO_IMAGES_DIR}
  DEPENDS orvo_makeimages
  COMMENT "Drawing icons, scroll-bar skin and logo"
  VERBATIM)
add_custom_command(
  OUTPUT ${ORVO_RES_OUT}/qrc_Scanner_resource.cpp
  COMMAND Qt5::rcc -name Scanner_resource -o ${ORVO_RES_OUT}/qrc_Scanner_resource.cpp
          ${ORVO_IMAGES_DIR}/Scanner_resource.qrc
  DEPENDS ${ORVO_IMAGES_DIR}/Scanner_resource.qrc
  COMMENT "Compiling the image resources"
  VERBATIM)

# ---- example pictures of the crop dialog -----------------------------------
# Made by running the image-processing library itself on drawn scans.
add_executable(orvo_makeexamples ${ORVO_RES_DIR}/tools/makeexamples.cpp)
target_link_libraries(orvo_makeexamples PRIVATE NyImgProc NyBase Qt5::Gui)
set_target_properties(orvo_makeexamples PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
set(ORVO_EXAMPLES_DIR ${ORVO_RES_OUT}/examples)
add_custom_command(
  OUTPUT ${ORVO_EXAMPLES_DIR}/Scanner_examples.qrc
  COMMAND ${ORVO_TOOL_ENV} $<TARGET_FILE:orvo_makeexamples> ${ORVO_EXAMPLES_DIR}
  DEPENDS orvo_makeexamples
  COMMENT "Making the crop dialog's example pictures"
  VERBATIM)
add_custom_command(
  OUTPUT ${ORVO_RES_OUT}/qrc_Scanner_examples.cpp
  COMMAND Qt5::rcc -name Scanner_examples -o ${ORVO_RES_OUT}/qrc_Scanner_examples.cpp
          ${ORVO_EXAMPLES_DIR}/Scanner_examples.qrc
  DEPENDS ${ORVO_EXAMPLES_DIR}/Scanner_examples.qrc
  COMMENT "Compiling the example pictures"
  VERBATIM)
list(APPEND SCANNER2_RESOURCES ${ORVO_RES_OUT}/qrc_Scanner_examples.cpp)
set_source_files_properties(${ORVO_RES_OUT}/qrc_Scanner_examples.cpp PROPERTIES
  GENERATED TRUE SKIP_AUTOMOC ON SKIP_AUTOUIC ON SKIP_AUTORCC ON)

# ---- translations ----------------------------------------------------------
# Each feature keeps its own pair of translation files; lrelease merges the
# files of one language into that language's single .qm.
set(ORVO_TS_zh_CN
  Scanner_zh_CN.ts
  admin_zh_CN.ts
  export_zh_CN.ts
  reliability_zh_CN.ts
  everyday_zh_CN.ts
  editor_zh_CN.ts
  imgproc_zh_CN.ts
  scanfolder_zh_CN.ts
  rotate_zh_CN.ts
)
set(ORVO_TS_zh_EN
  Scanner_zh_EN.ts
  admin_zh_EN.ts
  export_zh_EN.ts
  reliability_zh_EN.ts
  everyday_zh_EN.ts
  editor_zh_EN.ts
  imgproc_zh_EN.ts
  scanfolder_zh_EN.ts
  rotate_zh_EN.ts
)
set(ORVO_QM_DIR ${ORVO_RES_OUT}/translation)
file(MAKE_DIRECTORY ${ORVO_QM_DIR})
set(ORVO_QM_FILES "")
foreach(_lang zh_CN zh_EN)
  set(_ts "")
  foreach(_f ${ORVO_TS_${_lang}})
    list(APPEND _ts ${ORVO_RES_DIR}/translation/${_f})
  endforeach()
  add_custom_command(
    OUTPUT ${ORVO_QM_DIR}/Scanner_${_lang}.qm
    COMMAND Qt5::lrelease -silent ${_ts} -qm ${ORVO_QM_DIR}/Scanner_${_lang}.qm
    DEPENDS ${_ts}
    COMMENT "Compiling the ${_lang} translations"
    VERBATIM)
  list(APPEND ORVO_QM_FILES ${ORVO_QM_DIR}/Scanner_${_lang}.qm)
endforeach()

# Qt's own strings in Chinese come from the system's Qt translations.
get_target_property(_orvo_qmake Qt5::qmake IMPORTED_LOCATION)
execute_process(COMMAND ${_orvo_qmake} -query QT_INSTALL_TRANSLATIONS
  OUTPUT_VARIABLE _orvo_qt_tr_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
find_file(ORVO_QTBASE_ZH_QM qtbase_zh_CN.qm
  PATHS ${_orvo_qt_tr_dir} /usr/share/qt5/translations NO_DEFAULT_PATH)
set(ORVO_TR_ENTRIES
  "  <file alias=\"Scanner_zh_CN.qm\">translation/Scanner_zh_CN.qm</file>\n"
  "  <file alias=\"Scanner_zh_EN.qm\">translation/Scanner_zh_EN.qm</file>\n")
set(ORVO_TR_DEPENDS ${ORVO_QM_FILES})
if(ORVO_QTBASE_ZH_QM)
  add_custom_command(
    OUTPUT ${ORVO_QM_DIR}/qt_zh_CN.qm
    COMMAND ${CMAKE_COMMAND} -E copy ${ORVO_QTBASE_ZH_QM} ${ORVO_QM_DIR}/qt_zh_CN.qm
    DEPENDS ${ORVO_QTBASE_ZH_QM}
    VERBATIM)
  list(APPEND ORVO_TR_ENTRIES "  <file alias=\"qt_zh_CN.qm\">translation/qt_zh_CN.qm</file>\n")
  list(APPEND ORVO_TR_DEPENDS ${ORVO_QM_DIR}/qt_zh_CN.qm)
else()
  message(STATUS "qtbase_zh_CN.qm not found: Qt's own dialogs stay in English")
endif()
string(CONCAT _orvo_tr_qrc
  "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/translation\">\n"
  ${ORVO_TR_ENTRIES}
  "</qresource>\n</RCC>\n")
file(GENERATE OUTPUT ${ORVO_RES_OUT}/Scanner_translation.qrc CONTENT "${_orvo_tr_qrc}")
add_custom_command(
  OUTPUT ${ORVO_RES_OUT}/qrc_Scanner_translation.cpp
  COMMAND Qt5::rcc -name Scanner_translation -o ${ORVO_RES_OUT}/qrc_Scanner_translation.cpp
          ${ORVO_RES_OUT}/Scanner_translation.qrc
  DEPENDS ${ORVO_TR_DEPENDS} ${ORVO_RES_OUT}/Scanner_translation.qrc
  COMMENT "Compiling the translation resources"
  VERBATIM)

set(_orvo_res_sources ${ORVO_RES_OUT}/qrc_Scanner_resource.cpp ${ORVO_RES_OUT}/qrc_Scanner_translation.cpp)
set_source_files_properties(${_orvo_res_sources} PROPERTIES
  GENERATED TRUE SKIP_AUTOMOC ON SKIP_AUTOUIC ON SKIP_AUTORCC ON)
list(APPEND SCANNER2_RESOURCES ${_orvo_res_sources})

# The program's build date for the About box: the configure date, or
# SOURCE_DATE_EPOCH when set (string(TIMESTAMP) honours it), in the
# compiler's date form "Mmm dd yyyy".
string(TIMESTAMP ORVO_BUILD_DATE_TEXT "%b %d %Y" UTC)
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/orvo_builddate.h CONTENT
  "// Generated by the build: the date this program was built.\n#pragma once\n#define ORVO_BUILD_DATE \"${ORVO_BUILD_DATE_TEXT}\"\n")

# ---- user manual -----------------------------------------------------------
# The help action looks beside the program: <bin>/../doc/ (the build tree's
# copy, <build>/doc, for a program run from <build>/bin) and, installed,
# <prefix>/share/doc/orvoscan/.
add_executable(orvo_makemanual ${ORVO_RES_DIR}/tools/makemanual.cpp)
target_link_libraries(orvo_makemanual PRIVATE Qt5::Gui)
set_target_properties(orvo_makemanual PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
set(ORVO_MANUAL_SRC ${CMAKE_SOURCE_DIR}/docs/manual/OrvoScan_App_Help_manual.md)
set(ORVO_MANUAL_PDF ${CMAKE_BINARY_DIR}/doc/OrvoScan_App_Help_manual.pdf)
add_custom_command(
  OUTPUT ${ORVO_MANUAL_PDF}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND ${ORVO_TOOL_ENV} $<TARGET_FILE:orvo_makemanual> ${ORVO_MANUAL_SRC} ${ORVO_MANUAL_PDF}
  DEPENDS orvo_makemanual ${ORVO_MANUAL_SRC}
  COMMENT "Rendering the user manual"
  VERBATIM)
add_custom_target(orvo_manual ALL DEPENDS ${ORVO_MANUAL_PDF})

# ---- installation ----------------------------------------------------------
install(FILES ${ORVO_MANUAL_PDF} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvoscan)
install(FILES ${ORVO_RES_DIR}/orvoscan.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ORVO_RES_DIR}/orvoscan-ofd.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${ORVO_RES_DIR}/io.github.orvo.OrvoScan.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(_size 32 48 128 256)
  install(FILES ${ORVO_IMAGES_DIR}/icons/${_size}/orvoscan.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
endforeach()
