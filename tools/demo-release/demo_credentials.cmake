# The demo release's credentials, made once per build tree when it is configured and never
# committed: a demo certificate authority, the loopback file server's certificate signed by
# it, and the minisign key pair that signs the demo update. The build then trusts that
# authority for game downloads (beside the system bundle) and for launcher updates (beside
# the system store), so the demo runs the real HTTPS paths with verification on.
#
# Included from the top-level CMakeLists.txt; sets VELDRIN_DEMO_DIR, VELDRIN_DEMO_FILES_PORT
# and VELDRIN_DEMO_CA, and, as normal variables over the cache, VELDRIN_UPDATE_PUBKEY and the
# two root lists.

find_program(VELDRIN_OPENSSL openssl REQUIRED)
find_program(VELDRIN_MINISIGN minisign REQUIRED)

# The file server is the update host, so the updater's own address reaches it.
if(NOT VELDRIN_UPDATE_HOST MATCHES "^127\\.0\\.0\\.1:([0-9]+)$")
  message(FATAL_ERROR "A demo-release build serves its update from the update host: "
    "VELDRIN_UPDATE_HOST must be 127.0.0.1:<port>, not \"${VELDRIN_UPDATE_HOST}\".")
endif()
set(VELDRIN_DEMO_FILES_PORT ${CMAKE_MATCH_1})
if(NOT VELDRIN_UPDATE_PUBKEY STREQUAL "")
  message(FATAL_ERROR "A demo-release build signs its update with the build tree's own key: "
    "leave VELDRIN_UPDATE_PUBKEY empty.")
endif()

set(VELDRIN_DEMO_DIR ${CMAKE_BINARY_DIR}/demo-release)
set(VELDRIN_DEMO_CA ${VELDRIN_DEMO_DIR}/ca.pem)
set(demo_keys ${VELDRIN_DEMO_DIR}/keys)

function(veldrin_demo_run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${demo_keys}
    OUTPUT_QUIET ERROR_VARIABLE error RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Making the demo credentials failed: ${ARGN}\n${error}")
  endif()
endfunction()

# Made together, so a half-made set (an interrupted configure) is made again whole.
if(NOT EXISTS ${VELDRIN_DEMO_DIR}/credentials.done)
  message(STATUS "Making the demo CA, server certificate and update key in ${VELDRIN_DEMO_DIR}")
  file(REMOVE_RECURSE ${demo_keys})
  file(MAKE_DIRECTORY ${demo_keys})
  file(CHMOD ${demo_keys} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  file(WRITE ${demo_keys}/server.ext
    "basicConstraints = critical, CA:FALSE\n"
    "keyUsage = critical, digitalSignature\n"
    "extendedKeyUsage = serverAuth\n"
    "subjectAltName = IP:127.0.0.1, DNS:localhost\n")
  veldrin_demo_run(${VELDRIN_OPENSSL} req -x509 -new -newkey ec -pkeyopt ec_paramgen_curve:P-256
    -nodes -keyout ca.key -out ca.pem -days 3650 -subj "/CN=Veldrin demo CA (this build tree only)"
    -addext "basicConstraints = critical, CA:TRUE, pathlen:0"
    -addext "keyUsage = critical, keyCertSign, cRLSign")
  veldrin_demo_run(${VELDRIN_OPENSSL} req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256
    -nodes -keyout server.key -out server.csr -subj "/CN=127.0.0.1")
  veldrin_demo_run(${VELDRIN_OPENSSL} x509 -req -in server.csr -CA ca.pem -CAkey ca.key
    -CAcreateserial -days 3650 -extfile server.ext -out server.pem)
  # No password on the update key: the build signs unattended.
  veldrin_demo_run(${VELDRIN_MINISIGN} -G -W -p update.pub -s update.key)
  file(COPY_FILE ${demo_keys}/ca.pem ${VELDRIN_DEMO_CA})
  file(TOUCH ${VELDRIN_DEMO_DIR}/credentials.done)
endif()

# The updater takes the base64 of the public-key file.
execute_process(COMMAND ${VELDRIN_OPENSSL} base64 -A -in ${demo_keys}/update.pub
  OUTPUT_VARIABLE VELDRIN_UPDATE_PUBKEY OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
list(APPEND VELDRIN_ROOT_BUNDLE ${VELDRIN_DEMO_CA})
list(APPEND VELDRIN_UPDATE_EXTRA_ROOTS ${VELDRIN_DEMO_CA})
