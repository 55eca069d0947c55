# CLI11 is header-only: the Windows build uses the host's.
include(${CMAKE_CURRENT_LIST_DIR}/HostHeaders.cmake)
muravel_host_headers(CLI11::CLI11 CLI)
