# Installation and the Debian packages.
#
#   bin/sendaro, bin/sendaro-cli
#   lib/<multiarch>/sendaro/  driver libraries and the simulation library (private; the programs reach them
#                           through their RUNPATH, the driver loader through the same relative path)
#   share/sendaro/Doku/     the manual the Help menu opens
#   share/sendaro/translations/  the Qt translations the program loads
#   share/applications/sendaro.desktop, share/icons/hicolor/{64x64,scalable}/apps/sendaro.{png,svg}
#   share/man/man1/         manual pages made from the programs' --help by help2man
#   share/doc/<package>/    copyright and changelog
#
# Everything is found relative to the program's own folder, so the tree works wherever it is installed.
# Two packages: sendaro-cli (the command line, the driver libraries and the simulation: Qt Core, Network
# and Serial Bus only, for headless production PCs) and sendaro (the desktop program), which needs it.
include(GNUInstallDirs)

# Private libraries under the multiarch folder: outside the folders ldconfig looks at, so that the
# package needs no ldconfig run.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(SENDARO_PRIVATE_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/sendaro)
else()
  set(SENDARO_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/sendaro)
endif()
set(SENDARO_DATADIR ${CMAKE_INSTALL_DATADIR}/sendaro)
file(RELATIVE_PATH _bin_to_lib /${CMAKE_INSTALL_BINDIR} /${SENDARO_PRIVATE_LIBDIR})
file(RELATIVE_PATH _bin_to_data /${CMAKE_INSTALL_BINDIR} /${SENDARO_DATADIR})
target_compile_definitions(sendaro_common PRIVATE SENDARO_BIN_TO_LIBDIR="${_bin_to_lib}"
                                                  SENDARO_BIN_TO_DATADIR="${_bin_to_data}")

set(_programs sendaro-cli)
if(TARGET sendaro)
  list(APPEND _programs sendaro)
endif()
set_target_properties(${_programs} PROPERTIES INSTALL_RPATH "$ORIGIN/${_bin_to_lib}")
install(TARGETS sendaro-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
if(TARGET sendaro)
  install(TARGETS sendaro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT gui)
endif()
install(TARGETS sendaro_sim pcan_usb pcan_dng LIBRARY DESTINATION ${SENDARO_PRIVATE_LIBDIR} COMPONENT cli)

# The Qt translations of the dialogs Qt itself draws (file dialogs, message-box buttons), beside the
# program in the build tree as well.
find_file(SENDARO_QTBASE_DE qtbase_de.qm PATHS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}
          /usr/share/qt6/translations NO_DEFAULT_PATH)
if(SENDARO_QTBASE_DE)
  file(COPY ${SENDARO_QTBASE_DE} DESTINATION ${CMAKE_BINARY_DIR}/bin/translations)
  install(FILES ${SENDARO_QTBASE_DE} DESTINATION ${SENDARO_DATADIR}/translations COMPONENT gui)
else()
  message(WARNING "qtbase_de.qm not found (Debian package qt6-translations-l10n): "
                  "the installed program shows Qt's own dialogs in English")
endif()

if(TARGET sendaro)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/sendaro.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          COMPONENT gui)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/logo/AboutLogo.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps RENAME sendaro.png COMPONENT gui)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/logo/sendaro.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT gui)
endif()
if(SENDARO_MANUAL_PDFS)
  install(FILES ${SENDARO_MANUAL_PDFS} DESTINATION ${SENDARO_DATADIR}/Doku COMPONENT gui)
endif()

# Manual pages, made at build time by help2man from each program's --help and --version (in the C
# locale: English), and the copyright and changelog every package carries.
find_program(HELP2MAN help2man)
find_program(GZIP gzip REQUIRED)
set(_man_dir ${CMAKE_BINARY_DIR}/man)
set(_man_pages)
foreach(_entry "sendaro-cli|cli|service tool for CANopen pressure transmitters, command line"
               "sendaro|gui|service tool for CANopen pressure transmitters")
  string(REPLACE "|" ";" _entry "${_entry}")
  list(GET _entry 0 _program)
  list(GET _entry 1 _component)
  list(GET _entry 2 _name)
  if(NOT TARGET ${_program})
    continue()
  endif()
  set(_package ${_program})
  if(HELP2MAN)
    add_custom_command(
      OUTPUT ${_man_dir}/${_program}.1.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_man_dir}
      COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 LANG=C.UTF-8 LANGUAGE= ${HELP2MAN} --no-info
              --section=1 --name=${_name} --output=${_man_dir}/${_program}.1 $<TARGET_FILE:${_program}>
      COMMAND ${GZIP} -9nf ${_man_dir}/${_program}.1
      DEPENDS ${_program}
      COMMENT "Manual page of ${_program}"
      VERBATIM)
    list(APPEND _man_pages ${_man_dir}/${_program}.1.gz)
    install(FILES ${_man_dir}/${_program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${_component})
  else()
    message(WARNING "help2man not found (Debian package help2man): the packages carry no manual pages")
  endif()
  set(PACKAGE ${_package})
  set(VERSION ${PROJECT_VERSION})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/deb/changelog ${CMAKE_BINARY_DIR}/deb/${_package}/changelog @ONLY)
  execute_process(COMMAND ${GZIP} -9nf ${CMAKE_BINARY_DIR}/deb/${_package}/changelog)
  install(FILES ${CMAKE_BINARY_DIR}/deb/${_package}/changelog.gz ${PROJECT_SOURCE_DIR}/cmake/deb/copyright
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${_package} COMPONENT ${_component})
endforeach()
add_custom_target(manpages ALL DEPENDS ${_man_pages})

# The installed tree, put into a scratch root, holds every file and runs from there.
add_test(NAME install_tree
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/InstallTreeTest.sh ${CMAKE_BINARY_DIR}
                 ${CMAKE_INSTALL_BINDIR} ${SENDARO_PRIVATE_LIBDIR} ${SENDARO_DATADIR} ${CMAKE_INSTALL_DATADIR})

# The menu entry as the desktop specification wants it.
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE AND TARGET sendaro)
  add_test(NAME desktop_entry COMMAND ${DESKTOP_FILE_VALIDATE} ${PROJECT_SOURCE_DIR}/resources/sendaro.desktop)
endif()

# cpack -G DEB: two .deb files whose dependencies dpkg-shlibdeps finds from the programs and libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sendaro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Sendaro CANopen maintainers <canopen@sendaro.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli)
if(TARGET sendaro)
  list(APPEND CPACK_COMPONENTS_ALL gui)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
set(CPACK_DEBIAN_CLI_PACKAGE_NAME sendaro-cli)
set(CPACK_DEBIAN_GUI_PACKAGE_NAME sendaro)
# Descriptions: the synopsis, then lines of at most 80 characters.
set(CPACK_COMPONENT_CLI_DESCRIPTION
    "CANopen pressure transmitter service tool, command line
Sendaro CANopen connects to CANopen pressure transmitters (TX-A, TX-B, M-7*,
CRV-5, velto) through a CAN adapter (SocketCAN, PEAK, Qt's virtual bus) or a
built-in simulation. sendaro-cli reads device information and pressure,
changes settings, adjusts, searches the bus, reads and writes the EEPROM,
scans the object dictionary and updates the firmware, for scripts and
production lines; with --json every line it writes is one JSON object.
.
This package needs no graphical libraries.")
set(CPACK_COMPONENT_GUI_DESCRIPTION
    "CANopen pressure transmitter service tool, desktop program
Sendaro CANopen connects to CANopen pressure transmitters (TX-A, TX-B, M-7*,
CRV-5, velto) through a CAN adapter (SocketCAN, PEAK, Qt's virtual bus) or a
built-in simulation: device information, pressure reading and recording,
settings, calibration, device search, EEPROM and object-dictionary tools and
the firmware update, with a live bus monitor and the user manual.")
# Loaded at run time, so dpkg-shlibdeps cannot see them: libsocketcan lets the SocketCAN plugin set the
# bit rate; Qt's platform plugins draw the window; Qt's translations in Qt's own folder as well.
set(CPACK_DEBIAN_CLI_PACKAGE_RECOMMENDS "libsocketcan2")
# The listings, reports and hex dumps are padded in characters: they need a fixed-pitch font, which a
# machine without a desktop may not have.
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS
    "sendaro-cli (= ${PROJECT_VERSION}), qt6-qpa-plugins, fonts-dejavu-core | fonts-noto-mono | fonts-liberation2")
set(CPACK_DEBIAN_GUI_PACKAGE_RECOMMENDS "libqt6svg6, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
include(CPack)
