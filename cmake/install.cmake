# make install and the Debian package (make dist): the three programs, their man pages, the
# desktop entry with its icon, and the default show.

# The default show, the icons and the compressed man pages, made in the build folder; the show
# and the icons where the installation has them, relative to the programs.
set(show_dir ${PROJECT_BINARY_DIR}/${PICSHOW_SHOW_DIR})
add_custom_command(OUTPUT ${show_dir}/menu.jpg
  COMMAND picshow-demo-data --force --data ${show_dir}
  DEPENDS picshow-demo-data VERBATIM)
set(icon_dir ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_DATADIR}/icons/hicolor)
add_custom_command(OUTPUT ${icon_dir}/48x48/apps/picshow.png
  COMMAND picshow-icon ${icon_dir}
  DEPENDS picshow-icon VERBATIM)
set(man_pages)
foreach(program picshow picshow-capture picshow-demo-data)
  set(page ${PROJECT_BINARY_DIR}/man/${program}.1.gz)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/doc/${program}.1 > ${page}
    DEPENDS ${PROJECT_SOURCE_DIR}/doc/${program}.1)
  list(APPEND man_pages ${page})
endforeach()
# The package's changelog and copyright, as Debian wants them in its doc folder.
set(package_doc ${PROJECT_BINARY_DIR}/package-doc)
configure_file(doc/changelog.in ${package_doc}/changelog @ONLY)
add_custom_command(OUTPUT ${package_doc}/changelog.gz
  COMMAND gzip -9n -c ${package_doc}/changelog > ${package_doc}/changelog.gz
  DEPENDS ${package_doc}/changelog)
add_custom_target(picshow-installed-files ALL
  DEPENDS ${show_dir}/menu.jpg ${icon_dir}/48x48/apps/picshow.png ${man_pages} ${package_doc}/changelog.gz)

install(TARGETS picshow picshow-capture picshow-demo-data RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES doc/picshow.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${icon_dir} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(DIRECTORY ${show_dir}/ DESTINATION ${PICSHOW_SHOW_DIR})
install(FILES ${package_doc}/changelog.gz doc/copyright README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: its dependencies come from the libraries the programs link (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME picshow)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen picture show with tracker music")
set(CPACK_PACKAGE_DESCRIPTION "picshow shows pictures one after another, each tied to one order of a tracker
module that plays along, then a menu from which each can be opened again. It
comes with a default show of its own making and plays a folder of one's own.

picshow-capture renders the show into a video file without a screen;
picshow-demo-data writes the default show into a folder.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "picshow developers <picshow@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)  # picshow-capture's .mp4 and .mkv
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
