# What `cmake --install` lays out (folders from InstallLayout.cmake):
#
#   bin/folderfeed
#   lib/kelvra-folderfeed/libKelvra_FolderFeed.so   (Kelvra_FolderFeed.dll)
#   include/kelvra-folderfeed/Base.h               the interface class
#   include/kelvra-folderfeed/CaptureProvenance.h  the names of what the module
#                                                  tells hosts about each capture
#   include/kelvra-folderfeed/ModuleLoader.h       the header-only loader, with
#                                                  ModuleLoadError.h and detail/
#   lib/cmake/KelvraFolderFeed/                     the package configuration
#   share/doc/kelvra-folderfeed/                    README and its pictures,
#                                                   copyright, changelog.gz
#   share/man/man1/folderfeed.1.gz                  the manual page

include(CMakePackageConfigHelpers)

# The library has no version in its name and no development link: hosts open
# it by path and never link it.
install(TARGETS Kelvra_FolderFeed
    LIBRARY DESTINATION "${FOLDERFEED_INSTALL_MODULEDIR}" NAMELINK_SKIP
    RUNTIME DESTINATION "${FOLDERFEED_INSTALL_MODULEDIR}")
if(TARGET folderfeed)
    install(TARGETS folderfeed RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()
if(TARGET folderfeed_man_page)
    install(FILES "${FOLDERFEED_MAN_PAGE}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endif()
install(FILES interface/Base.h interface/CaptureProvenance.h interface/ModuleLoader.h
    interface/ModuleLoadError.h
    DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/kelvra-folderfeed")
install(FILES interface/detail/PrivateCopy.h interface/detail/SharedLibrary.h
    DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/kelvra-folderfeed/detail")
install(FILES README.md packaging/copyright DESTINATION "${FOLDERFEED_INSTALL_DOCDIR}")
# The changelog as Debian keeps it for a package without a separate
# upstream: gzip -9n, the same bytes every build.
find_program(FOLDERFEED_GZIP gzip)
if(FOLDERFEED_GZIP)
    set(changelog "${PROJECT_BINARY_DIR}/changelog.gz")
    add_custom_command(OUTPUT "${changelog}"
        COMMAND "${FOLDERFEED_GZIP}" -9 -n -c "${PROJECT_SOURCE_DIR}/packaging/changelog"
                > "${changelog}"
        DEPENDS packaging/changelog)
    add_custom_target(folderfeed_changelog ALL DEPENDS "${changelog}")
    install(FILES "${changelog}" DESTINATION "${FOLDERFEED_INSTALL_DOCDIR}")
else()
    install(FILES packaging/changelog DESTINATION "${FOLDERFEED_INSTALL_DOCDIR}")
endif()
install(DIRECTORY docs DESTINATION "${FOLDERFEED_INSTALL_DOCDIR}")

# The module's file name as the build makes it (on Windows without "lib").
get_target_property(module_prefix Kelvra_FolderFeed PREFIX)
if(module_prefix STREQUAL "module_prefix-NOTFOUND")
    set(module_prefix "${CMAKE_SHARED_LIBRARY_PREFIX}")
endif()
set(FOLDERFEED_MODULE_FILE_NAME
    "${module_prefix}Kelvra_FolderFeed${CMAKE_SHARED_LIBRARY_SUFFIX}")

configure_package_config_file(cmake/KelvraFolderFeedConfig.cmake.in
    "${PROJECT_BINARY_DIR}/KelvraFolderFeedConfig.cmake"
    INSTALL_DESTINATION "${FOLDERFEED_INSTALL_CMAKEDIR}"
    PATH_VARS CMAKE_INSTALL_INCLUDEDIR FOLDERFEED_INSTALL_MODULEDIR)
write_basic_package_version_file("${PROJECT_BINARY_DIR}/KelvraFolderFeedConfigVersion.cmake"
    COMPATIBILITY SameMajorVersion)
install(FILES
    "${PROJECT_BINARY_DIR}/KelvraFolderFeedConfig.cmake"
    "${PROJECT_BINARY_DIR}/KelvraFolderFeedConfigVersion.cmake"
    cmake/FolderFeedOpenCV.cmake
    DESTINATION "${FOLDERFEED_INSTALL_CMAKEDIR}")
