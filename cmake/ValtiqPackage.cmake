# The Debian packages, built by CPack from the install components of
# ValtiqInstall.cmake (`./run package`), split the way Debian splits a
# library:
#
#   libcnmplsol0     the runtime and the plug-in by their sonames, with the
#                    shlibs file that gives an outside host its dependency
#   libcnmplsol-dev  the header, the CMake and pkg-config files, the links
#   cnmplsol         valtiq-host, valtiq-db, their manual pages, the notes
#
# The host loads the plug-in by its soname, so the programs need no
# development file. The dependencies on outside libraries are computed by
# dpkg-shlibdeps; the ones no program links are named here: the database
# drivers Qt loads as plug-ins, the report's font and Qt's Spanish
# translations, all read at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev programs)
set(CPACK_PACKAGE_NAME cnmplsol)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Valtiq <soporte@valtiq.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs' package finds the libraries of its sister package in the
# build; the dependency on that package is declared below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# An outside host built against this version needs at least this version.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The packages of one build go together.
set(_valtiq_same "(= ${PROJECT_VERSION})")
# Up to 0.1 a single package `cnmplsol` held every file; the libraries'
# and the development package take theirs over on an upgrade.
set(_valtiq_single "cnmplsol (<< 0.2)")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${VALTIQ_DEB_PACKAGE_runtime})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "Payroll accounting export plug-in of the Valtiq suite: libraries
CNmPlSol exports the payroll's accounting movements of a range of dates to the
accounting system's flat file, logs every inconsistency found and prints the
error report.
.
This package holds the plug-in libCNmPlSol and the runtime libValtiqRuntime
that it shares with its host.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_BREAKS ${_valtiq_single})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_REPLACES ${_valtiq_single})
# ldconfig runs once per dpkg run through its trigger, instead of a
# maintainer script. CPack writes a postinst and a postrm calling ldconfig
# unless the control files name their own; naming ones that do not exist
# leaves both out (CPack reports them as missing files).
file(WRITE ${PROJECT_BINARY_DIR}/debian/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
    ${PROJECT_BINARY_DIR}/debian/triggers
    ${PROJECT_BINARY_DIR}/debian/no-maintainer-script/postinst
    ${PROJECT_BINARY_DIR}/debian/no-maintainer-script/postrm)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${VALTIQ_DEB_PACKAGE_dev})
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION "Payroll accounting export plug-in of the Valtiq suite: development files
CNmPlSol exports the payroll's accounting movements of a range of dates to the
accounting system's flat file, logs every inconsistency found and prints the
error report.
.
This package holds what a host that links the plug-in is built with: the C
header CNmPlSolExports.h, the CMake package (find_package(CNmPlSol), target
CNmPlSol::CNmPlSol), the pkg-config file cnmplsol and the libraries' links.")
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${VALTIQ_DEB_PACKAGE_runtime} ${_valtiq_same}")
set(CPACK_DEBIAN_DEV_PACKAGE_BREAKS ${_valtiq_single})
set(CPACK_DEBIAN_DEV_PACKAGE_REPLACES ${_valtiq_single})

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME ${VALTIQ_DEB_PACKAGE_programs})
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION "Payroll accounting export plug-in of the Valtiq suite, with its host
CNmPlSol exports the payroll's accounting movements of a range of dates to the
accounting system's flat file, logs every inconsistency found and prints the
error report.
.
This package holds the host valtiq-host, which runs the module in its window
or in batch, and the database tool valtiq-db, which creates the module's
tables and fills them with demo data, with their manual pages and the
administrator's notes.")
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS
    "${VALTIQ_DEB_PACKAGE_runtime} ${_valtiq_same}, libqt6sql6-sqlite, libqt6sql6-psql, fonts-liberation2, qt6-translations-l10n")
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SUGGESTS "libqt6sql6-odbc")

include(CPack)
