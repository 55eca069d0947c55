# nlohmann/json is header-only: the Windows build uses the host's.
include(${CMAKE_CURRENT_LIST_DIR}/HostHeaders.cmake)
muravel_host_headers(nlohmann_json::nlohmann_json nlohmann)
