# The Debian package: `cpack -G DEB` in the build tree makes
# dosmake_<version>_<arch>.deb with the programs and their manual pages.
set(CPACK_PACKAGE_NAME dosmake)
set(CPACK_PACKAGE_VENDOR "the dosmake maintainers")
set(CPACK_PACKAGE_CONTACT "dosmake maintainers <maintainers@dosmake.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make for DOS-style makefiles, writing batch scripts; kelpa applies delta scripts")
set(CPACK_PACKAGE_DESCRIPTION "dosmake reads a makefile in its DOS dialect, finds the time stamps of files, \
of members of ARC archives and of versions in KOVA library files, and writes the commands of \
everything out of date into a batch script. kelpa applies an insert/delete delta script to a \
text file; mkdelta makes such scripts with GNU diff; delbat removes a script once it has run.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "diffutils")
include(CPack)
