// Preloaded into the real program in the AddressSanitizer build. Mesa unloads its driver at
// exit, before LeakSanitizer looks; the driver's own allocations then show with no module to
// suppress them by. Libraries that stay loaded keep their names in the leak report.
extern "C" int dlclose(void*) { return 0; }
