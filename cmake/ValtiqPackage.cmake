# The Debian package, built by CPack from the install rules (`./run package`).
# The dependencies on shared libraries are computed by dpkg-shlibdeps; the
# ones no program links are named here: the database drivers Qt loads as
# plug-ins, the report's font and Qt's Spanish translations, all read at run
# time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cnmplsol)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Payroll accounting export plug-in of the Valtiq suite, with its host")
set(CPACK_PACKAGE_DESCRIPTION
    "CNmPlSol exports the payroll's accounting movements of a range of dates to the
accounting system's flat file, logs every inconsistency found and prints the
error report. The package holds the plug-in, its runtime, the host valtiq-host
(windowed or batch), the database tool valtiq-db, the C header and the CMake
and pkg-config files for hosts that link the plug-in.")
set(CPACK_PACKAGE_CONTACT "Valtiq <soporte@valtiq.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, fonts-liberation2, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libqt6sql6-odbc")

include(CPack)
