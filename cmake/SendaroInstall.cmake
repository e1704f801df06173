# Installation and the Debian package.
#
#   bin/sendaro, bin/sendaro-cli
#   lib/sendaro/            driver libraries and the simulation library (private; the programs reach them
#                           through their RPATH, the driver loader through the same relative path)
#   share/sendaro/Doku/     the manual the Help menu opens
#   share/sendaro/translations/  the Qt translations the program loads
#   share/applications/sendaro.desktop, share/icons/hicolor/64x64/apps/sendaro.png
#
# Everything is found relative to the program's own folder, so the tree works wherever it is installed.
include(GNUInstallDirs)

set(SENDARO_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/sendaro)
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
install(TARGETS ${_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS sendaro_sim pcan_usb pcan_dng LIBRARY DESTINATION ${SENDARO_PRIVATE_LIBDIR})

# The Qt translations of the dialogs Qt itself draws (file dialogs, message-box buttons), beside the
# program in the build tree as well.
find_file(SENDARO_QTBASE_DE qtbase_de.qm PATHS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}
          /usr/share/qt6/translations NO_DEFAULT_PATH)
if(SENDARO_QTBASE_DE)
  file(COPY ${SENDARO_QTBASE_DE} DESTINATION ${CMAKE_BINARY_DIR}/bin/translations)
  install(FILES ${SENDARO_QTBASE_DE} DESTINATION ${SENDARO_DATADIR}/translations)
else()
  message(WARNING "qtbase_de.qm not found (Debian package qt6-translations-l10n): "
                  "the installed program shows Qt's own dialogs in English")
endif()

if(TARGET sendaro)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/sendaro.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/logo/AboutLogo.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps RENAME sendaro.png)
endif()
if(SENDARO_MANUAL_PDFS)
  install(FILES ${SENDARO_MANUAL_PDFS} DESTINATION ${SENDARO_DATADIR}/Doku)
endif()

# The installed tree, put into a scratch root, holds every file and runs from there.
add_test(NAME install_tree
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/InstallTreeTest.sh ${CMAKE_BINARY_DIR}
                 ${CMAKE_INSTALL_BINDIR} ${SENDARO_PRIVATE_LIBDIR} ${SENDARO_DATADIR} ${CMAKE_INSTALL_DATADIR})

# cpack -G DEB: a .deb whose dependencies dpkg-shlibdeps finds from the programs and libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sendaro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Service and configuration of CANopen pressure transmitters")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Sendaro CANopen connects to CANopen pressure transmitters through a CAN adapter (SocketCAN, PEAK, "
       "Qt's virtual bus) or a built-in simulation: device information, pressure reading and recording, "
       "settings, calibration, device search and firmware update, as a desktop program and a command-line "
       "program.")
set(CPACK_PACKAGE_CONTACT "Sendaro CANopen maintainers <sendaro@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
# Loaded at run time, so dpkg-shlibdeps cannot see them: Qt's platform plugins for the window;
# libsocketcan lets the SocketCAN plugin set the bit rate; Qt's translations in Qt's own folder as well.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsocketcan2, libqt6svg6, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
include(CPack)
