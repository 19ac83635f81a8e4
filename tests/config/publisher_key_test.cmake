# Configures the build settings with keys of every other kind than an Ed25519 public key and
# checks that each configure stops, naming the setting and what the file holds; the right key
# configures. Run with -DSOURCE_DIR= -DWORK_DIR= -DOPENSSL= -DGENERATOR= -P.
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

function(run_openssl)
  execute_process(COMMAND "${OPENSSL}" ${ARGN} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(rc)
    message(FATAL_ERROR "openssl ${ARGN}: ${err}")
  endif()
endfunction()

set(k "${WORK_DIR}")
run_openssl(genpkey -algorithm ed25519 -out ${k}/ed25519.pem)
run_openssl(pkey -in ${k}/ed25519.pem -pubout -out ${k}/ed25519.pub.pem)
run_openssl(genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out ${k}/rsa.pem)
run_openssl(pkey -in ${k}/rsa.pem -pubout -out ${k}/rsa.pub.pem)
run_openssl(pkey -in ${k}/rsa.pem -traditional -out ${k}/rsa-traditional.pem)
run_openssl(genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out ${k}/ec.pem)
run_openssl(pkey -in ${k}/ec.pem -pubout -out ${k}/ec.pub.pem)
run_openssl(req -x509 -new -key ${k}/ed25519.pem -subj /CN=publisher -days 1 -out ${k}/certificate.pem)
file(WRITE ${k}/not-pem.txt "an Ed25519 key, honestly\n")
file(READ ${k}/ed25519.pub.pem public)
file(READ ${k}/certificate.pem certificate)
file(WRITE ${k}/two-blocks.pem "${public}${certificate}")

# file | what the configure must say ("" = it configures)
set(cases
  "ed25519.pub.pem|"
  "rsa.pub.pem|holds an RSA public key"
  "ec.pub.pem|holds an EC public key"
  "certificate.pem|holds a certificate (PEM \"CERTIFICATE\")"
  "ed25519.pem|holds a private key (PEM \"PRIVATE KEY\")"
  "rsa-traditional.pem|holds a private key (PEM \"RSA PRIVATE KEY\")"
  "not-pem.txt|holds no PEM text"
  "two-blocks.pem|holds 2 PEM blocks"
  "missing.pem|is no such file")

set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(LENGTH parts n)
  set(expected "")
  if(n GREATER 1)
    list(GET parts 1 expected)
  endif()
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -G "${GENERATOR}" -S "${SOURCE_DIR}/tests/config/publisher_key" -B "${k}/build-${name}"
            "-DTELMI_SOURCE_DIR=${SOURCE_DIR}" "-DUPDATE_PUBLISHER_KEY=${k}/${name}"
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  # CMake wraps long messages: compare with the white space of the output made single spaces.
  string(REGEX REPLACE "[ \t\r\n]+" " " said "${err}")
  if(expected STREQUAL "")
    if(rc)
      string(APPEND failures "\n${name}: did not configure: ${said}")
    endif()
  elseif(NOT rc)
    string(APPEND failures "\n${name}: configured, expected \"${expected}\"")
  else()
    string(FIND "${said}" "UPDATE_PUBLISHER_KEY (${k}/${name}) ${expected}; it must hold an Ed25519 public key," at)
    if(at EQUAL -1)
      string(APPEND failures "\n${name}: expected \"${expected}\", said: ${said}")
    endif()
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "publisher key checks failed:${failures}")
endif()
