# Build-time settings of the application. The product defaults stand here; the test preset
# points them at hosts under telmi.test. They reach the code through one generated header.
set(PLATFORM_DOMAIN "telmi.io" CACHE STRING "The platform's registrable domain")
set(PLATFORM_ORIGIN "https://app.telmi.io" CACHE STRING "The platform's https web origin")
set(SIBLING_PANEL_ORIGIN "https://play.telmi.io" CACHE STRING "The https origin of another panel host")
set(SHARED_RECORD_SERVICE "io.telmi.desktop.signin" CACHE STRING "Credential-store service of the shared sign-in record")
set(UPDATE_PUBLISHER_KEY "" CACHE FILEPATH "Publisher's Ed25519 public key: a PEM file as `openssl pkey -pubout` writes it; empty = the committed product key")
set(UPDATE_PUBLISHER_KEY_MAKE_TEST OFF CACHE BOOL "Generate a test publisher key pair at configure time (test builds only)")

set(PLATFORM_SUBDOMAIN_PATTERN "https://*.${PLATFORM_DOMAIN}")
set(BUILTIN_START_ADDRESS "${PLATFORM_ORIGIN}/app/marovi?standalone=1&sv=1.0.0.14")

set(TELMI_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in ${TELMI_GENERATED_DIR}/telmi/build_settings.h @ONLY)

add_library(telmi_settings INTERFACE)
target_include_directories(telmi_settings INTERFACE ${TELMI_GENERATED_DIR})

# The publisher's key that installers must be signed with. A test build makes its own key pair
# at configure time in the build folder (the private half is for the test signer only); any
# other build trusts UPDATE_PUBLISHER_KEY, else the committed product key.
find_program(TELMI_OPENSSL openssl REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/publisher_key.cmake)
if(UPDATE_PUBLISHER_KEY_MAKE_TEST)
  set(UPDATE_TEST_KEY_DIR ${CMAKE_BINARY_DIR}/update-test-key)
  set(UPDATE_TEST_PRIVATE_KEY ${UPDATE_TEST_KEY_DIR}/publisher-test.pem)
  set(UPDATE_TEST_PUBLIC_KEY ${UPDATE_TEST_KEY_DIR}/publisher-test.pub.pem)
  if(NOT EXISTS ${UPDATE_TEST_PUBLIC_KEY})
    file(MAKE_DIRECTORY ${UPDATE_TEST_KEY_DIR})
    file(CHMOD ${UPDATE_TEST_KEY_DIR} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    execute_process(COMMAND ${TELMI_OPENSSL} genpkey -algorithm ed25519 -out ${UPDATE_TEST_PRIVATE_KEY}
                    RESULT_VARIABLE private_rc)
    execute_process(COMMAND ${TELMI_OPENSSL} pkey -in ${UPDATE_TEST_PRIVATE_KEY} -pubout -out ${UPDATE_TEST_PUBLIC_KEY}
                    RESULT_VARIABLE public_rc)
    if(private_rc OR public_rc)
      file(REMOVE ${UPDATE_TEST_PRIVATE_KEY} ${UPDATE_TEST_PUBLIC_KEY})
      message(FATAL_ERROR "could not make the test publisher key with ${TELMI_OPENSSL}")
    endif()
  endif()
  set(UPDATE_PUBLISHER_KEY_FILE ${UPDATE_TEST_PUBLIC_KEY})
elseif(UPDATE_PUBLISHER_KEY)
  set(UPDATE_PUBLISHER_KEY_FILE ${UPDATE_PUBLISHER_KEY})
else()
  set(UPDATE_PUBLISHER_KEY_FILE ${CMAKE_CURRENT_LIST_DIR}/../src/update/keys/publisher-ed25519.pub.pem)
endif()
telmi_check_publisher_key("${UPDATE_PUBLISHER_KEY_FILE}" "${TELMI_OPENSSL}")
file(READ "${UPDATE_PUBLISHER_KEY_FILE}" UPDATE_PUBLISHER_KEY_PEM)
string(STRIP "${UPDATE_PUBLISHER_KEY_PEM}" UPDATE_PUBLISHER_KEY_PEM)
# The key is embedded as a raw string literal: nothing but the one block may stand around it.
if(NOT UPDATE_PUBLISHER_KEY_PEM MATCHES "^-----BEGIN PUBLIC KEY-----\n[A-Za-z0-9+/=\n]+\n-----END PUBLIC KEY-----$")
  message(FATAL_ERROR "UPDATE_PUBLISHER_KEY (${UPDATE_PUBLISHER_KEY_FILE}): text around its PEM block, or lines "
                      "that are not base64; it must hold only the block `openssl pkey -pubout` writes")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${UPDATE_PUBLISHER_KEY_FILE})
configure_file(${CMAKE_CURRENT_LIST_DIR}/../src/update/update_publisher_key.h.in
               ${TELMI_GENERATED_DIR}/telmi/update_publisher_key.h @ONLY)
