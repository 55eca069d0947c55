// The component's shared module. Its entry points live in the module library and are pulled in
// by the link (see CMakeLists.txt); the version script (the .def file on Windows) keeps everything
// else inside.

#if defined(_WIN32)
// The loader's entry, after the run-time library's start-up. Nothing of ours runs at load or
// unload, and the thread notifications stay on. The types are those of the system's declaration
// (a module handle, a reason, a reserved pointer; a BOOL back).
extern "C" int __stdcall DllMain(void* /*module*/, unsigned long /*reason*/, void* /*reserved*/) {
    return 1;
}
#endif
