# Finds an installed Qt Creator and the public headers of the same version, and gives the
# imported targets a plugin links against: QtCreator::Utils, QtCreator::ExtensionSystem,
# QtCreator::Aggregation and QtCreator::Core.
#
# The libraries are the IDE's own (Debian installs them without development files); the
# headers come from the IDE's source package (scripts/qtcreator-headers puts them into
# /usr/local/src/qtcreator-VERSION, with a VERSION file). Both must be of one version.
#
# Hints (cache variables): QtCreator_LIBRARY_DIR (where libUtils.so.N lives),
# QtCreator_HEADERS_DIR (the unpacked source tree with VERSION).
# Results: QtCreator_FOUND, QtCreator_VERSION, QtCreator_EXECUTABLE, QtCreator_LIBRARY_DIR,
# QtCreator_PLUGIN_DIR (the IDE's own plugins), QtCreator_RESOURCE_DIR (its share folder),
# QtCreator_PREFIX (the installation's prefix, /usr for Debian's), QtCreator_HEADERS_DIR.

include(FindPackageHandleStandardArgs)

find_program(QtCreator_EXECUTABLE qtcreator)
find_path(QtCreator_LIBRARY_DIR
    NAMES libExtensionSystem.so.16
    PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/qtcreator /usr/lib/qtcreator /usr/lib64/qtcreator
    NO_DEFAULT_PATH)

set(QtCreator_VERSION "")
if(QtCreator_LIBRARY_DIR)
    # The full version is in the file names: libUtils.so.16.0.1.
    file(GLOB _qtc_utils "${QtCreator_LIBRARY_DIR}/libUtils.so.*.*.*")
    if(_qtc_utils)
        list(GET _qtc_utils 0 _qtc_utils)
        string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+$" QtCreator_VERSION "${_qtc_utils}")
    endif()
    set(QtCreator_PLUGIN_DIR "${QtCreator_LIBRARY_DIR}/plugins")
    get_filename_component(_qtc_prefix "${QtCreator_LIBRARY_DIR}" DIRECTORY)
    get_filename_component(_qtc_prefix "${_qtc_prefix}" DIRECTORY)
    if(_qtc_prefix MATCHES "/lib$")
        get_filename_component(_qtc_prefix "${_qtc_prefix}" DIRECTORY)
    endif()
    set(QtCreator_PREFIX "${_qtc_prefix}")
    set(QtCreator_RESOURCE_DIR "${_qtc_prefix}/share/qtcreator")
endif()

find_path(QtCreator_HEADERS_DIR
    NAMES src/libs/extensionsystem/iplugin.h
    PATHS /usr/local/src/qtcreator-${QtCreator_VERSION}
    NO_DEFAULT_PATH)

set(_qtc_headers_version "")
if(QtCreator_HEADERS_DIR AND EXISTS "${QtCreator_HEADERS_DIR}/VERSION")
    file(STRINGS "${QtCreator_HEADERS_DIR}/VERSION" _qtc_headers_version LIMIT_COUNT 1)
endif()
if(QtCreator_HEADERS_DIR AND QtCreator_VERSION
        AND NOT _qtc_headers_version STREQUAL QtCreator_VERSION)
    message(FATAL_ERROR
        "The Qt Creator headers in ${QtCreator_HEADERS_DIR} are of version "
        "'${_qtc_headers_version}', the installed Qt Creator in ${QtCreator_LIBRARY_DIR} is "
        "${QtCreator_VERSION}: a plugin built so would not match the IDE that loads it. Run "
        "scripts/qtcreator-headers /usr/local/src/qtcreator-${QtCreator_VERSION} or point "
        "QtCreator_HEADERS_DIR at the headers of ${QtCreator_VERSION}.")
endif()

find_package_handle_standard_args(QtCreator
    REQUIRED_VARS QtCreator_LIBRARY_DIR QtCreator_HEADERS_DIR QtCreator_VERSION
    VERSION_VAR QtCreator_VERSION
    REASON_FAILURE_MESSAGE
        "Qt Creator's libraries (Debian package qtcreator) and its headers of the same version (scripts/qtcreator-headers) are needed")

if(QtCreator_FOUND AND NOT TARGET QtCreator::Utils)
    find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Network Concurrent)
    string(REGEX MATCH "^[0-9]+" _qtc_major "${QtCreator_VERSION}")
    set(_qtc_src "${QtCreator_HEADERS_DIR}/src")

    function(_qtc_import name location soname)
        add_library(QtCreator::${name} SHARED IMPORTED)
        set_target_properties(QtCreator::${name} PROPERTIES
            IMPORTED_LOCATION "${location}"
            IMPORTED_SONAME "${soname}"
            INTERFACE_COMPILE_FEATURES cxx_std_20)
        if(ARGN)
            set_target_properties(QtCreator::${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${ARGN}")
        endif()
    endfunction()

    set(_qtc_lib "${QtCreator_LIBRARY_DIR}/lib")
    _qtc_import(Utils "${_qtc_lib}Utils.so.${QtCreator_VERSION}" "libUtils.so.${_qtc_major}"
        Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Concurrent)
    set_target_properties(QtCreator::Utils PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${_qtc_src}/libs;${_qtc_src}/libs/3rdparty")
    _qtc_import(Aggregation "${_qtc_lib}Aggregation.so.${QtCreator_VERSION}"
        "libAggregation.so.${_qtc_major}" Qt6::Core)
    set_target_properties(QtCreator::Aggregation PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${_qtc_src}/libs")
    _qtc_import(ExtensionSystem "${_qtc_lib}ExtensionSystem.so.${QtCreator_VERSION}"
        "libExtensionSystem.so.${_qtc_major}" QtCreator::Aggregation QtCreator::Utils)
    _qtc_import(Core "${QtCreator_PLUGIN_DIR}/libCore.so" "libCore.so"
        QtCreator::ExtensionSystem QtCreator::Utils QtCreator::Aggregation)
    set_target_properties(QtCreator::Core PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${_qtc_src}/plugins")
endif()
