# Build step of the demo release (cmake -P): packs the demo game into the release ZIP, makes
# the signed demo update and its manifest, and writes DIR/demo-release.json, which tells the
# local web API what to publish and what its file server serves.
#
# Parameters: DIR, GAME (the built game program), GAME_VERSION, CHECK_PATH (the path the
# updater asks for), UPDATE_VERSION, PORT, MINISIGN, OPENSSL; GAME_DATA_MIB and UPDATE_DATA_MIB
# (generated data in the release and the update, 0 for none), FILES_MIB_PER_SECOND (the file
# server's pace, 0 for none), PAGE_PORT (empty: the page is not served) and PAGE_ROOT.

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${DIR}
    OUTPUT_VARIABLE output ERROR_VARIABLE error RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed:\n${output}${error}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

# text as a JSON string (build paths hold no control characters).
function(json_text out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

set(origin "https://127.0.0.1:${PORT}")

# Random bytes, so that neither the ZIP nor the transfer can make them smaller.
function(generate_data file mib)
  math(EXPR bytes "${mib} * 1024 * 1024")
  run(${OPENSSL} rand -out ${file} ${bytes})
endfunction()

# The release: the game at veldrin-demo/veldrin inside the archive, and its generated data
# at veldrin-demo/data/world.pak when there is any.
set(archive_name veldrin-${GAME_VERSION}.zip)
file(REMOVE_RECURSE ${DIR}/stage)
file(MAKE_DIRECTORY ${DIR}/stage/veldrin-demo)
file(COPY_FILE ${GAME} ${DIR}/stage/veldrin-demo/veldrin)
if(GAME_DATA_MIB GREATER 0)
  file(MAKE_DIRECTORY ${DIR}/stage/veldrin-demo/data)
  generate_data(${DIR}/stage/veldrin-demo/data/world.pak ${GAME_DATA_MIB})
endif()
file(REMOVE ${DIR}/${archive_name})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${DIR}/${archive_name} --format=zip
  "--mtime=2026-03-12 16:00:00 UTC" veldrin-demo
  WORKING_DIRECTORY ${DIR}/stage COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${DIR}/stage)
file(SIZE ${DIR}/${archive_name} archive_size)
file(SHA256 ${DIR}/${archive_name} archive_sha256)

# The update: a stand-in for a Windows setup program ("MZ" is how the updater tells one),
# signed with the build tree's key. It cannot start on Linux, which the launcher reports.
set(installer_name veldrin-launcher-${UPDATE_VERSION}-setup.exe)
file(WRITE ${DIR}/${installer_name}
  "MZ\nVeldrin Launcher ${UPDATE_VERSION}: the demo update. A stand-in for the Windows setup "
  "program, which Linux cannot start.\n")
if(UPDATE_DATA_MIB GREATER 0)
  generate_data(${DIR}/update-data ${UPDATE_DATA_MIB})
  file(APPEND ${DIR}/${installer_name} "Generated data follows.\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${DIR}/${installer_name} ${DIR}/update-data
    OUTPUT_FILE ${DIR}/${installer_name}.tmp COMMAND_ERROR_IS_FATAL ANY)
  file(RENAME ${DIR}/${installer_name}.tmp ${DIR}/${installer_name})
  file(REMOVE ${DIR}/update-data)
endif()
file(REMOVE ${DIR}/${installer_name}.minisig)
run(${MINISIGN} -S -s ${DIR}/keys/update.key -m ${DIR}/${installer_name}
  -x ${DIR}/${installer_name}.minisig -t "Veldrin Launcher ${UPDATE_VERSION} demo update")
run(${OPENSSL} base64 -A -in ${DIR}/${installer_name}.minisig)
string(STRIP "${output}" signature)
string(TIMESTAMP published "%Y-%m-%dT%H:%M:%SZ" UTC)
file(WRITE ${DIR}/update-manifest.json
  "{\"version\":\"${UPDATE_VERSION}\",\"notes\":\"The demo update of this build tree.\","
  "\"pub_date\":\"${published}\",\"platforms\":{\"windows-x86_64\":{"
  "\"url\":\"${origin}/updates/${installer_name}\",\"signature\":\"${signature}\"}}}\n")

json_text(certificate ${DIR}/keys/server.pem)
json_text(key ${DIR}/keys/server.key)
json_text(archive_file ${DIR}/${archive_name})
json_text(manifest_file ${DIR}/update-manifest.json)
json_text(installer_file ${DIR}/${installer_name})
set(pace "")
if(FILES_MIB_PER_SECOND GREATER 0)
  math(EXPR rate "${FILES_MIB_PER_SECOND} * 1024 * 1024")
  set(pace "    \"bytesPerSecond\": ${rate},\n")
endif()
set(page "")
if(NOT PAGE_PORT STREQUAL "")
  json_text(page_root ${PAGE_ROOT})
  set(page "  \"page\": {\"port\": ${PAGE_PORT}, \"root\": ${page_root}},\n")
endif()
file(WRITE ${DIR}/demo-release.json.tmp
  "{\n"
  "  \"game\": {\"version\": \"${GAME_VERSION}\", \"downloadUrl\": \"${origin}/releases/${archive_name}\", "
  "\"size\": ${archive_size}, \"sha256\": \"${archive_sha256}\", \"executable\": \"veldrin-demo/veldrin\"},\n"
  "  \"update\": {\"version\": \"${UPDATE_VERSION}\"},\n"
  "${page}"
  "  \"files\": {\n"
  "    \"port\": ${PORT},\n"
  "${pace}"
  "    \"certificate\": ${certificate},\n"
  "    \"key\": ${key},\n"
  "    \"routes\": [\n"
  "      {\"path\": \"/releases/${archive_name}\", \"file\": ${archive_file}, \"contentType\": \"application/zip\"},\n"
  "      {\"path\": \"${CHECK_PATH}\", \"file\": ${manifest_file}, \"contentType\": \"application/json\"},\n"
  "      {\"path\": \"/updates/${installer_name}\", \"file\": ${installer_file}, \"contentType\": \"application/octet-stream\"}\n"
  "    ]\n"
  "  }\n"
  "}\n")
file(RENAME ${DIR}/demo-release.json.tmp ${DIR}/demo-release.json)
