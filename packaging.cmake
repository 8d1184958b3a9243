# The Debian package: `cpack -G DEB` in the build tree makes
# dosmake_<version>_<arch>.deb with the programs, their manual pages, and the
# copyright and changelog that Debian asks of every package.

# The copyright (machine-readable) and the changelog, gzipped without a name
# or time in it, as the manual pages are, so that the package is the same for
# every build of the same sources.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^dosmake \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with '${changelog_top}': "
                      "its newest entry must be that of version ${PROJECT_VERSION}")
endif()
find_program(GZIP gzip REQUIRED)
set(changelog_gz ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND ${GZIP} -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${changelog_gz}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(changelog ALL DEPENDS ${changelog_gz})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog_gz} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME dosmake)
set(CPACK_PACKAGE_VENDOR "the dosmake maintainers")
set(CPACK_PACKAGE_CONTACT "dosmake maintainers <maintainers@users.noreply.c-seed-bd4bb6d8.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make for DOS-style makefiles, writing batch scripts")
# Lines of the long description under 80 characters, as Debian wants them.
set(CPACK_PACKAGE_DESCRIPTION "dosmake reads a makefile in its DOS dialect, finds the time stamps of
files, of members of ARC archives and of versions in KOVA library files,
and writes the commands of everything out of date into a batch script.
runbat runs such a script line by line in the user's shell, and delbat
removes it once it has run. kelpa applies an insert/delete delta script
to a text file; mkdelta makes such scripts with GNU diff.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "diffutils")
include(CPack)
