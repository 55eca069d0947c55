// The component's shared module. Its entry points live in the module library and are pulled in
// by the link (see CMakeLists.txt); the version script keeps everything else inside.
