// Every C++ allocation of the library goes through mimalloc. libstdc++ is
// linked statically and its symbols are hidden, so these definitions bind
// locally and never meet another allocator's operator new in the process.
#include <mimalloc-new-delete.h>
