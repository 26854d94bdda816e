# `make deb`: the Debian package for the office's terminals, CPack's DEB generator over the
# install rules: the program, its reference tables, the manual page and the documents in
# /usr/share/doc/kardo. No maintainer scripts; the version is the project's.
include(GNUInstallDirs)

set(KARDO_PACKAGING ${PROJECT_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/packaging/kardo.1.in ${KARDO_PACKAGING}/kardo.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${KARDO_PACKAGING}/changelog @ONLY)
# Debian keeps manual pages and changelogs compressed, reproducibly (no name or time inside).
add_custom_command(
  OUTPUT ${KARDO_PACKAGING}/kardo.1.gz ${KARDO_PACKAGING}/changelog.gz
  COMMAND gzip -9nkf ${KARDO_PACKAGING}/kardo.1 ${KARDO_PACKAGING}/changelog
  DEPENDS ${KARDO_PACKAGING}/kardo.1 ${KARDO_PACKAGING}/changelog
  COMMENT "Compressing the manual page and the changelog")
add_custom_target(kardo_package_docs ALL DEPENDS ${KARDO_PACKAGING}/kardo.1.gz ${KARDO_PACKAGING}/changelog.gz)

install(FILES ${KARDO_PACKAGING}/kardo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${KARDO_PACKAGING}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kardo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kardo developers <kardo@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "income-tax returns of an accounting office's clients (IRPF 2019)")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "7zip, cups-client")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The synopsis is the summary above; this is the extended description, lines under 80 columns.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Kardo is the workstation on which an accounting office prepares the
Brazilian personal income-tax returns (IRPF 2019, base year 2018) of its
clients: the register of taxpayers, full-screen forms for every line of the
return, the tax under both models, payment slips, the consistency check,
printouts, export into the official program, imports and backups. Several
terminals share the same data folders. Batch commands serve scripts and
scheduled jobs.")
include(CPack)
