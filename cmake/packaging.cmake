# What `cmake --install` adds beside the programs, and the Debian package that `cpack -G DEB`
# makes of it.
# Debian keeps manual pages compressed; gzip -n leaves out the time, so builds are alike.
set(TS2_MAN_PAGES tessarine2-cli.1)
if(TS2_BUILD_APP)
  list(APPEND TS2_MAN_PAGES tessarine2.1)
endif()
set(TS2_MAN_GZ)
foreach(page IN LISTS TS2_MAN_PAGES)
  set(gz ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/doc/${page} > ${gz}
    DEPENDS ${PROJECT_SOURCE_DIR}/doc/${page})
  list(APPEND TS2_MAN_GZ ${gz})
endforeach()
set(TS2_CHANGELOG_GZ ${CMAKE_CURRENT_BINARY_DIR}/man/changelog.gz)
add_custom_command(OUTPUT ${TS2_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
  COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/doc/changelog > ${TS2_CHANGELOG_GZ}
  DEPENDS ${PROJECT_SOURCE_DIR}/doc/changelog)
add_custom_target(ts2_man_pages ALL DEPENDS ${TS2_MAN_GZ} ${TS2_CHANGELOG_GZ})
install(FILES ${TS2_MAN_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${TS2_CHANGELOG_GZ} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES doc/tessarine2-cli.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME tessarine2-cli)
install(FILES doc/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME tessarine2)
set(CPACK_PACKAGE_VENDOR "The Tessarine 2 developers")
set(CPACK_PACKAGE_CONTACT "The Tessarine 2 developers <tessarine2@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keeps a folder of hand-written web pages tidy")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Tessarine 2 looks after a web site kept as a folder of hand-written pages:\n"
    "find and replace across all pages, the letter case of HTML tags, ALT text for\n"
    "every image, line-break conversion, date and size stamps, and generated list\n"
    "pages (validator links, a file list, an index). Every command can be undone.\n"
    "It comes as a Qt 6 window, tessarine2, and a command-line program,\n"
    "tessarine2-cli.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The Qt 6 and C++ runtime packages, read off the programs' own libraries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
