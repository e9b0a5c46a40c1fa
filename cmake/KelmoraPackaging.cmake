# cmake --install: programs in bin/, read-only files in share/kelmora/ (the
# programs find it as ../share/kelmora from their own folder, so the two names
# are fixed), desktop integration and manual pages in their usual places.
# cpack -G DEB turns the same tree into kelmora_VERSION_ARCH.deb.
set(KELMORA_LINUX ${PROJECT_SOURCE_DIR}/resources/linux)
set(KELMORA_SHARE share/kelmora)
set(KELMORA_APPID org.kelmora.Kelmora)

install(TARGETS kelmora tavrin kelmora-cli RUNTIME DESTINATION bin)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/Qr ${PROJECT_SOURCE_DIR}/resources/help
    DESTINATION ${KELMORA_SHARE} PATTERN .gitkeep EXCLUDE)
foreach(sample sample1.xls sample2.xls sample3.xls sample10.xls)
    install(FILES ${CMAKE_BINARY_DIR}/bin/${sample} DESTINATION ${KELMORA_SHARE})
endforeach()
install(FILES ${KELMORA_LINUX}/screenshots/main-window.png DESTINATION ${KELMORA_SHARE}/screenshots)

install(FILES ${KELMORA_LINUX}/${KELMORA_APPID}.desktop DESTINATION share/applications)
install(FILES ${KELMORA_LINUX}/${KELMORA_APPID}.metainfo.xml DESTINATION share/metainfo)
foreach(size 48 128 256)
    install(FILES ${KELMORA_LINUX}/icons/kelmora-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
        RENAME ${KELMORA_APPID}.png)
endforeach()
install(FILES ${KELMORA_LINUX}/icons/kelmora.svg DESTINATION share/icons/hicolor/scalable/apps
    RENAME ${KELMORA_APPID}.svg)

# Manual pages and the changelog compressed as Debian wants them (-n: no time
# stamp, so the same sources give the same package).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(KELMORA_GZ_DIR ${CMAKE_BINARY_DIR}/packaging)
set(KELMORA_GZ_FILES)
foreach(src man/kelmora.1 man/kelmora-cli.1 man/tavrin.1 debian/changelog)
    get_filename_component(name ${src} NAME)
    set(out ${KELMORA_GZ_DIR}/${name}.gz)
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${KELMORA_GZ_DIR}
        COMMAND ${GZIP_PROGRAM} -9nc ${KELMORA_LINUX}/${src} > ${out}
        DEPENDS ${KELMORA_LINUX}/${src}
        VERBATIM)
    list(APPEND KELMORA_GZ_FILES ${out})
endforeach()
add_custom_target(kelmora_packaging_files ALL DEPENDS ${KELMORA_GZ_FILES})
install(FILES ${KELMORA_GZ_DIR}/kelmora.1.gz ${KELMORA_GZ_DIR}/kelmora-cli.1.gz ${KELMORA_GZ_DIR}/tavrin.1.gz
    DESTINATION share/man/man1)
install(FILES ${KELMORA_LINUX}/debian/copyright ${PROJECT_SOURCE_DIR}/docs/cli.md DESTINATION share/doc/kelmora)
install(FILES ${KELMORA_GZ_DIR}/changelog.gz DESTINATION share/doc/kelmora RENAME changelog.gz)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kelmora maintainers <maintainers@users.noreply.c-seed-faef4962.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stock (warehouse) management for small businesses")
set(CPACK_PACKAGE_DESCRIPTION "Kelmora keeps the purchase, sales, return, production, requisition,
transfer, stocktaking and assembly documents of shops and workshops, with
their goods, clients, suppliers, employees and depots, and computes stock
figures, valuations and reports from them. Documents print through
templates the user can redesign.
.
It runs on an embedded SQLite database or on a PostgreSQL server shared by
several workstations. The package holds the program (kelmora), its database
setup program (tavrin) and its command-line tool (kelmora-cli).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the two database
# drivers and the platform plugins (xcb for a desktop, offscreen for checks).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, qt6-qpa-plugins")
# pg_dump and pg_restore for the backups of a server database; the Chinese
# texts of Qt's own dialogs; the font the windows ask for.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "postgresql-client, qt6-translations-l10n, fonts-wqy-microhei")
include(CPack)
