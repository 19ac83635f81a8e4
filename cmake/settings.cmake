# Build-time settings of the application. The product defaults stand here; the test preset
# points them at hosts under telmi.test. They reach the code through one generated header.
set(PLATFORM_DOMAIN "telmi.io" CACHE STRING "The platform's registrable domain")
set(PLATFORM_ORIGIN "https://app.telmi.io" CACHE STRING "The platform's https web origin")
set(SIBLING_PANEL_ORIGIN "https://play.telmi.io" CACHE STRING "The https origin of another panel host")
set(SHARED_RECORD_SERVICE "io.telmi.desktop.signin" CACHE STRING "Credential-store service of the shared sign-in record")
set(UPDATE_PUBLISHER_KEY "" CACHE STRING "Publisher's Ed25519 public key (PEM file path or base64 of the raw 32 bytes); empty = the committed product key")
set(UPDATE_PUBLISHER_KEY_MAKE_TEST OFF CACHE BOOL "Generate a test publisher key pair at configure time (test builds only)")

set(PLATFORM_SUBDOMAIN_PATTERN "https://*.${PLATFORM_DOMAIN}")
set(BUILTIN_START_ADDRESS "${PLATFORM_ORIGIN}/app/marovi?standalone=1&sv=1.0.0.14")

set(TELMI_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in ${TELMI_GENERATED_DIR}/telmi/build_settings.h @ONLY)

add_library(telmi_settings INTERFACE)
target_include_directories(telmi_settings INTERFACE ${TELMI_GENERATED_DIR})
