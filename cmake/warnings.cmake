# One place for the project's compiler flags; every target calls telmi_target_defaults.
add_library(telmi_warnings INTERFACE)
target_compile_options(telmi_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Wunused -Woverloaded-virtual -Wconversion -Wsign-conversion -Wnull-dereference
  -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
# g++ 12 reports impossible overlaps inside libstdc++'s own std::string code once it is inlined
# at -O2/-O3 (GCC bug 105651), on plain string assignments; the warning carries no signal here.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(telmi_warnings INTERFACE -Wno-restrict)
endif()
if(TELMI_WERROR)
  target_compile_options(telmi_warnings INTERFACE -Werror)
endif()

add_library(telmi_sanitize INTERFACE)
if(TELMI_SANITIZE)
  # Not vptr: JavaScriptCore is built without RTTI, and its calls to libstdc++'s inline
  # functions (the shared_ptr release in JSC::VM::~VM, when WebKitGTK drops a JavaScript
  # context) bind to this program's instrumented copies, whose type check then finds a JSC
  # object with no type information and reports it. Any of this project's targets may provide
  # the copy that the linker keeps, so the check is off for all of them.
  target_compile_options(telmi_sanitize INTERFACE -fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined)
  target_link_options(telmi_sanitize INTERFACE -fsanitize=address,undefined)
endif()

function(telmi_target_defaults target)
  target_link_libraries(${target} PRIVATE telmi_warnings telmi_sanitize)
endfunction()
