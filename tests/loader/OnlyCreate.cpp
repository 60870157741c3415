// A library with the module's create and without its destory: no module.

extern "C" void* create() {
    return nullptr;
}
