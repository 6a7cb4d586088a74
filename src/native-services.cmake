# The IPC bridge, the command gate with its generated capability tables, and the native
# services. Included by the root CMakeLists.txt (where the shell library `tourvane-shell`
# provides the common base) or by tools/shell/ipc-standalone (which sets TOURVANE_NATIVE_BASE).

get_filename_component(TOURVANE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
if(NOT TOURVANE_NATIVE_BASE)
  set(TOURVANE_NATIVE_BASE tourvane-shell)
endif()

pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(GLIB2 REQUIRED IMPORTED_TARGET glib-2.0 gio-2.0)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)

set(TOURVANE_NATIVE_GENERATED "${CMAKE_BINARY_DIR}/generated/native-services")

# --- names shared with the front end, from context/ipc-names.json ----------------------------
set(TOURVANE_IPC_NAMES_FILE "${TOURVANE_ROOT}/context/ipc-names.json")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${TOURVANE_IPC_NAMES_FILE}")
file(READ "${TOURVANE_IPC_NAMES_FILE}" TOURVANE_IPC_NAMES_JSON)
foreach(pair internalsObject:INTERNALS_OBJECT invokeKeyHeader:INVOKE_KEY_HEADER callbackHeader:CALLBACK_HEADER
             errorHeader:ERROR_HEADER ipcScheme:IPC_SCHEME appScheme:APP_SCHEME appOrigin:APP_ORIGIN)
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 json_key)
  list(GET pair 1 variable)
  string(JSON value GET "${TOURVANE_IPC_NAMES_JSON}" ${json_key})
  set(TOURVANE_IPC_${variable} "${value}")
endforeach()
# Names only the shell's own scripts and handlers use; ipc-names.json may override them.
foreach(pair responseKindHeader:RESPONSE_KIND_HEADER:Tourvane-Response channelIdHeader:CHANNEL_ID_HEADER:Tourvane-Channel-Id
             invokeKeyField:INVOKE_KEY_FIELD:__TOURVANE_INVOKE_KEY__ serializeHook:SERIALIZE_HOOK:__TOURVANE_TO_IPC__
             inShellFlag:IN_SHELL_FLAG:__TOURVANE_IN_SHELL__)
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 json_key)
  list(GET pair 1 variable)
  list(GET pair 2 fallback)
  string(JSON value ERROR_VARIABLE missing GET "${TOURVANE_IPC_NAMES_JSON}" ${json_key})
  if(missing)
    set(value "${fallback}")
  endif()
  set(TOURVANE_IPC_${variable} "${value}")
endforeach()
configure_file("${TOURVANE_ROOT}/src/ipc/IpcNames.h.in" "${TOURVANE_NATIVE_GENERATED}/ipc/IpcNames.h" @ONLY)

# --- capability tables, resolved at build time ------------------------------------------------
add_executable(tourvane-capability-generator "${TOURVANE_ROOT}/context/capabilities/CapabilityGenerator.cpp")
target_link_libraries(tourvane-capability-generator PRIVATE nlohmann_json::nlohmann_json)
file(GLOB TOURVANE_PERMISSION_MANIFESTS CONFIGURE_DEPENDS "${TOURVANE_ROOT}/context/capabilities/manifests/*.json")
set(TOURVANE_CAPABILITY_FILE "${TOURVANE_ROOT}/context/capabilities/main-window.json")
add_custom_command(
  OUTPUT "${TOURVANE_NATIVE_GENERATED}/CompiledCapabilityTables.cpp"
  COMMAND tourvane-capability-generator "${TOURVANE_ROOT}/context/capabilities/manifests" "${TOURVANE_CAPABILITY_FILE}"
          "${TOURVANE_NATIVE_GENERATED}/CompiledCapabilityTables.cpp"
  DEPENDS tourvane-capability-generator ${TOURVANE_PERMISSION_MANIFESTS} "${TOURVANE_CAPABILITY_FILE}"
  COMMENT "Resolving the capability tables"
  VERBATIM)

include("${TOURVANE_ROOT}/src/registry/builtin/groups.cmake")

# --- the parts without a window: gate, IPC types, SQL, file scope, signatures ------------------
add_library(tourvane-native-core STATIC
  ${TOURVANE_GROUP_CORE_SOURCES}
  "${TOURVANE_NATIVE_GENERATED}/CompiledCapabilityTables.cpp"
  "${TOURVANE_ROOT}/src/ipc/Z85.cpp"
  "${TOURVANE_ROOT}/src/ipc/Arguments.cpp"
  "${TOURVANE_ROOT}/src/ipc/Channels.cpp"
  "${TOURVANE_ROOT}/src/ipc/CommandRouter.cpp"
  "${TOURVANE_ROOT}/src/scripts/PageScripts.cpp"
  "${TOURVANE_ROOT}/src/registry/CommandGate.cpp"
  "${TOURVANE_ROOT}/src/services/common/AppFolders.cpp"
  "${TOURVANE_ROOT}/src/services/common/Tasks.cpp"
  "${TOURVANE_ROOT}/src/services/fs/FsService.cpp"
  "${TOURVANE_ROOT}/src/services/fs/OpenFile.cpp"
  "${TOURVANE_ROOT}/src/registry/builtin/PathGroup.cpp"
  "${TOURVANE_ROOT}/src/services/fs/FileScope.cpp"
  "${TOURVANE_ROOT}/src/services/sql/SqlConnection.cpp"
  "${TOURVANE_ROOT}/src/services/sql/SqlStatements.cpp"
  "${TOURVANE_ROOT}/src/services/sql/SqlMemory.cpp"
  "${TOURVANE_ROOT}/src/services/sql/BatchText.cpp"
  "${TOURVANE_ROOT}/src/services/sql/SqlService.cpp"
  "${TOURVANE_ROOT}/src/services/updater/Minisign.cpp"
  "${TOURVANE_ROOT}/src/services/updater/HttpFetch.cpp"
  "${TOURVANE_ROOT}/src/services/updater/UpdateInstaller.cpp"
  "${TOURVANE_ROOT}/src/services/updater/UpdatePackage.cpp"
  "${TOURVANE_ROOT}/src/services/updater/UpdaterService.cpp")
target_include_directories(tourvane-native-core PUBLIC
  "${TOURVANE_ROOT}/src" "${TOURVANE_ROOT}/context/capabilities" "${TOURVANE_NATIVE_GENERATED}")
target_link_libraries(tourvane-native-core PUBLIC ${TOURVANE_NATIVE_BASE} PkgConfig::SQLITE3 PkgConfig::GLIB2
  PkgConfig::SODIUM PkgConfig::CURL nlohmann_json::nlohmann_json Threads::Threads)
set(TOURVANE_CORE_PRECOMPILED_HEADERS <glib.h> <gio/gio.h> <nlohmann/json.hpp> <filesystem> <functional> <map> <memory> <mutex> <string> <vector>)
target_precompile_headers(tourvane-native-core PRIVATE ${TOURVANE_CORE_PRECOMPILED_HEADERS})

# --- the services that need the toolkit, the web engine or the application -------------------
pkg_check_modules(NATIVE_DESKTOP REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1 libnotify libsecret-1)
set(TOURVANE_NATIVE_SERVICE_SOURCES
  "${TOURVANE_ROOT}/src/ipc/IpcBridge.cpp"
  "${TOURVANE_ROOT}/src/ipc/IpcTiming.cpp"
  "${TOURVANE_ROOT}/src/services/dialog/DialogService.cpp"
  "${TOURVANE_ROOT}/src/services/opener/OpenerService.cpp"
  "${TOURVANE_ROOT}/src/services/notification/NotificationService.cpp"
  "${TOURVANE_ROOT}/src/services/credentials/CredentialsService.cpp"
  "${TOURVANE_ROOT}/src/services/process/ProcessService.cpp"
  "${TOURVANE_ROOT}/src/services/NativeServiceSet.cpp"
  ${TOURVANE_GROUP_DESKTOP_SOURCES})
if(TARGET tourvane-shell)
  add_library(tourvane-native-services STATIC ${TOURVANE_NATIVE_SERVICE_SOURCES})
  target_precompile_headers(tourvane-native-services PRIVATE ${TOURVANE_DESKTOP_PRECOMPILED_HEADERS})
  target_link_libraries(tourvane-native-services PUBLIC tourvane-native-core tourvane-shell PkgConfig::NATIVE_DESKTOP)
  # The shell's start-up registers these services, and they use the shell: one cycle of
  # static libraries, which CMake links as such.
  target_link_libraries(tourvane-shell PUBLIC tourvane-native-services)
else()
  # Without the shell library (the stand-alone build) these are compiled to check them.
  add_library(tourvane-native-services OBJECT ${TOURVANE_NATIVE_SERVICE_SOURCES})
  target_link_libraries(tourvane-native-services PUBLIC tourvane-native-core PkgConfig::NATIVE_DESKTOP)
  target_include_directories(tourvane-native-services PRIVATE "${CMAKE_BINARY_DIR}/generated")
endif()

# --- tests ------------------------------------------------------------------------------------
# The two test programs are compiled in batches (unity builds, when on): their files share no
# file-local names, and each file costs mostly the toolkit, JSON and GoogleTest headers.
if(BUILD_TESTING)
  find_package(GTest REQUIRED)
  add_executable(tourvane-native-core-tests
    "${TOURVANE_ROOT}/src/ipc/Z85Test.cpp"
    "${TOURVANE_ROOT}/src/common/JsonTextTest.cpp"
    "${TOURVANE_ROOT}/src/common/GuardedCallbacksTest.cpp"
    "${TOURVANE_ROOT}/src/ipc/CommandRouterTest.cpp"
    "${TOURVANE_ROOT}/src/scripts/PageScriptsTest.cpp"
    "${TOURVANE_ROOT}/src/registry/CommandGateTest.cpp"
    "${TOURVANE_ROOT}/src/services/fs/FileScopeTest.cpp"
    "${TOURVANE_ROOT}/src/services/fs/FsServiceTest.cpp"
    "${TOURVANE_ROOT}/src/services/sql/SqlServiceTest.cpp"
    "${TOURVANE_ROOT}/src/services/sql/BatchTextTest.cpp"
    "${TOURVANE_ROOT}/src/services/updater/MinisignTest.cpp"
    "${TOURVANE_ROOT}/src/services/updater/UpdaterServiceTest.cpp"
    ${TOURVANE_GROUP_TEST_SOURCES})
  target_compile_definitions(tourvane-native-core-tests PRIVATE TOURVANE_ROOT_DIRECTORY="${TOURVANE_ROOT}")
  target_link_libraries(tourvane-native-core-tests PRIVATE tourvane-native-core GTest::gtest GTest::gtest_main)
  target_precompile_headers(tourvane-native-core-tests PRIVATE ${TOURVANE_CORE_PRECOMPILED_HEADERS} <gtest/gtest.h>)
  include(GoogleTest)
  gtest_discover_tests(tourvane-native-core-tests DISCOVERY_MODE PRE_TEST)
  if(TARGET tourvane-shell)
    add_executable(tourvane-native-services-tests "${TOURVANE_ROOT}/src/services/opener/OpenerServiceTest.cpp"
      "${TOURVANE_ROOT}/src/services/WrongArgumentsTest.cpp"
      "${TOURVANE_ROOT}/src/services/process/ProcessServiceTest.cpp"
      ${TOURVANE_GROUP_DESKTOP_TEST_SOURCES})
    target_link_libraries(tourvane-native-services-tests PRIVATE tourvane-native-services tourvane-shell tourvane-front-end GTest::gtest GTest::gtest_main)
    target_precompile_headers(tourvane-native-services-tests PRIVATE ${TOURVANE_DESKTOP_PRECOMPILED_HEADERS} <gtest/gtest.h>)
    gtest_discover_tests(tourvane-native-services-tests DISCOVERY_MODE PRE_TEST)
  endif()
endif()
