# Installs the cli component into PREFIX and lets ansible-core find the collection there, as
# it finds one below /usr/share: its module's and filter's documentation read without a
# warning, and its playbook passes the syntax check.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                        --component cli
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install --component cli failed: ${result}")
endif()
set(collection "${PREFIX}/${COLLECTIONSDIR}/ansible_collections/vessan/zul")
if(NOT EXISTS "${collection}/galaxy.yml")
    message(FATAL_ERROR "no collection at ${collection}")
endif()

file(WRITE "${PREFIX}/ansible.cfg" "[defaults]\n")
file(WRITE "${PREFIX}/inventory.yml"
     "all:\n  children:\n    emulators:\n      hosts:\n        e:\n"
     "    build_engines:\n      hosts:\n        b:\n")
set(environment ANSIBLE_CONFIG=${PREFIX}/ansible.cfg HOME=${PREFIX}
    ANSIBLE_COLLECTIONS_PATH=${PREFIX}/${COLLECTIONSDIR} ANSIBLE_NOCOLOR=1)
foreach(check "${ANSIBLE_DOC};-t;module;vessan.zul.zul_registration"
              "${ANSIBLE_DOC};-t;filter;vessan.zul.zul_recap"
              "${ANSIBLE_PLAYBOOK};-i;${PREFIX}/inventory.yml;--syntax-check;vessan.zul.register")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${environment} ${check}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(NOT result EQUAL 0 OR NOT errors STREQUAL "")
        message(FATAL_ERROR "${check}: exit ${result}, errors '${errors}'")
    endif()
    string(FIND "${output}" "password" mentioned)
    if(check MATCHES "zul_registration" AND mentioned EQUAL -1)
        message(FATAL_ERROR "${check}: the documentation has no password option: ${output}")
    endif()
endforeach()
