# The built-in command groups and event delivery, included by src/native-services.cmake:
# sources without the toolkit go into the core library (and its tests), the rest beside the
# native services.
set(TOURVANE_GROUP_CORE_SOURCES
  "${TOURVANE_ROOT}/src/events/EventTarget.cpp"
  "${TOURVANE_ROOT}/src/events/ListenerRegistry.cpp"
  "${TOURVANE_ROOT}/src/events/EventScripts.cpp"
  "${TOURVANE_ROOT}/src/events/EventHub.cpp"
  "${TOURVANE_ROOT}/src/events/ShellEvents.cpp"
  "${TOURVANE_ROOT}/src/registry/builtin/EventGroup.cpp"
  "${TOURVANE_ROOT}/src/registry/builtin/ResourceTable.cpp"
  "${TOURVANE_ROOT}/src/registry/builtin/ResourcesGroup.cpp"
  "${TOURVANE_ROOT}/src/registry/builtin/AppGroup.cpp"
  "${TOURVANE_ROOT}/src/registry/builtin/MenuGroup.cpp")
set(TOURVANE_GROUP_DESKTOP_SOURCES
  "${TOURVANE_ROOT}/src/events/WindowEvents.cpp"
  "${TOURVANE_ROOT}/src/registry/builtin/WindowGroup.cpp"
  "${TOURVANE_ROOT}/src/registry/builtin/WebviewGroup.cpp"
  "${TOURVANE_ROOT}/src/registry/builtin/ImageGroup.cpp"
  "${TOURVANE_ROOT}/src/platform/ImageDecodeGdk.cpp"
  "${TOURVANE_ROOT}/src/platform/WindowSignalsGtk.cpp"
  "${TOURVANE_ROOT}/src/platform/WindowControlGtk.cpp")
set(TOURVANE_GROUP_TEST_SOURCES
  "${TOURVANE_ROOT}/src/events/EventTargetTest.cpp"
  "${TOURVANE_ROOT}/src/events/EventHubTest.cpp"
  "${TOURVANE_ROOT}/src/registry/builtin/EventGroupTest.cpp"
  "${TOURVANE_ROOT}/src/registry/builtin/ResourceTableTest.cpp"
  "${TOURVANE_ROOT}/src/registry/builtin/AppGroupTest.cpp")
# Tests that need the toolkit (linked with the native services).
set(TOURVANE_GROUP_DESKTOP_TEST_SOURCES
  "${TOURVANE_ROOT}/src/registry/builtin/ImageGroupTest.cpp"
  "${TOURVANE_ROOT}/src/platform/WindowSignalsTest.cpp"
  "${TOURVANE_ROOT}/src/registry/builtin/GroupScriptsTest.cpp")
