/* Linked into every program of the sanitizer build: dlclose leaves the module
 * loaded. The GL driver that SDL loads for a window keeps its allocations in
 * its own globals and loses them when SDL unloads it at exit; the leak checker,
 * which runs after that, finds those allocations unreferenced and cannot even
 * name the module they came from, so no suppression could single them out.
 * With every module in place until the process ends, what a library holds is
 * reachable and whatever still leaks is reported with its library's name. */
#include <stddef.h>

__attribute__((visibility("default"))) int dlclose(void* handle) {
  (void)handle;
  return 0;
}
