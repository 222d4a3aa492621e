# What `cmake --install` puts where, under the GNU folder names:
#
#   bin/                 valtiq-host, valtiq-db
#   LIBDIR/              libValtiqRuntime.so.*, libCNmPlSol.so.* (the plug-in
#                        the host loads by default, by its soname)
#   LIBDIR/cmake/CNmPlSol/  the package configuration for find_package(CNmPlSol)
#   LIBDIR/pkgconfig/    cnmplsol.pc
#   include/             CNmPlSolExports.h, the C header for hosts
#   DOCDIR/              README, the notes of docs/, examples/ with the
#                        Textos.ini and Conexiones.ini of a first run
#   MANDIR/man1/         the manual pages of docs/man/, compressed
#   share/doc/PACKAGE/   the copyright and the changelog of each Debian package
#
# Every file belongs to one install component, the Debian package that ships
# it (ValtiqPackage.cmake): `runtime` the two libraries by their sonames,
# `dev` the header, the CMake and pkg-config files and the unversioned links,
# `programs` the programs, their manual pages and the notes.
#
# The report template and the schema are resources inside the runtime, and the
# font and Qt's translations come from the machine's packages, so nothing else
# has to be found at run time. Run paths are relative to the installed file
# ($ORIGIN), so an installed tree still runs after it is moved.
include(CMakePackageConfigHelpers)

set(VALTIQ_SOVERSION ${PROJECT_VERSION_MAJOR})
# The Debian package of each install component: the libraries' package is
# named after their soname, so a new soname makes a new package.
set(VALTIQ_DEB_PACKAGE_runtime libcnmplsol${VALTIQ_SOVERSION})
set(VALTIQ_DEB_PACKAGE_dev libcnmplsol-dev)
set(VALTIQ_DEB_PACKAGE_programs cnmplsol)
set_target_properties(ValtiqRuntime CNmPlSol PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${VALTIQ_SOVERSION})

# $ORIGIN-relative run paths: the libraries find each other in one folder, the
# programs find them from bin/.
file(RELATIVE_PATH _valtiq_bin_to_lib /root/${CMAKE_INSTALL_BINDIR} /root/${CMAKE_INSTALL_LIBDIR})
set_target_properties(ValtiqRuntime CNmPlSol PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(valtiq-host valtiq-db PROPERTIES INSTALL_RPATH "$ORIGIN/${_valtiq_bin_to_lib}")

install(TARGETS valtiq-host valtiq-db RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
install(TARGETS ValtiqRuntime CNmPlSol LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        COMPONENT runtime NAMELINK_COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/src/plugin/CNmPlSolExports.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT dev)

# find_package(CNmPlSol): imported targets CNmPlSol::CNmPlSol (the plug-in with
# the header) and CNmPlSol::Runtime (the BSTR helpers), relative to where the
# configuration file is installed.
set(VALTIQ_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/CNmPlSol)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/CNmPlSolConfig.cmake.in
  ${PROJECT_BINARY_DIR}/CNmPlSolConfig.cmake
  INSTALL_DESTINATION ${VALTIQ_CMAKE_DIR}
  PATH_VARS CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/CNmPlSolConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/CNmPlSolConfig.cmake ${PROJECT_BINARY_DIR}/CNmPlSolConfigVersion.cmake
  DESTINATION ${VALTIQ_CMAKE_DIR} COMPONENT dev)

# pkg-config: the prefix is found from the file's own folder, like the CMake
# configuration, so a moved tree stays right.
file(RELATIVE_PATH VALTIQ_PC_TO_PREFIX /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
configure_file(${PROJECT_SOURCE_DIR}/cmake/cnmplsol.pc.in ${PROJECT_BINARY_DIR}/cnmplsol.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/cnmplsol.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)
# The notes of docs/ itself; its subfolders (manual pages, screenshots) are
# no notes.
file(GLOB _valtiq_notes CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${_valtiq_notes} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)

# The example settings files are the ones `valtiq-db init --create-root`
# writes for a first run, so the documentation and the program never differ.
set(_valtiq_examples ${PROJECT_BINARY_DIR}/examples)
add_custom_command(OUTPUT ${_valtiq_examples}/Version/Textos.ini ${_valtiq_examples}/Version/Conexiones.ini
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_valtiq_examples}
  # Under the sanitizers Qt's caches alive at exit are no leak to report.
  COMMAND ${CMAKE_COMMAND} -E env VALTIQ_ROOT=${_valtiq_examples} ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:valtiq-db> init --alias DEMO --create-root
  DEPENDS valtiq-db
  COMMENT "Writing the example Textos.ini and Conexiones.ini")
add_custom_target(valtiq_examples ALL
  DEPENDS ${_valtiq_examples}/Version/Textos.ini ${_valtiq_examples}/Version/Conexiones.ini)
install(FILES ${_valtiq_examples}/Version/Textos.ini ${_valtiq_examples}/Version/Conexiones.ini
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT programs)

# Manual pages and changelogs are installed compressed, the way man and
# Debian's tools expect them; -n leaves the name and time out, so the same
# source always gives the same bytes.
find_program(VALTIQ_GZIP gzip REQUIRED)
# valtiq_gzip(OUT SOURCE): a build rule writing SOURCE compressed into OUT.
function(valtiq_gzip out source)
  add_custom_command(OUTPUT ${out}
    COMMAND ${VALTIQ_GZIP} -9 -n -c ${source} > ${out}
    DEPENDS ${source}
    VERBATIM)
endfunction()

set(_valtiq_compressed)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/man1)
file(GLOB _valtiq_man1 CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/*.1)
foreach(page IN LISTS _valtiq_man1)
  get_filename_component(name ${page} NAME)
  valtiq_gzip(${PROJECT_BINARY_DIR}/man1/${name}.gz ${page})
  list(APPEND _valtiq_compressed ${PROJECT_BINARY_DIR}/man1/${name}.gz)
  install(FILES ${PROJECT_BINARY_DIR}/man1/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
endforeach()

# Each package carries the copyright and the changelog in its own folder.
valtiq_gzip(${PROJECT_BINARY_DIR}/changelog.gz ${PROJECT_SOURCE_DIR}/debian/changelog)
list(APPEND _valtiq_compressed ${PROJECT_BINARY_DIR}/changelog.gz)
foreach(component IN ITEMS runtime dev programs)
  install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${VALTIQ_DEB_PACKAGE_${component}}
          COMPONENT ${component})
endforeach()
add_custom_target(valtiq_compressed ALL DEPENDS ${_valtiq_compressed})
