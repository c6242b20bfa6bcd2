# Installs Zentora like any desktop program (GNUInstallDirs layout) and packs
# the same tree into a Debian package with CPack: `cpack` in the build folder
# gives zentora_<version>_<arch>.deb. The GNUInstallDirs layout is included
# by the top CMakeLists.txt.

# Installing and packing never build: `make deb` builds first, and the tests
# pack a tree that is already built without rebuilding everything else.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(ZENTORA_APP_ID org.zentora.Zentora)
set(ZENTORA_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

install(TARGETS zentora_app RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The windows, the desktops' backends and the reader of pictures other than
# BMP, which the program loads when it needs them, from the folder it finds
# from its own (bin/../lib/…/zentora).
install(TARGETS zentora_gui zentora_desktops zentora_pictures LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/zentora)

# The program finds it here from its own folder (bin/../share/zentora) when
# there is no help file beside it.
install(FILES ${CMAKE_SOURCE_DIR}/resources/help/ZENTORA.HLP
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zentora)

install(FILES ${ZENTORA_PACKAGING_DIR}/${ZENTORA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ZENTORA_PACKAGING_DIR}/${ZENTORA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# At login, `zentora --restore` sets the last wallpaper again where the session
# keeps none (bare X11 window managers, sway, LXQt's mode); its folder is
# chosen with the others in the top CMakeLists.txt.
install(FILES ${ZENTORA_PACKAGING_DIR}/zentora-restore.desktop DESTINATION ${ZENTORA_AUTOSTART_DIR})
if(IS_ABSOLUTE ${ZENTORA_AUTOSTART_DIR})
  # A package's files under /etc are the administrator's to change: dpkg
  # keeps their changes when it knows them as configuration files.
  file(WRITE ${CMAKE_BINARY_DIR}/packaging/conffiles "${ZENTORA_AUTOSTART_DIR}/zentora-restore.desktop\n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/conffiles)
endif()

# Icon themes find icons by the desktop entry's id, not by the program's name.
foreach(_size 32 48 128)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/zentora-${_size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps
          RENAME ${ZENTORA_APP_ID}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/zentora.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${ZENTORA_APP_ID}.svg)

# The manuals, in English and in Japanese, name the help file's installed
# folder and the version; they and the changelog are installed compressed,
# as Debian's policy asks (gzip -9n: the same bytes at every build).
find_program(ZENTORA_GZIP gzip REQUIRED)
# Installs `source` compressed as `destination`/`name`.gz; `id` names the step.
function(zentora_install_gzipped id source destination name)
  set(packed ${CMAKE_BINARY_DIR}/packaging/${id}.gz)
  add_custom_command(OUTPUT ${packed}
    COMMAND ${ZENTORA_GZIP} -9nc ${source} > ${packed}
    DEPENDS ${source} VERBATIM)
  add_custom_target(zentora_gzip_${id} ALL DEPENDS ${packed})
  install(FILES ${packed} DESTINATION ${destination} RENAME ${name}.gz)
endfunction()
configure_file(${ZENTORA_PACKAGING_DIR}/zentora.1.in
               ${CMAKE_BINARY_DIR}/packaging/zentora.1 @ONLY)
configure_file(${ZENTORA_PACKAGING_DIR}/zentora.ja.1.in
               ${CMAKE_BINARY_DIR}/packaging/zentora.ja.1 @ONLY)
zentora_install_gzipped(man_en ${CMAKE_BINARY_DIR}/packaging/zentora.1
                        ${CMAKE_INSTALL_MANDIR}/man1 zentora.1)
zentora_install_gzipped(man_ja ${CMAKE_BINARY_DIR}/packaging/zentora.ja.1
                        ${CMAKE_INSTALL_MANDIR}/ja/man1 zentora.1)
zentora_install_gzipped(changelog ${ZENTORA_PACKAGING_DIR}/changelog ${CMAKE_INSTALL_DOCDIR}
                        changelog)

install(FILES ${CMAKE_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME copyright)

# --- Debian package -------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zentora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zentora 開発チーム")
set(CPACK_PACKAGE_CONTACT "Zentora 開発チーム <zentora@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "catalogue of bitmap wallpapers for the desktop")
set(CPACK_PACKAGE_DESCRIPTION
    "Zentora keeps a personal catalogue of bitmap files, each with a title, a
comment and a display position (centred, tiled or chosen each time), and
makes one of them the desktop wallpaper on GNOME, Cinnamon, MATE, KDE
Plasma, Xfce, LXDE, LXQt, sway or a plain X11 window manager. Opening a
bitmap with it sets the wallpaper directly. The user interface is Japanese.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)

# The package installs under the configured prefix (`make deb` configures
# /usr), which the manual names as the help file's folder.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zentora 開発チーム <zentora@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own file, font and colour dialogs speak Japanese only with Qt's
# translations (the computed library dependencies are added to this). WebP
# and TIFF wallpapers are read by Qt's image format plugins.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, qt6-image-formats-plugins")
# Japanese menus and messages need a Japanese font to be readable; a Wayland
# session needs Qt's Wayland plugin (without it the program uses Xwayland,
# or says what is missing).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic | fonts-japanese-gothic, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
