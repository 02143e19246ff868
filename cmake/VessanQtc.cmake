# How this project builds and installs, in one place: the command-line program, the plugins,
# the shared libraries they bring, and their translations.
#
# Three layouts are installed from one build:
# - the program's own (component "cli", VZM_CLI_COMPONENT): bin/vessan-zul, its man page, our
#   shared libraries in a private folder beside the IDE's, lib/<multiarch>/vessan-zul/, and
#   every catalogue in share/vessan-zul/translations/. It needs no IDE: the Debian package
#   vessan-zul is exactly this component, so whatever else the program brings (completion,
#   an Ansible collection) is installed with COMPONENT cli (or ${VZM_CLI_COMPONENT}) to land
#   there;
# - the IDE's (component "ide"): the plugins in the installed IDE's own plugin folder and, in
#   its translations folder, links to the plugins' catalogues of the program's component.
#   It needs the "cli" component below the same prefix (the Debian package
#   qtcreator-plugin-vessan-zul-manager depends on vessan-zul), so nothing is there twice.
#   The IDE's folders are taken from the IDE found at configure time and kept relative, so
#   that the prefix may be given at configure time or with `cmake --install --prefix` alike;
# - one user's plugin folder, a folder for each plugin as Qt Creator's Install Plugin... takes
#   them (one plugin per archive): component "user-NAME", installed only when asked for, is
#   NAME/ with the plugin, lib/ with the libraries of ours it needs, translations/ with its
#   catalogue. A library two plugins need is in both folders; the dynamic loader loads it
#   once, by its name, for whichever plugin comes first.
# An install() without one of these components is packaged nowhere: debian/rules fails on it.
#
# The build tree is laid out like the IDE's installation: our libraries in lib/qtcreator/, the
# plugins in lib/qtcreator/plugins/ (the IDE takes it with -pluginpath), translations in
# share/qtcreator/translations/.

include(GNUInstallDirs)
set(VZM_CLI_COMPONENT cli)

set(VZM_LIB_DIR ${CMAKE_BINARY_DIR}/lib/qtcreator)
set(VZM_PLUGIN_DIR ${VZM_LIB_DIR}/plugins)
set(VZM_TRANSLATIONS_DIR ${CMAKE_BINARY_DIR}/share/qtcreator/translations)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${VZM_LIB_DIR})
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)

file(RELATIVE_PATH VZM_INSTALL_IDE_LIBDIR "${QtCreator_PREFIX}" "${QtCreator_LIBRARY_DIR}")
# lib/<multiarch>/vessan-zul: the IDE's libdir names the multiarch folder whatever the prefix.
get_filename_component(vzm_ide_libdir_parent "${VZM_INSTALL_IDE_LIBDIR}" DIRECTORY)
set(VZM_INSTALL_LIBDIR "${vzm_ide_libdir_parent}/vessan-zul")
set(VZM_INSTALL_CATALOGUEDIR "${CMAKE_INSTALL_DATADIR}/vessan-zul/translations")
file(RELATIVE_PATH VZM_INSTALL_PLUGINDIR "${QtCreator_PREFIX}" "${QtCreator_PLUGIN_DIR}")
file(RELATIVE_PATH VZM_INSTALL_TRANSLATIONSDIR "${QtCreator_PREFIX}"
     "${QtCreator_RESOURCE_DIR}/translations")
# Our libraries for an installed plugin: lib/ in one user's folder, the program's private
# folder for the IDE's. The IDE's own libraries are loaded by the IDE before any plugin and
# need no entry; outside the IDE (the plugin tests) the build tree also looks where the IDE
# keeps them.
file(RELATIVE_PATH vzm_plugin_to_libdir "/${VZM_INSTALL_PLUGINDIR}" "/${VZM_INSTALL_LIBDIR}")
set(VZM_PLUGIN_INSTALL_RPATH "$ORIGIN/lib;$ORIGIN/${vzm_plugin_to_libdir}")
set(VZM_PLUGIN_BUILD_RPATH "$ORIGIN/..;${QtCreator_LIBRARY_DIR};${QtCreator_PLUGIN_DIR}")

# vzm_add_qtc_plugin(NAME SOURCES files... [TEST_SOURCES files...] [DEPENDS targets...])
#
# A plugin library the IDE loads; its JSON metadata is one of SOURCES, embedded by moc.
# TEST_SOURCES are its checks inside the IDE (qtcreator -test NAME), built in with
# VZM_WITH_TESTS as Qt Creator builds its plugins with WITH_TESTS. DEPENDS are our libraries;
# the plugin always links QtCreator::Core and Qt6::Widgets.
function(vzm_add_qtc_plugin name)
    cmake_parse_arguments(P "" "" "SOURCES;TEST_SOURCES;DEPENDS" ${ARGN})
    add_library(${name} MODULE ${P_SOURCES})

    # Static parts first: they may leave a shared library's symbols (the SSH runner) to the
    # plugin, and with --as-needed the linker keeps a shared library only when something
    # before it uses it. So the order in DEPENDS does not matter.
    set(static_parts)
    set(shared_parts)
    foreach(dependency ${P_DEPENDS})
        get_target_property(type ${dependency} TYPE)
        if(type STREQUAL "STATIC_LIBRARY")
            list(APPEND static_parts ${dependency})
        else()
            list(APPEND shared_parts ${dependency})
        endif()
    endforeach()
    target_link_libraries(${name} PRIVATE
        ${static_parts} ${shared_parts} QtCreator::Core Qt6::Widgets)

    if(VZM_WITH_TESTS AND P_TEST_SOURCES)
        target_sources(${name} PRIVATE ${P_TEST_SOURCES})
        target_compile_definitions(${name} PRIVATE WITH_TESTS)
        target_link_libraries(${name} PRIVATE Qt6::Test)
    endif()

    set_target_properties(${name} PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY ${VZM_PLUGIN_DIR}
        # moc embeds the metadata file: a change to it rebuilds the plugin.
        AUTOMOC_DEPEND_FILTERS "Q_PLUGIN_METADATA;\"[^\"]*FILE[ \t]*\"([^\"]+)\""
        BUILD_RPATH "${VZM_PLUGIN_BUILD_RPATH}"
        INSTALL_RPATH "${VZM_PLUGIN_INSTALL_RPATH}")
    install(TARGETS ${name} LIBRARY DESTINATION ${VZM_INSTALL_PLUGINDIR} COMPONENT ide)
    install(TARGETS ${name} LIBRARY DESTINATION ${name}
            COMPONENT user-${name} EXCLUDE_FROM_ALL)
    foreach(library ${shared_parts})
        get_target_property(ours ${library} VZM_LIBRARY)
        if(ours)
            install(TARGETS ${library} LIBRARY DESTINATION ${name}/lib
                    COMPONENT user-${name} EXCLUDE_FROM_ALL)
        endif()
    endforeach()
endfunction()

# vzm_install_library(NAME): one of our shared libraries, which the program and the plugins
# load; installed with the program. The libraries of ours it needs lie beside it, in every
# layout.
function(vzm_install_library name)
    set_target_properties(${name} PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY ${VZM_LIB_DIR}
        INSTALL_RPATH "$ORIGIN"
        VZM_LIBRARY ON)
    install(TARGETS ${name} LIBRARY DESTINATION ${VZM_INSTALL_LIBDIR}
            COMPONENT ${VZM_CLI_COMPONENT})
endfunction()

# vzm_install_translations([PLUGIN plugin] files...): compiled translations (.qm), installed
# with the program, which loads them all. A plugin's are also linked into the IDE's
# translations folder, where the plugin looks for them, and copied into its user folder.
function(vzm_install_translations)
    cmake_parse_arguments(T "" "PLUGIN" "" ${ARGN})
    install(FILES ${T_UNPARSED_ARGUMENTS} DESTINATION ${VZM_INSTALL_CATALOGUEDIR}
            COMPONENT ${VZM_CLI_COMPONENT})
    if(NOT T_PLUGIN)
        return()
    endif()
    # Relative links, so that they hold below whatever prefix the install is given.
    file(RELATIVE_PATH to_catalogues "/${VZM_INSTALL_TRANSLATIONSDIR}"
         "/${VZM_INSTALL_CATALOGUEDIR}")
    set(links)
    foreach(file ${T_UNPARSED_ARGUMENTS})
        get_filename_component(name ${file} NAME)
        set(link ${CMAKE_BINARY_DIR}/ide-catalogue-links/${name})
        file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/ide-catalogue-links)
        file(CREATE_LINK ${to_catalogues}/${name} ${link} SYMBOLIC)
        list(APPEND links ${link})
    endforeach()
    install(FILES ${links} DESTINATION ${VZM_INSTALL_TRANSLATIONSDIR} COMPONENT ide)
    install(FILES ${T_UNPARSED_ARGUMENTS} DESTINATION ${T_PLUGIN}/translations
            COMPONENT user-${T_PLUGIN} EXCLUDE_FROM_ALL)
endfunction()
