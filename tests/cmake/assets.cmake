# The local HTTP test server (tests/support/HttpTestServer) links Debian's cpp-httplib.
pkg_check_modules(CPPHTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_link_libraries(test_support PUBLIC PkgConfig::CPPHTTPLIB)
