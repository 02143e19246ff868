# Installs the build into PREFIX and looks at the program, its translations and its man page
# there.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(program "${PREFIX}/${BINDIR}/vessan-zul")
execute_process(COMMAND "${program}" --version RESULT_VARIABLE result
                OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT output STREQUAL "vessan-zul ${VERSION}\n")
    message(FATAL_ERROR "${program} --version: exit ${result}, output '${output}', "
                        "errors '${errors}'")
endif()

# Its catalogues are found from where it is installed: a usage error in German.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=LANGUAGE --unset=LC_ALL
                        --unset=LC_MESSAGES LANG=de_DE.UTF-8 "${program}" regster
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
string(FIND "${errors}" "vessan-zul: unbekannter Befehl" german)
if(NOT result EQUAL 2 OR german EQUAL -1)
    message(FATAL_ERROR "${program} regster with LANG=de_DE.UTF-8: exit ${result}, "
                        "errors '${errors}'")
endif()

set(manpage "${PREFIX}/${MANDIR}/man1/vessan-zul.1")
if(NOT EXISTS "${manpage}")
    message(FATAL_ERROR "no man page at ${manpage}")
endif()
if(GROFF)
    execute_process(COMMAND "${GROFF}" -man -ww -z -Tutf8 "${manpage}"
                    RESULT_VARIABLE result ERROR_VARIABLE warnings)
    if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
        message(FATAL_ERROR "groff on ${manpage}: exit ${result}: ${warnings}")
    endif()
else()
    message(STATUS "groff not found; the man page was not checked for warnings")
endif()
# The shells' completion where bash-completion and zsh look for it.
foreach(completion bash-completion/completions/vessan-zul zsh/vendor-completions/_vessan-zul)
    if(NOT EXISTS "${PREFIX}/${DATADIR}/${completion}")
        message(FATAL_ERROR "no completion at ${PREFIX}/${DATADIR}/${completion}")
    endif()
endforeach()
message(STATUS "installed: ${program}, ${manpage}")
