# What `cmake --install` puts beside the program, and the Debian package CPack makes of it
# (scripts/package.sh). The program finds its shared files from its own place
# (bin/../share/brenzola), so the installed tree may be moved as a whole.

set(BRENZOLA_APP_ID it.brenzola.Brenzola)

install(FILES ${CMAKE_CURRENT_LIST_DIR}/${BRENZOLA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${CMAKE_CURRENT_LIST_DIR}/${BRENZOLA_APP_ID}.metainfo.xml
               ${PROJECT_BINARY_DIR}/packaging/${BRENZOLA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${BRENZOLA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Painted during the build with the program's other pictures (resources/Pictures.cmake).
set(brenzola_icons_built ${PROJECT_BINARY_DIR}/src/pictures/icons)
foreach(side 48 128 256)
    install(FILES ${brenzola_icons_built}/${side}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${side}x${side}/apps
            RENAME ${BRENZOLA_APP_ID}.png)
endforeach()
install(FILES ${brenzola_icons_built}/scalable.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${BRENZOLA_APP_ID}.svg)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brenzola)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Brenzola)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Sales price lists for shops: costs, markups, printing and a web catalogue")
set(CPACK_PACKAGE_DESCRIPTION
    "Brenzola composes a shop's sales price lists as a tree of levels and items, works out every\n"
    "selling price from its cost (VAT, markup, discount, a second currency), prints the lists,\n"
    "writes a web catalogue and publishes it by FTP, FTPS or SFTP, and sends them by e-mail.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Brenzola <sviluppo@brenzola.it>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The libraries the program links come from dpkg-shlibdeps; what it loads or starts by name
# does not show there: the SQL drivers and the fonts its own
# pictures and pages are laid out with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-psql, fonts-dejavu-core")
# Qt's own buttons in Italian; the scanner's drivers.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, libsane1")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
