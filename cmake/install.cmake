# Installing the suite (cmake --install, make install PREFIX=...) and its Debian
# package (make package): the programs, their man pages, the sysop's guides and the
# bridges to the BBSes' own tools.
include(GNUInstallDirs)

# vdcdemo too: a new sysop tries the door with it before setting up a real one.
set(veldc_programs veldchit vdcimprt vdcutil vdcread vdcsetup vdcdemo)
foreach(program ${veldc_programs})
  if(NOT TARGET ${program})
    continue()
  endif()
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(page ${CMAKE_SOURCE_DIR}/docs/${program}.1)
  if(EXISTS ${page})
    # Made at install time, when the prefix is known: the page names the guides where
    # they are installed. Debian keeps man pages compressed; -n leaves the time out, so
    # builds agree.
    set(packed ${CMAKE_BINARY_DIR}/man/${program}.1)
    install(CODE "
      file(READ \"${page}\" text)
      string(REPLACE \"/usr/share/doc/veldchit\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\"
             text \"\${text}\")
      file(WRITE \"${packed}\" \"\${text}\")
      execute_process(COMMAND gzip -9nf \"${packed}\" RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR \"gzip of ${packed} failed\")
      endif()
      file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1\"
           TYPE FILE FILES \"${packed}.gz\")
    ")
  endif()
endforeach()
install(FILES README.md docs/bbs-setup.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Debian's place for the licence and copyright of a package.
install(FILES docs/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
set(veldc_bridges synchronet-post wwiv-post wwiv-upgrade enigma-post enigma-upgrade)
list(TRANSFORM veldc_bridges PREPEND ${CMAKE_SOURCE_DIR}/bridges/)
install(PROGRAMS ${veldc_bridges} DESTINATION ${CMAKE_INSTALL_DATADIR}/veldchit/bridges)
install(FILES bridges/README DESTINATION ${CMAKE_INSTALL_DATADIR}/veldchit/bridges)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veldchit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "VELDCHIT team <veldchit@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "BBS door for prepaid CHIT IDs, with its message poster and utilities")
# One string: a list would lose its semicolons in the control file.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "A BBS door in which callers redeem prepaid CHIT IDs for credit and buy access\n"
       "upgrades. The door posts notices and refund requests into the BBS's message\n"
       "base through its poster vdcimprt. With the ID importer vdcutil and the\n"
       "message lister vdcread.")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The libraries the programs link decide the dependencies (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
