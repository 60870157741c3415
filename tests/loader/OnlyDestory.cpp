// A library with the module's destory and without its create: no module.

extern "C" void destory(void*) {}
