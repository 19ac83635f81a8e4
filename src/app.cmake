# The application itself: a static library of its sources, so the tests link the same code,
# and the executable telmi-marovi.
pkg_check_modules(APP_ICU REQUIRED IMPORTED_TARGET icu-uc)
pkg_check_modules(APP_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)

add_library(telmi_app STATIC
  ${CMAKE_CURRENT_LIST_DIR}/startup/boot_language.cc
  ${CMAKE_CURRENT_LIST_DIR}/startup/context_thread.cc
  ${CMAKE_CURRENT_LIST_DIR}/startup/localized_title.cc
  ${CMAKE_CURRENT_LIST_DIR}/startup/start_address.cc
  ${CMAKE_CURRENT_LIST_DIR}/setup/app_setup.cc
  ${CMAKE_CURRENT_LIST_DIR}/setup/init_script.cc
  ${CMAKE_CURRENT_LIST_DIR}/setup/script_literal.cc
  ${CMAKE_CURRENT_LIST_DIR}/setup/webview_policy.cc
  ${CMAKE_CURRENT_LIST_DIR}/dispatch/dispatch.cc
  ${CMAKE_CURRENT_LIST_DIR}/commands/open_app_window.cc
  ${CMAKE_CURRENT_LIST_DIR}/commands/open_window.cc
  ${CMAKE_CURRENT_LIST_DIR}/commands/own_page.cc
  ${CMAKE_CURRENT_LIST_DIR}/commands/window_ctl.cc
  ${CMAKE_CURRENT_LIST_DIR}/commands/window_rules.cc)
target_include_directories(telmi_app PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(telmi_app
  PUBLIC telmi_app_base shell telmi_config weburl shared_signin telmi_common telmi_tts telmi_update telmi_bridge telmi_signin
  PRIVATE telmi_settings PkgConfig::APP_ICU PkgConfig::APP_WEBKIT Threads::Threads)

telmi_target_defaults(telmi_app)

add_executable(telmi-marovi ${CMAKE_CURRENT_LIST_DIR}/main.cc)
target_link_libraries(telmi-marovi PRIVATE telmi_app)
telmi_target_defaults(telmi-marovi)
